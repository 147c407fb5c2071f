// The geofence map's two place fields: Places autocompletion on the inputs when the Maps
// library is there, and geocoding of typed text. Both give a FencePlace.
import { geocoder } from '../../core/maps/mapsServices';
import type { AddressComponent, GeocoderResult, GoogleMapsNamespace, LatLngLike, LegacyPlaceResult } from '../../core/maps/mapsTypes';
import { readCoordinate } from '../../core/fields/placeSuggestions';
import type { FencePlace } from './boundaryFence';

export const PLACE_FIELDS = ['address_components', 'formatted_address', 'geometry', 'name', 'types'];
export const placeNotFound = (status: string) => `Place not found (${status}).`;

interface AutocompleteWidget {
  getPlace(): LegacyPlaceResult | undefined;
}

interface EventNamespace {
  addListener(instance: unknown, event: string, handler: () => void): { remove?: () => void } | undefined;
}

type AutocompleteClass = new (input: HTMLInputElement, options: { fields: string[] }) => AutocompleteWidget;

function pointOf(location: LatLngLike | undefined | null) {
  if (!location) return null;
  const lat = readCoordinate(location.lat);
  const lng = readCoordinate(location.lng);
  return Number.isFinite(lat) && Number.isFinite(lng) ? { lat, lng } : null;
}

function components(list: AddressComponent[] | undefined): FencePlace['address_components'] {
  return (list ?? []).map((component) => ({
    long_name: component.long_name ?? component.longText ?? undefined,
    types: Array.isArray(component.types) ? component.types.map(String) : [],
  }));
}

/** A place with a point, or null (a name typed without choosing a suggestion has none). */
export function toFencePlace(place: LegacyPlaceResult | GeocoderResult | null | undefined): FencePlace | null {
  const point = pointOf(place?.geometry?.location);
  if (!place || !point) return null;
  return {
    place_id: place.place_id,
    name: 'name' in place ? place.name : undefined,
    formatted_address: place.formatted_address,
    address_components: components(place.address_components),
    types: 'types' in place ? place.types : undefined,
    point,
  };
}

/** The first geocoding result for the text; a status other than "OK" or no result fails. */
export async function geocodePlace(maps: GoogleMapsNamespace, text: string): Promise<FencePlace> {
  const service = await geocoder(maps);
  return new Promise((resolve, reject) => {
    const done = (results: GeocoderResult[] | null, status: string) => {
      const place = status === 'OK' ? toFencePlace(results?.[0]) : null;
      if (place) resolve(place);
      else reject(new Error(placeNotFound(status === 'OK' ? 'ZERO_RESULTS' : status)));
    };
    const pending = service.geocode({ address: text }, done);
    // The promise form rejects as well; the callback has already answered.
    if (pending && typeof (pending as Promise<unknown>).catch === 'function') (pending as Promise<unknown>).catch(() => undefined);
  });
}

/**
 * Attaches Places autocompletion to an input; `chosen` receives the place (null when the
 * entry had no point). Returns the detach function, or null when the library has no widget.
 */
export function attachAutocomplete(
  maps: GoogleMapsNamespace,
  input: HTMLInputElement,
  chosen: (place: FencePlace | null, raw: LegacyPlaceResult | undefined) => void,
): (() => void) | null {
  const Widget = (maps.places as { Autocomplete?: AutocompleteClass } | undefined)?.Autocomplete;
  const events = maps.event as EventNamespace | undefined;
  if (!Widget || typeof events?.addListener !== 'function') return null;
  const widget = new Widget(input, { fields: PLACE_FIELDS });
  const listener = events.addListener(widget, 'place_changed', () => {
    const raw = widget.getPlace();
    chosen(toFencePlace(raw), raw);
  });
  return () => listener?.remove?.();
}
