/**
 * The trip's driving route for the form: each typed address is placed (the place chosen in its
 * field when it still matches the text, else the Geocoder's first answer), then Directions
 * drives from pickup through the stops to drop-off.
 */
import type { DirectionsServiceInstance, GeocoderInstance, GeocoderResult, LatLngLike } from '../../../core/maps/mapsTypes';
import type { PlaceRecord, StopRecord } from '../../reservationRecord';
import { reduceDirections } from '../../route/drivingRoute';
import { readPosition } from '../../route/routePositions';
import type { FormStop, LookupFormState, ResolvedPlaces } from './formState';

export type DistanceUnit = 'km' | 'mi';

/** The calculated route (the form's `route`). */
export interface CalculatedRoute {
  pu: PlaceRecord;
  destination: PlaceRecord;
  stops: StopRecord[];
  distanceMeters: number;
  /** The distance in the company's unit (kilometres or miles). */
  miles: number;
  path: { lat: number; lng: number }[];
}

export interface RouteServices {
  geocoder: GeocoderInstance;
  directions: DirectionsServiceInstance;
}

export type RouteForm = Pick<LookupFormState, 'pickup' | 'dropoff' | 'waypoints'>;

const METERS_PER_MILE = 1609.344;

/** "km" when the company profile's `commerce.distanceUnit` is "km", else "mi". */
export function distanceUnitOf(companyProfile: unknown): DistanceUnit {
  const commerce = (companyProfile as { commerce?: { distanceUnit?: unknown } } | null | undefined)?.commerce;
  return commerce?.distanceUnit === 'km' ? 'km' : 'mi';
}

export function distanceInUnit(meters: number, unit: DistanceUnit): number {
  return unit === 'km' ? meters / 1000 : meters / METERS_PER_MILE;
}

/** "12.34 km" or "12.34 mi". */
export function distanceText(distance: number, unit: DistanceUnit): string {
  return `${distance.toFixed(2)} ${unit}`;
}

export const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

/** The waiting minutes of a stop as a number, 0 when empty or unreadable. */
export function waitingMinutes(stop: Pick<FormStop, 'waitingTime'>): number {
  const value = typeof stop.waitingTime === 'string' ? Number(stop.waitingTime.trim() || 0) : Number(stop.waitingTime ?? 0);
  return Number.isFinite(value) ? value : 0;
}

/** The stops that take part in the trip: those with an address. */
export function activeStops<T extends Pick<FormStop, 'address'>>(waypoints: readonly T[]): T[] {
  return waypoints.filter((stop) => text(stop.address) !== '');
}

/**
 * What a route was calculated from. A route whose snapshot no longer matches the form belongs
 * to older inputs and is dropped.
 */
export function routeInputsKey(form: RouteForm, places: ResolvedPlaces): string {
  return JSON.stringify({
    pickup: form.pickup,
    dropoff: form.dropoff,
    pickupRef: places.pickup?.reference ?? null,
    dropoffRef: places.dropoff?.reference ?? null,
    stops: form.waypoints.map((stop) => [stop.address, places.stops[stop.key]?.reference ?? null, waitingMinutes(stop)]),
  });
}

function coordinatesOf(location: LatLngLike | null | undefined): { lat: number; lng: number } | null {
  const position = location ? readPosition(location) : null;
  return position ? { lat: position[1], lng: position[0] } : null;
}

/** The first Geocoder result as a place record. */
export function placeFromGeocoding(result: GeocoderResult): PlaceRecord | null {
  const coordinates = coordinatesOf(result.geometry?.location);
  if (!coordinates) return null;
  const postal = result.address_components?.find((component) => component.types.includes('postal_code'));
  const address = result.formatted_address ?? '';
  return {
    reference: result.place_id ?? '',
    formatted_address: address,
    description: address,
    postalCode: postal?.long_name ?? postal?.longText ?? null,
    coordinates,
  };
}

function geocode(geocoder: GeocoderInstance, address: string): Promise<PlaceRecord | null> {
  return new Promise((resolve, reject) => {
    try {
      const returned = geocoder.geocode({ address }, (results, status) => {
        const first = status === 'OK' ? results?.[0] : undefined;
        resolve(first ? placeFromGeocoding(first) : null);
      });
      // The promise form rejects on ZERO_RESULTS too; the callback has answered already.
      if (returned instanceof Promise) returned.catch(() => resolve(null));
    } catch (error) {
      reject(error as Error);
    }
  });
}

function placedCoordinates(place: PlaceRecord | null | undefined): { lat: number; lng: number } | null {
  const lat = place?.coordinates?.lat;
  const lng = place?.coordinates?.lng;
  return typeof lat === 'number' && typeof lng === 'number' && Number.isFinite(lat) && Number.isFinite(lng) ? { lat, lng } : null;
}

/** The chosen place while its address is still the typed text, else the Geocoder's first answer. */
async function placeFor(geocoder: GeocoderInstance, typed: string, chosen: PlaceRecord | null | undefined): Promise<PlaceRecord> {
  if (chosen && chosen.formatted_address === typed && placedCoordinates(chosen)) return chosen;
  const found = await geocode(geocoder, typed);
  if (!found) throw new Error(`Address not found: ${typed}`);
  return found;
}

function driving(
  directions: DirectionsServiceInstance,
  from: PlaceRecord,
  to: PlaceRecord,
  stops: readonly PlaceRecord[],
): Promise<{ distanceMeters: number; path: { lat: number; lng: number }[] }> {
  const latLng = (place: PlaceRecord) => placedCoordinates(place)!;
  return new Promise((resolve, reject) => {
    const returned = directions.route(
      {
        origin: latLng(from),
        destination: latLng(to),
        waypoints: stops.map((stop) => ({ location: `${latLng(stop).lat},${latLng(stop).lng}`, stopover: true })),
        travelMode: 'DRIVING',
      },
      (result, status) => {
        if (status !== 'OK') {
          reject(new Error(`Route calculation failed (${status}).`));
          return;
        }
        try {
          const route = reduceDirections(result, status);
          resolve({ distanceMeters: route.distanceMeters, path: route.path.map(([lng, lat]) => ({ lat, lng })) });
        } catch {
          reject(new Error(`Route calculation failed (${status}).`));
        }
      },
    );
    if (returned instanceof Promise) returned.catch(() => undefined);
  });
}

/** Places every address and asks Directions for the driving route; failures carry their message. */
export async function computeRoute(
  form: RouteForm,
  places: ResolvedPlaces,
  services: RouteServices,
  unit: DistanceUnit,
): Promise<CalculatedRoute> {
  const pu = await placeFor(services.geocoder, form.pickup, places.pickup);
  const destination = await placeFor(services.geocoder, form.dropoff, places.dropoff);
  const stops: StopRecord[] = [];
  for (const stop of activeStops(form.waypoints)) {
    const place = await placeFor(services.geocoder, stop.address, places.stops[stop.key]);
    stops.push({ ...place, waitingTime: waitingMinutes(stop) });
  }
  const { distanceMeters, path } = await driving(services.directions, pu, destination, stops);
  return { pu, destination, stops, distanceMeters, miles: distanceInUnit(distanceMeters, unit), path };
}
