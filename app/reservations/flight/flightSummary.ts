/**
 * What the flight summary and the flight details dialog show, derived from a reservation's
 * flight members (`flightPack` and the flight code members). Every time is written in the
 * zone of the airport it belongs to, so a dispatcher reads the same clock as the traveller.
 */
import type { ReservationRecord } from '../reservationRecord';

type Bag = Record<string, unknown>;

export type LiveTone = 'danger' | 'success' | 'warning' | 'neutral';

export interface AirportSide {
  icao: string;
  iata: string;
  name: string;
  city: string;
  country: string;
  timeZone: string;
  /** "{ICAO} / {IATA}" (those present) or "Airport unavailable". */
  codes: string;
  /** "{city} / {country}" (those present) or "Location unavailable". */
  location: string;
}

export interface LiveStatus {
  text: string;
  tone: LiveTone;
  /** The live or actual time in the side's zone, else "No live status". */
  time: string;
}

export interface FlightSide {
  airport: AirportSide;
  /** The scheduled time in the side's zone, else "—". */
  scheduled: string;
  live: LiveStatus;
  terminal: string;
  gate: string;
}

export interface FlightSummary {
  hasSchedule: boolean;
  jobName: string;
  /** The flight's codes and number, or "No flight". */
  label: string;
  diverted: boolean;
  /** A trip from the airport is about the arrival; every other trip about the departure. */
  focus: 'arrival' | 'departure';
  departure: FlightSide;
  /** The diverted destination for a diverted flight, else the destination. */
  arrival: FlightSide & { bagClaim: string };
  /** The destination the flight was scheduled to reach, shown for a diverted flight. */
  originalArrival: AirportSide | null;
}

export const NO_FLIGHT = 'No flight';
export const NO_TIME = '—';
export const NO_LIVE_STATUS = 'No live status';
const DEFAULT_JOB_NAME = 'Flight service';

function bag(value: unknown): Bag {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Bag) : {};
}

function hasMembers(value: unknown): boolean {
  return Object.keys(bag(value)).length > 0;
}

/** A trimmed text from a text or a number; anything else is empty. */
function text(value: unknown): string {
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

function firstText(...values: unknown[]): string {
  for (const value of values) {
    const found = text(value);
    if (found) return found;
  }
  return '';
}

function isPresent(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '';
}

function firstPresent(...values: unknown[]): unknown {
  return values.find(isPresent);
}

/** Milliseconds since the epoch from seconds, milliseconds, {seconds} objects or date texts. */
export function instantMilliseconds(value: unknown): number | null {
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return null;
    return Math.abs(value) < 1e10 ? value * 1000 : value;
  }
  if (typeof value === 'string') {
    const trimmed = value.trim();
    if (!trimmed) return null;
    if (/^-?\d+(\.\d+)?$/.test(trimmed)) return instantMilliseconds(Number(trimmed));
    const parsed = Date.parse(trimmed);
    return Number.isFinite(parsed) ? parsed : null;
  }
  if (value instanceof Date) return Number.isFinite(value.getTime()) ? value.getTime() : null;
  const seconds = bag(value).seconds ?? bag(value)._seconds;
  return typeof seconds === 'number' && Number.isFinite(seconds) ? seconds * 1000 : null;
}

function isKnownZone(zone: string): boolean {
  try {
    new Intl.DateTimeFormat('en-US', { timeZone: zone });
    return true;
  } catch {
    return false;
  }
}

/** "Mar 5, 2025, 2:30 PM" in the given zone; "—" without a readable time. */
export function formatFlightTime(value: unknown, timeZone: string): string {
  const milliseconds = instantMilliseconds(value);
  if (milliseconds === null) return NO_TIME;
  const zone = isKnownZone(timeZone) ? timeZone : 'UTC';
  return new Intl.DateTimeFormat('en-US', {
    timeZone: zone,
    month: 'short',
    day: 'numeric',
    year: 'numeric',
    hour: 'numeric',
    minute: '2-digit',
  }).format(new Date(milliseconds));
}

export function flightJobName(reservation: ReservationRecord, given?: string | null): string {
  const jobType = reservation.jobType as unknown;
  return firstText(given, bag(jobType).name, bag(jobType).type, jobType) || DEFAULT_JOB_NAME;
}

export function flightLabel(reservation: ReservationRecord): string {
  const pack = bag(reservation.flightPack);
  const codes = [firstText(pack.icao, reservation.flightIcao), firstText(pack.iata, reservation.flightIata)]
    .filter((code, index, all) => code !== '' && all.indexOf(code) === index)
    .join(' / ');
  const carrier = codes || firstText(pack.airline, reservation.flightAirline);
  const number = firstText(pack.number, reservation.flightNumber);
  return [carrier, number].filter(Boolean).join(' ') || NO_FLIGHT;
}

export function isTripFromAirport(jobName: string): boolean {
  return /from\s*airport/i.test(jobName);
}

/** The zone a reservation's own times are entered in. */
export function reservationTimeZone(reservation: ReservationRecord): string {
  return firstText(bag(reservation.companyProfile).timeZone, reservation.timeZone, reservation.timezone);
}

function airportSide(airport: Bag, schedule: Bag, liveName: string, fallbackZone: string): AirportSide {
  const icao = firstText(airport.icao, schedule.code_icao, schedule.icao, schedule.code);
  const iata = firstText(airport.iata, schedule.code_iata, schedule.iata);
  const city = firstText(airport.city, schedule.city);
  const country = firstText(airport.country, schedule.country);
  return {
    icao,
    iata,
    name: firstText(airport.name, schedule.name, liveName),
    city,
    country,
    timeZone: firstText(airport.tz, airport.timezone, schedule.timezone, schedule.tz) || fallbackZone || 'UTC',
    codes: [icao, iata].filter(Boolean).join(' / ') || 'Airport unavailable',
    location: [city, country].filter(Boolean).join(' / ') || 'Location unavailable',
  };
}

function liveTone(statusText: string): LiveTone {
  const lower = statusText.toLowerCase();
  if (lower.includes('cancel')) return 'danger';
  if (lower.includes('departed') || lower.includes('landed')) return 'success';
  if (lower.includes('gate') || lower.includes('air') || lower.includes('scheduled')) return 'warning';
  return 'neutral';
}

function liveStatusText(live: Bag, side: 'departure' | 'arrival'): string {
  if (!hasMembers(live)) return NO_LIVE_STATUS;
  if (live.cancelled === true) return 'Cancelled';
  const stated = firstText(live.statusText, live.status);
  if (stated) return stated;
  if (side === 'departure') {
    if (isPresent(live.actual_off) || isPresent(live.actualdeparturetime)) return 'Departed';
    if (isPresent(live.actual_out)) return 'Gate departed';
    return 'Scheduled';
  }
  if (isPresent(live.actual_on) || isPresent(live.actualarrivaltime)) return 'Landed';
  if (isPresent(live.actual_off)) return 'On air';
  return 'Scheduled';
}

function liveStatus(live: Bag, side: 'departure' | 'arrival', timeZone: string): LiveStatus {
  const statusText = liveStatusText(live, side);
  const liveTime =
    side === 'departure'
      ? firstPresent(live.actual_off, live.actual_out, live.actualdeparturetime, live.estimateddeparturetime)
      : firstPresent(live.actual_on, live.actualarrivaltime, live.estimated_on, live.estimatedarrivaltime);
  const formatted = formatFlightTime(liveTime, timeZone);
  return { text: statusText, tone: liveTone(statusText), time: formatted === NO_TIME ? NO_LIVE_STATUS : formatted };
}

function shown(value: unknown): string {
  return text(value) || NO_TIME;
}

export function flightSummary(reservation: ReservationRecord, jobTypeName?: string | null): FlightSummary {
  const pack = bag(reservation.flightPack);
  const schedule = bag(pack.schedule);
  const live = bag(pack.live);
  const divertedLive = bag(pack.divertedLive);
  const diverted = pack.diverted === true;
  const jobName = flightJobName(reservation, jobTypeName);
  const zone = reservationTimeZone(reservation);

  const origin = airportSide(bag(pack.originAirport), bag(schedule.origin), firstText(live.originName, live.origin), zone);
  const destination = airportSide(
    bag(pack.destinationAirport),
    bag(schedule.destination),
    firstText(live.destinationName, live.destination),
    zone,
  );
  const divertedDestination = airportSide(
    bag(pack.divertedDestinationAirport),
    bag(divertedLive.destination),
    firstText(divertedLive.destinationName),
    zone,
  );

  const scheduledDeparture = firstPresent(
    schedule.scheduled_out,
    schedule.departuretime,
    schedule.departureTime,
    pack.departuretime,
    live.scheduleddeparturetime,
    live.fileddeparturetime,
  );
  const scheduledArrival = firstPresent(
    schedule.scheduled_in,
    schedule.arrivaltime,
    schedule.arrivalTime,
    live.scheduledarrivaltime,
    live.filedarrivaltime,
  );
  const arrivalAirport = diverted ? divertedDestination : destination;
  const arrivalLive = diverted && hasMembers(divertedLive) ? divertedLive : live;
  const arrivalScheduled = diverted
    ? firstPresent(divertedLive.estimated_on, divertedLive.actual_on, scheduledArrival)
    : scheduledArrival;

  return {
    hasSchedule: hasMembers(schedule),
    jobName,
    label: flightLabel(reservation),
    diverted,
    focus: isTripFromAirport(jobName) ? 'arrival' : 'departure',
    departure: {
      airport: origin,
      scheduled: formatFlightTime(scheduledDeparture, origin.timeZone),
      live: liveStatus(live, 'departure', origin.timeZone),
      terminal: shown(schedule.terminal_origin),
      gate: shown(schedule.gate_origin),
    },
    arrival: {
      airport: arrivalAirport,
      scheduled: formatFlightTime(arrivalScheduled, arrivalAirport.timeZone),
      live: liveStatus(arrivalLive, 'arrival', arrivalAirport.timeZone),
      terminal: shown(schedule.terminal_destination),
      gate: shown(schedule.gate_destination),
      bagClaim: shown(schedule.baggage_claim),
    },
    originalArrival: diverted ? destination : null,
  };
}

/** What the summary itself shows: the schedule's side, only the label, or nothing. */
export type FlightSummaryState = 'scheduled' | 'unscheduled' | 'none';

export function summaryState(summary: FlightSummary): FlightSummaryState {
  if (summary.hasSchedule) return 'scheduled';
  return summary.label !== NO_FLIGHT ? 'unscheduled' : 'none';
}

export function focusCaption(summary: FlightSummary): string {
  return summary.focus === 'arrival' ? 'Scheduled arrival' : 'Scheduled departure';
}

export function focusSide(summary: FlightSummary): FlightSide {
  return summary.focus === 'arrival' ? summary.arrival : summary.departure;
}

/** "Reservation #" followed by the number, else the id, else "Draft". */
export function flightDialogHeading(reservation: ReservationRecord): string {
  return `Reservation #${firstText(reservation.readableId, reservation.id) || 'Draft'}`;
}
