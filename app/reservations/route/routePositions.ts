/**
 * Reading a reservation's trip as map positions. Records written by different platform
 * clients over the years keep places in many shapes (place records, GeoJSON-like pairs,
 * Firestore geo points, Maps LatLng objects), so every reader here tries each shape in turn.
 */
import type { ReservationRecord } from '../reservationRecord';

/** Longitude, latitude: the order the vector map and GeoJSON use. */
export type Position = [number, number];

export interface TripStop {
  /** Where the stop is, when the record says. */
  position: Position | null;
  /** What to ask the Geocoder or Directions for: "lat,lng" when placed, else an address text. */
  query: string | null;
}

export interface RouteTrip {
  pickup: Position | null;
  dropoff: Position | null;
  stops: TripStop[];
  /** The stored path's positions (possibly fewer than two). */
  storedPath: Position[];
  /** The stored path when it has more than one position, else pickup, placed stops and drop-off. */
  line: Position[];
}

type Bag = Record<string, unknown>;

function bag(value: unknown): Bag {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Bag) : {};
}

function isPresent(value: unknown): boolean {
  return value !== undefined && value !== null;
}

function numberOf(value: unknown): number | null {
  let read = value;
  if (typeof read === 'function') {
    try {
      read = (read as () => unknown).call(undefined);
    } catch {
      return null;
    }
  }
  return typeof read === 'number' && Number.isFinite(read) ? read : null;
}

function firstNumber(source: Bag, names: readonly string[]): number | null {
  for (const name of names) {
    if (!(name in source)) continue;
    const member = source[name];
    // A LatLng's lat()/lng() must be called on the object itself.
    const value = typeof member === 'function' ? safeCall(member, source) : member;
    const found = numberOf(value);
    if (found !== null) return found;
  }
  return null;
}

function safeCall(method: unknown, owner: object): unknown {
  try {
    return (method as () => unknown).call(owner);
  } catch {
    return undefined;
  }
}

const LATITUDE_NAMES = ['lat', 'latitude', '_lat', '_latitude'] as const;
const LONGITUDE_NAMES = ['lng', 'longitude', 'lon', '_long', '_longitude'] as const;

/** A position from a pair or an object with latitude and longitude members, nothing deeper. */
function directPosition(value: unknown): Position | null {
  if (Array.isArray(value)) {
    if (value.length < 2) return null;
    const first = numberOf(value[0]);
    const second = numberOf(value[1]);
    if (first === null || second === null) return null;
    // Pairs are longitude first, unless only latitude-first reading makes sense.
    if (Math.abs(first) <= 90 && Math.abs(second) > 90) return [second, first];
    return [first, second];
  }
  if (value === null || typeof value !== 'object') return null;
  const source = value as Bag;
  const lat = firstNumber(source, LATITUDE_NAMES);
  const lng = firstNumber(source, LONGITUDE_NAMES);
  return lat === null || lng === null ? null : [lng, lat];
}

/** Reads a position from the first of the value's usual members that holds one, else the value. */
export function readPosition(value: unknown): Position | null {
  const source = bag(value);
  const geometry = bag(source.geometry);
  const candidates = [
    source.coordinates,
    source.coordinate,
    source.position,
    geometry.location,
    geometry.coordinates,
    source.location,
    value,
  ];
  for (const candidate of candidates) {
    if (!isPresent(candidate)) continue;
    const position = directPosition(candidate);
    if (position) return position;
  }
  return null;
}

function firstPresent(...values: unknown[]): unknown {
  return values.find(isPresent);
}

function firstNonEmptyList(...values: unknown[]): unknown[] {
  return (values.find((value) => Array.isArray(value) && value.length > 0) as unknown[] | undefined) ?? [];
}

const ADDRESS_NAMES = ['formatted_address', 'formattedAddress', 'address', 'description', 'query', 'name', 'label'] as const;

function addressText(value: unknown): string {
  if (typeof value === 'string') return value.trim();
  const source = bag(value);
  for (const name of ADDRESS_NAMES) {
    const member = source[name];
    if (typeof member === 'string' && member.trim()) return member.trim();
  }
  return '';
}

function stopCandidates(stop: unknown): unknown[] {
  const source = bag(stop);
  return [bag(source.stop).location, source.stop, source.location, stop];
}

export function readStop(stop: unknown): TripStop {
  const candidates = stopCandidates(stop).filter(isPresent);
  let position: Position | null = null;
  for (const candidate of candidates) {
    position = readPosition(candidate);
    if (position) break;
  }
  if (position) return { position, query: `${position[1]},${position[0]}` };
  for (const candidate of candidates) {
    const text = addressText(candidate);
    if (text) return { position: null, query: text };
  }
  return { position: null, query: null };
}

export function readTrip(reservation: ReservationRecord): RouteTrip {
  const route = bag(reservation.route);
  const locations = bag(reservation.locations);
  const pickup = readPosition(firstPresent(reservation.pu, reservation.pickup, locations.pu, locations.pickup, route.pu, route.origin));
  const dropoff = readPosition(firstPresent(reservation.do, reservation.dropoff, locations.do, locations.dropoff, route.do, route.destination));
  const stops = firstNonEmptyList(
    reservation.waypoints,
    reservation.stops,
    locations.waypoints,
    locations.stops,
    route.waypoints,
    route.stops,
  ).map(readStop);
  const storedList = firstNonEmptyList(reservation.path, route.path);
  const storedPath = storedList.map(readPosition).filter((position): position is Position => position !== null);
  const line =
    storedPath.length > 1
      ? storedPath
      : [pickup, ...stops.map((stop) => stop.position), dropoff].filter((position): position is Position => position !== null);
  return { pickup, dropoff, stops, storedPath, line };
}

export interface RouteSummary {
  distanceMeters: number | null;
  durationSeconds: number | null;
  source: 'stored' | 'direct' | 'google';
  pending: boolean;
}

function finite(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/** The summary from what the record stores, before (or without) a driving route. */
export function storedRouteSummary(reservation: ReservationRecord, trip: RouteTrip, calculateDrivingRoute: boolean): RouteSummary {
  return {
    distanceMeters: finite(reservation.distanceMeters) ?? finite(bag(reservation.route).distanceMeters),
    durationSeconds: null,
    source: trip.storedPath.length > 2 ? 'stored' : 'direct',
    pending: calculateDrivingRoute && trip.pickup !== null && trip.dropoff !== null,
  };
}
