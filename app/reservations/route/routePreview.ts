/**
 * The texts of the route preview: the itinerary's prefixed location lines (the same lines the
 * list's route cell shows) and the trip distance line.
 */
import type { ReservationRecord } from '../reservationRecord';
import type { RouteSummary } from './routePositions';

type Bag = Record<string, unknown>;

// The itinerary is the list's route cell, said once.
export { locationLines, type LocationLine } from '../list/listCells';

function bag(value: unknown): Bag {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Bag) : {};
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
