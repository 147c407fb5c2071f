/**
 * The texts of the route preview: the itinerary's prefixed location lines (the same lines the
 * list's route cell shows) and the trip distance line.
 */
import type { ReservationRecord } from '../reservationRecord';
import type { RouteSummary } from './routePositions';

type Bag = Record<string, unknown>;

export interface LocationLine {
  prefix: string;
  text: string;
}

function bag(value: unknown): Bag {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Bag) : {};
}

function nonEmpty(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

/** The text of a location: itself when text, else the first of its usual address members. */
export function locationText(location: unknown): string {
  if (typeof location === 'string') return location.trim();
  const source = bag(location);
  const address = bag(source.address);
  const nested = bag(source.location);
  const candidates = [
    source.formatted_address,
    source.formattedAddress,
    source.address,
    source.place_name,
    source.description,
    source.name,
    address.formatted_address,
    address.formattedAddress,
    address.address,
    nested.formatted_address,
    nested.formattedAddress,
    nested.address,
  ];
  for (const candidate of candidates) {
    const text = nonEmpty(candidate);
    if (text) return text;
  }
  return '';
}

function firstText(values: readonly unknown[], fallback: string): string {
  for (const value of values) {
    const text = locationText(value);
    if (text) return text;
  }
  return fallback;
}

export function locationLines(reservation: ReservationRecord): LocationLine[] {
  const locations = bag(reservation.locations);
  const pickup = firstText(
    [reservation.pu, reservation.pickup, locations.pu, locations.pickup, reservation.pickupLocation],
    'Pickup not specified',
  );
  const dropoff = firstText(
    [reservation.do, reservation.dropoff, locations.do, locations.dropoff, reservation.dropoffLocation],
    'Drop-off not specified',
  );
  const stopList = [reservation.waypoints, reservation.stops, locations.waypoints, locations.stops].find(Array.isArray) as
    | unknown[]
    | undefined;
  const stops = (stopList ?? []).map((stop, index) => ({
    prefix: `ST${index + 1}`,
    text: locationText(stop) || 'Location not specified',
  }));
  return [{ prefix: 'PU', text: pickup }, ...stops, { prefix: 'DO', text: dropoff }];
}

const METERS_PER_MILE = 1609.344;
const milesFormat = new Intl.NumberFormat('en-US', { maximumFractionDigits: 2 });

function finite(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

export function tripDistanceLine(reservation: ReservationRecord, summary: RouteSummary | null): string {
  const storedMiles = finite(reservation.miles) ?? finite(reservation.routeMiles) ?? finite(bag(reservation.route).miles);
  if (storedMiles !== null) return `Trip distance: ${milesFormat.format(storedMiles)} miles`;
  const meters = finite(summary?.distanceMeters);
  if (meters !== null) return `Trip distance: ${milesFormat.format(meters / METERS_PER_MILE)} miles`;
  if (summary?.pending) return 'Calculating driving distance…';
  return 'Driving distance unavailable';
}

/** "Reservation #{number}", the number being the reservation number, else its id. */
export function previewHeading(reservation: ReservationRecord): string {
  const number = reservation.readableId ?? reservation.id ?? '';
  return `Reservation #${String(number)}`;
}
