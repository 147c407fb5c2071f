/** What the reservation detail derives from the record: names, places, dates, tabs and duplicates. */
import { firstText, formatAmount, member, numberOrNull } from '../../payments/money';
import { storedDate } from '../../payments/paymentHistory';
import type { ReservationRecord, StatusRecord } from '../reservationRecord';
import { statusDisplayName } from '../reservationStatuses';

type Members = Record<string, unknown>;

export const DETAIL_TABS = ['overview', 'rates', 'people', 'dispatch', 'payments', 'messages', 'logs', 'data'] as const;
export type DetailTab = (typeof DETAIL_TABS)[number];

export function detailTab(value: unknown): DetailTab {
  return (DETAIL_TABS as readonly unknown[]).includes(value) ? (value as DetailTab) : 'overview';
}

export function assignmentMode(value: unknown): 'offers' | 'direct' | null {
  return value === 'offers' || value === 'direct' ? value : null;
}

export function reservationTimeZone(record: ReservationRecord): string {
  return firstText(member(record.companyProfile, 'timeZone'), record['timeZone'], record['timezone']) || 'UTC';
}

function validZone(zone: string): string | undefined {
  try {
    new Intl.DateTimeFormat('en-US', { timeZone: zone });
    return zone;
  } catch {
    return undefined;
  }
}

/** Medium date and short time in the zone (without the zone when it is not valid); "—" for no date. */
export function formatDetailDate(value: unknown, zone: string): string {
  const date = storedDate(value);
  if (!date) return '—';
  return new Intl.DateTimeFormat('en-US', { dateStyle: 'medium', timeStyle: 'short', timeZone: validZone(zone) }).format(date);
}

/** A status's name: object members, a catalog id, the id itself, else "Unknown". */
export function statusName(value: unknown, statuses: readonly StatusRecord[]): string {
  if (value && typeof value === 'object') return firstText(member(value, 'name'), member(value, 'label'), member(value, 'status')) || 'Unknown';
  return statusDisplayName(value, statuses) || 'Unknown';
}

export type SummaryTone = 'success' | 'danger' | 'warning';

export function statusTone(name: string): SummaryTone {
  const text = name.toLowerCase();
  if (['confirm', 'paid', 'complete', 'assign'].some((word) => text.includes(word))) return 'success';
  if (['cancel', 'late', 'fail'].some((word) => text.includes(word))) return 'danger';
  return 'warning';
}

export function isCancelledName(name: string): boolean {
  return name.toLowerCase().includes('cancel');
}

export function displayName(value: unknown): string {
  if (typeof value === 'string') return value.trim() || '—';
  if (!value || typeof value !== 'object') return '—';
  const fullName = [firstText(member(value, 'firstName')), firstText(member(value, 'lastName'))].filter(Boolean).join(' ');
  return (
    firstText(member(value, 'displayName'), member(value, 'companyName'), member(value, 'name'), fullName, member(value, 'email'), member(value, 'id')) || '—'
  );
}

export function placeText(value: unknown): string {
  return firstText(member(value, 'formatted_address'), member(value, 'formattedAddress'), member(value, 'description'), member(value, 'address')) || '—';
}

export function initials(name: string): string {
  const letters = name
    .split(/\s+/)
    .filter((word) => word && word !== '—')
    .slice(0, 2)
    .map((word) => word[0]!.toUpperCase())
    .join('');
  return letters || '?';
}

export function flightCode(record: ReservationRecord): string {
  const pack = record.flightPack as Members | undefined;
  const carrier = firstText(record['flightCode'], record['flightIata'], record['flightIcao'], record['flightAirline']);
  const number = firstText(record['flightNumber'], member(pack, 'number'));
  return `${carrier}${number}`.replace(/\s+/g, '');
}

/** The departure sent with a live-status request: the flight's own, else the pickup, as seconds or text. */
export function flightDepartureTime(record: ReservationRecord): number | string {
  const pack = record.flightPack as Members | undefined;
  const value = member(pack, 'departuretime') ?? member(member(pack, 'schedule'), 'departuretime') ?? record.day;
  if (typeof value === 'number' || typeof value === 'string') return value;
  const date = storedDate(value);
  return date ? Math.floor(date.getTime() / 1000) : '';
}

/** The live status in a get-flight-info answer, in any of its shapes. */
export function liveFlightStatus(answer: unknown): unknown {
  let body: unknown = member(answer, 'body') ?? member(member(answer, 'data'), 'body') ?? answer;
  if (typeof body === 'string') {
    try {
      body = JSON.parse(body) as unknown;
    } catch {
      return body;
    }
  }
  const flights = member(member(body, 'FlightInfoExResult'), 'flights');
  if (Array.isArray(flights) && flights.length > 0) return flights[0];
  return member(body, 'flight') ?? body;
}

export function distanceText(record: ReservationRecord): string {
  const metres = numberOrNull(record['distanceMeters']);
  if (metres !== null && metres !== 0) {
    return member(record.commerce, 'distanceUnit') === 'km' ? `${formatAmount(metres / 1000)} km` : `${formatAmount(metres / 1609.344)} mi`;
  }
  const miles = numberOrNull(record['miles']);
  if (miles !== null) return `${formatAmount(miles)} ${firstText(member(record.commerce, 'distanceUnit')) || 'mi'}`;
  return '—';
}

export function noteText(record: ReservationRecord, type: 'passenger' | 'driver' | 'all'): string {
  const own = { passenger: record['notesForPassenger'], driver: record['notesForDriver'], all: record['notesForAll'] }[type];
  const notes = Array.isArray(record['notes']) ? (record['notes'] as unknown as Members[]) : [];
  const fromList = notes.find((note) => note && note['type'] === type);
  return firstText(own, member(fromList, 'text'), member(fromList, 'note'), member(fromList, 'value')) || '—';
}

const EXTRA_CHIPS: readonly (readonly [string, string])[] = [
  ['childSeat', 'Child seat'],
  ['accessible', 'Accessible'],
  ['meetAndGreet', 'Meet & greet'],
  ['petFriendly', 'Pet friendly'],
];

export function extraChips(record: ReservationRecord): string[] {
  const extras = (record['extras'] ?? member(record.rateData, 'extras') ?? {}) as Members;
  return EXTRA_CHIPS.filter(([key]) => {
    const value = extras[key];
    return value === true || member(value, 'enabled') === true;
  }).map(([, label]) => label);
}

export function namesOf(list: unknown): string {
  if (!Array.isArray(list) || list.length === 0) return '—';
  return list.map((entry) => displayName(entry)).join(', ');
}

// ---- Duplicate and round trip ----

const pad = (value: number) => String(value).padStart(2, '0');

/** The question's default: the pickup plus the offset, as local "YYYY-MM-DD HH:mm". */
export function duplicateDefault(pickupSeconds: number, offsetHours: number): string {
  // Adding hours on the calendar (not 86 400 s) keeps the local time across a clock change.
  const date = new Date(pickupSeconds * 1000);
  const shifted = new Date(date.getFullYear(), date.getMonth(), date.getDate(), date.getHours() + offsetHours, date.getMinutes());
  return `${shifted.getFullYear()}-${pad(shifted.getMonth() + 1)}-${pad(shifted.getDate())} ${pad(shifted.getHours())}:${pad(shifted.getMinutes())}`;
}

/** A local "YYYY-MM-DD HH:mm" answer in Unix seconds, or null when it is not a date and time. */
export function parseLocalDateTime(answer: string): number | null {
  const match = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2})$/.exec(answer.trim());
  if (!match) return null;
  const [year, month, day, hour, minute] = match.slice(1).map(Number) as [number, number, number, number, number];
  const calendarDay = new Date(year, month - 1, day);
  if (calendarDay.getFullYear() !== year || calendarDay.getMonth() !== month - 1 || calendarDay.getDate() !== day) return null;
  if (hour > 23 || minute > 59) return null;
  return Math.floor(new Date(year, month - 1, day, hour, minute).getTime() / 1000);
}

export function pickupSeconds(record: ReservationRecord): number {
  const date = storedDate(record.day);
  return date ? Math.floor(date.getTime() / 1000) : Math.floor(Date.now() / 1000);
}
