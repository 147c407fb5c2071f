/**
 * The dashboard's use of Maps Platform: the driving route of a driver's active job through
 * Directions, and reverse geocoding of driver positions, cached per rounded position for the
 * life of the panel and never asked twice while a lookup runs. Failures are left to the caller
 * (the route keeps its straight line) or ignored (an address is a nicety).
 */
import { loadGoogleMaps } from '../core/maps/googleMapsLoader';
import type { DirectionsServiceInstance, GoogleMapsNamespace } from '../core/maps/mapsTypes';
import { requestDrivingRoute } from '../reservations/route/drivingRoute';
import type { Position } from '../reservations/route/routePositions';
import { geocodeKey } from './driverMap';
import type { LatLng } from './liveDrivers';

async function directionsService(maps: GoogleMapsNamespace): Promise<DirectionsServiceInstance> {
  const Service = maps.DirectionsService ?? ((await maps.importLibrary?.('routes')) as Pick<GoogleMapsNamespace, 'DirectionsService'> | undefined)?.DirectionsService;
  if (!Service) throw new Error('Google Maps loaded without the Directions service.');
  return new Service();
}

async function geocoder(maps: GoogleMapsNamespace): Promise<ReverseGeocoder> {
  const Geocoder = maps.Geocoder ?? ((await maps.importLibrary?.('geocoding')) as Pick<GoogleMapsNamespace, 'Geocoder'> | undefined)?.Geocoder;
  if (!Geocoder) throw new Error('Google Maps loaded without the Geocoder.');
  return new Geocoder() as unknown as ReverseGeocoder;
}

/** The Geocoder asked by position (reverse geocoding) rather than by address. */
interface ReverseGeocoder {
  geocode(
    request: { location: LatLng },
    callback: (results: Array<{ formatted_address?: string }> | null, status: string) => void,
  ): unknown;
}

const lngLat = (position: LatLng): Position => [position.lng, position.lat];

/** The driving route through the stops in order (the middle ones as stopovers), as [lng, lat] pairs. */
export async function drivingPath(stops: readonly LatLng[]): Promise<Position[]> {
  if (stops.length < 2) throw new Error('A route needs two places.');
  const service = await directionsService(await loadGoogleMaps());
  const middle = stops.slice(1, -1).map((stop) => ({ position: lngLat(stop), query: `${stop.lat},${stop.lng}` }));
  const route = await requestDrivingRoute(service, {
    pickup: lngLat(stops[0]!),
    dropoff: lngLat(stops[stops.length - 1]!),
    stops: middle,
    storedPath: [],
    line: [],
  });
  if (route.path.length < 2) throw new Error('Driving route unavailable.');
  return route.path;
}

export type ReverseGeocode = (position: LatLng) => Promise<string>;

export const reverseGeocode: ReverseGeocode = async (position) => {
  const service = await geocoder(await loadGoogleMaps());
  return new Promise((resolve) => {
    const returned = service.geocode({ location: position }, (results, status) => {
      resolve(status === 'OK' ? (results?.[0]?.formatted_address ?? '').trim() : '');
    });
    if (returned instanceof Promise) returned.catch(() => resolve(''));
  });
};

/** Addresses by rounded position; `onFound` runs when a lookup brings a new one. */
export function createGeocodeCache(lookup: ReverseGeocode, onFound: () => void) {
  const known = new Map<string, string>();
  const pending = new Set<string>();
  return {
    address(position: LatLng): string {
      return known.get(geocodeKey(position)) ?? '';
    },
    request(position: LatLng): void {
      const key = geocodeKey(position);
      if (known.has(key) || pending.has(key)) return;
      pending.add(key);
      lookup(position)
        .then((address) => {
          if (!address) return;
          known.set(key, address);
          onFound();
        })
        .catch(() => undefined)
        .finally(() => pending.delete(key));
    },
  };
}
