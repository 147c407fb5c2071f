/**
 * The driving route of a trip through the Maps Directions service, and the placing of stops
 * that only have an address through the Geocoder. The services come in as small interfaces so
 * the rules are tested without a Maps script.
 */
import type {
  DirectionsRequest,
  DirectionsResult,
  DirectionsServiceInstance,
  GeocoderInstance,
  LatLngLike,
} from '../../core/maps/mapsTypes';
import { readPosition, type Position, type RouteTrip, type TripStop } from './routePositions';

export interface DrivingRoute {
  /** The route's overview path. */
  path: Position[];
  /** Where each intermediate stop really is: the end of every leg but the last. */
  stopPositions: Position[];
  distanceMeters: number;
  durationSeconds: number;
}

export const DRIVING_ROUTE_UNAVAILABLE = 'Driving route unavailable.';

function latLngLiteral(position: Position): { lat: number; lng: number } {
  return { lat: position[1], lng: position[0] };
}

export function directionsRequest(pickup: Position, dropoff: Position, stops: readonly TripStop[]): DirectionsRequest {
  return {
    origin: latLngLiteral(pickup),
    destination: latLngLiteral(dropoff),
    waypoints: stops.flatMap((stop) => (stop.query ? [{ location: stop.query, stopover: true }] : [])),
    travelMode: 'DRIVING',
  };
}

function positionOf(point: LatLngLike | null | undefined): Position | null {
  return point ? readPosition(point) : null;
}

function legValue(member: { value?: number } | null | undefined): number {
  const value = member?.value;
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

/** The first route of a Directions answer; anything but OK with a route is an error. */
export function reduceDirections(result: DirectionsResult | null, status: string): DrivingRoute {
  const route = status === 'OK' ? result?.routes?.[0] : undefined;
  if (!route) throw new Error(`Driving route unavailable (${status}).`);
  const legs = route.legs ?? [];
  return {
    path: (route.overview_path ?? []).map(positionOf).filter((position): position is Position => position !== null),
    stopPositions: legs
      .slice(0, -1)
      .map((leg) => positionOf(leg.end_location))
      .filter((position): position is Position => position !== null),
    distanceMeters: legs.reduce((sum, leg) => sum + legValue(leg.distance), 0),
    durationSeconds: legs.reduce((sum, leg) => sum + legValue(leg.duration), 0),
  };
}

/** Asks Directions through its callback form, which carries the status in every case. */
export function requestDrivingRoute(service: DirectionsServiceInstance, trip: RouteTrip): Promise<DrivingRoute> {
  const { pickup, dropoff } = trip;
  if (!pickup || !dropoff) return Promise.reject(new Error(DRIVING_ROUTE_UNAVAILABLE));
  return new Promise((resolve, reject) => {
    const returned = service.route(directionsRequest(pickup, dropoff, trip.stops), (result, status) => {
      try {
        resolve(reduceDirections(result, status));
      } catch (error) {
        reject(error as Error);
      }
    });
    // The service's own promise rejects on the same failure; the callback has reported it.
    if (returned instanceof Promise) returned.catch(() => undefined);
  });
}

function geocodeOne(geocoder: GeocoderInstance, address: string): Promise<Position | null> {
  return new Promise((resolve) => {
    try {
      const returned = geocoder.geocode({ address }, (results, status) => {
        resolve(status === 'OK' ? positionOf(results?.[0]?.geometry?.location) : null);
      });
      if (returned instanceof Promise) returned.catch(() => resolve(null));
    } catch {
      resolve(null);
    }
  });
}

/** Each stop's position, geocoding those that only have an address; unplaced stops are left out. */
export async function placeStops(geocoder: GeocoderInstance, stops: readonly TripStop[]): Promise<Position[]> {
  const placed: Position[] = [];
  for (const stop of stops) {
    const position = stop.position ?? (stop.query ? await geocodeOne(geocoder, stop.query) : null);
    if (position) placed.push(position);
  }
  return placed;
}
