/** How the trip activity log reads the driver application's events. */
import { firstText, member, numberOrNull } from '../../payments/money';
import type { JobLogRecord, StatusRecord } from '../reservationRecord';
import { TRIP_EVENT_LABELS } from '../reservationStatuses';

export type EventTone = 'neutral' | 'on-way' | 'on-location' | 'on-board' | 'at-stop' | 'dropped-off';

const TONES: Record<string, EventTone> = {
  b2UwM5EsIfoOvt9clkoA: 'neutral',
  atIamyJfP8XDbTfNuPNP: 'on-way',
  ppoEFhV1VL98AQhUBInf: 'on-location',
  GyMszTAcBIYXgbsv3eLQ: 'on-board',
  EjzXPazPlo7b2WO1LvdH: 'dropped-off',
};

/** The event's time in Unix seconds, or null. */
export function eventSeconds(event: JobLogRecord): number | null {
  if (typeof event.unixTimestamp === 'number' && Number.isFinite(event.unixTimestamp)) return event.unixTimestamp;
  const created = event.createdAt;
  if (created instanceof Date) return Number.isNaN(created.getTime()) ? null : Math.floor(created.getTime() / 1000);
  if (created && typeof created === 'object') {
    const toDate = member(created, 'toDate');
    if (typeof toDate === 'function') return Math.floor((toDate as () => Date).call(created).getTime() / 1000);
    return numberOrNull(member(created, 'seconds')) ?? numberOrNull(member(created, '_seconds'));
  }
  if (typeof created === 'number' && Number.isFinite(created)) return created > 9_999_999_999 ? Math.floor(created / 1000) : created;
  if (typeof created === 'string' && created.trim()) {
    const parsed = Date.parse(created);
    return Number.isNaN(parsed) ? null : Math.floor(parsed / 1000);
  }
  return null;
}

export function eventKind(event: JobLogRecord): string {
  for (const value of [event.type, event.tripStatus, event.eventType]) {
    if (value && typeof value === 'object') {
      const text = firstText(member(value, 'id'), member(value, 'status'));
      if (text) return text;
    } else if (firstText(value)) {
      return firstText(value);
    }
  }
  return '';
}

export function readableKind(kind: string): string {
  const spaced = kind
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .replace(/[-_]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .toLowerCase();
  return spaced ? spaced[0]!.toUpperCase() + spaced.slice(1) : 'Unknown';
}

export function eventLabel(event: JobLogRecord, statuses: readonly StatusRecord[]): { label: string; tone: EventTone } {
  const kind = eventKind(event);
  const stop = Math.round(numberOrNull(event.stopNumber) ?? numberOrNull(event.completedWaypointCount) ?? 0);
  let tone: EventTone = TONES[kind] ?? 'neutral';
  let label: string;
  if (kind === 'tripStatusStop' || kind === 'tripArrivedAtStop') {
    tone = 'at-stop';
    label = stop > 0 ? `Arrived at stop #${stop}` : 'Arrived at stop';
  } else if (kind === 'tripDepartureAfterStop') {
    tone = 'on-way';
    label = stop > 0 ? `Start trip after stop #${stop}` : 'Start trip after stop';
  } else if (TRIP_EVENT_LABELS[kind]) {
    label = TRIP_EVENT_LABELS[kind]!;
  } else {
    const status = statuses.find((candidate) => candidate.id === kind);
    const name = status ? firstText(status.name) : '';
    label = name ? (name === 'Picked up' ? 'Passenger on board' : name) : readableKind(kind);
  }
  return { label: firstText(event.eventLabel) || label, tone };
}

/** Ascending by time, events without time last (in their stored order). */
export function sortedEvents<T extends JobLogRecord>(events: readonly T[]): T[] {
  return events
    .map((event, index) => ({ event, index, time: eventSeconds(event) }))
    .sort((a, b) => {
      if (a.time === null || b.time === null) return a.time === null && b.time === null ? a.index - b.index : a.time === null ? 1 : -1;
      return a.time - b.time || a.index - b.index;
    })
    .map((entry) => entry.event);
}

function validZone(zone: string): string | undefined {
  try {
    new Intl.DateTimeFormat('en-US', { timeZone: zone });
    return zone;
  } catch {
    return undefined;
  }
}

/** "Wednesday, March 5, 2025 at 2:30 PM (14:30 HS)", or "Pending timestamp". */
export function eventTimestamp(seconds: number | null, zone: string): string {
  if (seconds === null) return 'Pending timestamp';
  const date = new Date(seconds * 1000);
  const timeZone = validZone(zone);
  const long = new Intl.DateTimeFormat('en-US', {
    weekday: 'long',
    month: 'long',
    day: 'numeric',
    year: 'numeric',
    hour: 'numeric',
    minute: '2-digit',
    hour12: true,
    timeZone,
  }).format(date);
  const parts = new Intl.DateTimeFormat('en-GB', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23', timeZone }).format(date);
  return `${long} (${parts} HS)`;
}

const coordinate = (event: JobLogRecord, names: readonly string[]): number | null => {
  const sources = [event, event.actualLocation, member(event, 'location'), member(event, 'coordinates'), member(event.actualLocation, 'coordinates')];
  for (const source of sources) {
    for (const name of names) {
      const value = numberOrNull(member(source, name));
      if (value !== null) return value;
    }
  }
  return null;
};

export function eventLocation(event: JobLogRecord): { name: string; coordinates: string } {
  const location = event.actualLocation;
  const name = firstText(
    event.actualLocationName,
    member(location, 'name'),
    member(location, 'description'),
    member(location, 'formatted_address'),
    member(location, 'address'),
    member(location, 'locationName'),
    event['locationName'],
  );
  const lat = coordinate(event, ['lat', 'latitude']);
  const lng = coordinate(event, ['lng', 'longitude', 'lon']);
  const coordinates = lat !== null && lng !== null ? `${lat.toFixed(6)}, ${lng.toFixed(6)}` : 'Unavailable';
  return { name, coordinates };
}

export function rangeWarning(event: JobLogRecord): string {
  if (event.droppedOutOfRange) return 'Dropoff out of range';
  if (event.onLocationOutOfRange) return 'On location out of range';
  if (event.stopOutOfRange) return 'Stop out of range';
  return '';
}

/** Who recorded the event: a text, or an account's name or e-mail. */
export function creatorName(createdBy: unknown): string {
  if (typeof createdBy === 'string') return createdBy.trim();
  return firstText(member(createdBy, 'displayName'), member(createdBy, 'name'), member(createdBy, 'email'));
}
