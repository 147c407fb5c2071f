// The Directions service and the Geocoder from a loaded Maps namespace: the classes when the
// namespace has them, else through the library importer of the newer loader.
import type { DirectionsServiceInstance, GeocoderInstance, GoogleMapsNamespace } from './mapsTypes';

export function directionsService(maps: GoogleMapsNamespace): Promise<DirectionsServiceInstance> {
  if (maps.DirectionsService) return Promise.resolve(new maps.DirectionsService());
  if (!maps.importLibrary) return Promise.reject(new Error('Google Maps loaded without the Directions service.'));
  return maps.importLibrary('routes').then((routes) => {
    const Service = (routes as Pick<GoogleMapsNamespace, 'DirectionsService'>).DirectionsService;
    if (!Service) throw new Error('Google Maps loaded without the Directions service.');
    return new Service();
  });
}

export function geocoder(maps: GoogleMapsNamespace): Promise<GeocoderInstance> {
  if (maps.Geocoder) return Promise.resolve(new maps.Geocoder());
  if (!maps.importLibrary) return Promise.reject(new Error('Google Maps loaded without the Geocoder.'));
  return maps.importLibrary('geocoding').then((geocoding) => {
    const Geocoder = (geocoding as Pick<GoogleMapsNamespace, 'Geocoder'>).Geocoder;
    if (!Geocoder) throw new Error('Google Maps loaded without the Geocoder.');
    return new Geocoder();
  });
}
