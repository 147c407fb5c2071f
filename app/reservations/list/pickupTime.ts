/** The pickup instant of a list row, its time zone, the day groups and the live relative label. */
import type { ReservationRecord } from '../reservationRecord';

type Members = Record<string, unknown>;

function member(value: unknown, name: string): unknown {
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Members)[name] : undefined;
}

function fromNumber(value: number): number | null {
  if (!Number.isFinite(value)) return null;
  return value < 1e10 ? value * 1000 : value;
}

/** One candidate as milliseconds: numbers below 10^10 are seconds; numeric text likewise; other text is a date. */
function instantOf(value: unknown): number | null {
  if (typeof value === 'number') return fromNumber(value);
  if (typeof value === 'string') {
    const text = value.trim();
    if (!text) return null;
    if (/^-?\d+(\.\d+)?$/.test(text)) return fromNumber(Number(text));
    const parsed = Date.parse(text);
    return Number.isFinite(parsed) ? parsed : null;
  }
  const seconds = member(value, 'seconds') ?? member(value, '_seconds');
  if (typeof seconds === 'number' && Number.isFinite(seconds)) return seconds * 1000;
  return null;
}

/** The pickup instant in milliseconds: the first readable of `day`, `pickupDate`, `date`. */
export function pickupInstant(record: ReservationRecord): number | null {
  for (const candidate of [record.day, record['pickupDate'], record['date']]) {
    const instant = instantOf(candidate);
    if (instant !== null) return instant;
  }
  return null;
}

export function isValidTimeZone(zone: string): boolean {
  if (!zone) return false;
  try {
    new Intl.DateTimeFormat('en-US', { timeZone: zone });
    return true;
  } catch {
    return false;
  }
}

/** The reservation's own time zone, else "" (the workstation's). */
export function reservationTimeZone(record: ReservationRecord): string {
  for (const candidate of [member(record.companyProfile, 'timeZone'), record['timeZone'], record['timezone']]) {
    if (typeof candidate === 'string' && candidate.trim()) return candidate.trim();
  }
  return '';
}

function format(instant: number, zone: string, options: Intl.DateTimeFormatOptions): string {
  const zoned = isValidTimeZone(zone) ? { ...options, timeZone: zone } : options;
  return new Intl.DateTimeFormat('en-US', zoned).format(instant);
}

/** "UTC-05:00" for a zone at the instant; "UTC" when the offset cannot be told. */
function zoneOffset(instant: number, zone: string): string {
  try {
    const parts = new Intl.DateTimeFormat('en-US', {
      timeZoneName: 'longOffset',
      ...(isValidTimeZone(zone) ? { timeZone: zone } : {}),
    }).formatToParts(instant);
    const name = parts.find((part) => part.type === 'timeZoneName')?.value ?? '';
    return name ? name.replace('GMT', 'UTC') : 'UTC';
  } catch {
    return 'UTC';
  }
}

export interface PickupCell {
  available: boolean;
  date: string;
  time: string;
  zone: string;
  offset: string;
}

export function pickupCell(record: ReservationRecord): PickupCell {
  const instant = pickupInstant(record);
  if (instant === null) return { available: false, date: 'Date unavailable', time: '', zone: '', offset: '' };
  const zone = reservationTimeZone(record);
  const shownZone = isValidTimeZone(zone) ? zone : Intl.DateTimeFormat().resolvedOptions().timeZone;
  return {
    available: true,
    date: format(instant, zone, { month: 'long', day: 'numeric', year: 'numeric' }),
    time: format(instant, zone, { hour: '2-digit', minute: '2-digit', hour12: true }),
    zone: shownZone,
    offset: zoneOffset(instant, zone),
  };
}

export interface DayGroupHeading {
  /** "Wednesday, March 5, 2025" */
  label: string;
  count: number;
}

function dayKey(record: ReservationRecord): string {
  const instant = pickupInstant(record);
  if (instant === null) return '';
  return format(instant, reservationTimeZone(record), { year: 'numeric', month: '2-digit', day: '2-digit' });
}

/**
 * The heading before each row, or null: a heading precedes the first row and every row whose
 * pickup date (in its own zone) differs from the previous row's; n counts the page's rows of that date.
 */
export function dayGroupHeadings(records: readonly ReservationRecord[]): (DayGroupHeading | null)[] {
  const keys = records.map(dayKey);
  const counts = new Map<string, number>();
  for (const key of keys) counts.set(key, (counts.get(key) ?? 0) + 1);
  return records.map((record, index) => {
    if (index > 0 && keys[index] === keys[index - 1]) return null;
    const key = keys[index] as string;
    const count = counts.get(key) ?? 0;
    const instant = pickupInstant(record);
    const label =
      instant === null
        ? 'Date unavailable'
        : format(instant, reservationTimeZone(record), { weekday: 'long', month: 'long', day: 'numeric', year: 'numeric' });
    return { label, count };
  });
}

export type TimeBucket = 'imminent' | 'past' | 'future' | 'unavailable';

export interface RelativeLabel {
  text: string;
  bucket: TimeBucket;
}

/** The pickup relative to now, in the list's upper-case wording, and its bucket. */
export function relativeLabel(pickup: number | null, now: number): RelativeLabel {
  if (pickup === null) return { text: 'DATE UNAVAILABLE', bucket: 'unavailable' };
  const d = (pickup - now) / 1000;
  const s = Math.abs(d);
  const future = d > 0;
  const bucket: TimeBucket = future ? (d <= 3600 ? 'imminent' : 'future') : d < 0 ? 'past' : 'future';
  const say = (amount: string) => ({ text: future ? `IN ${amount}` : `${amount} AGO`, bucket });
  if (s < 45) return { text: 'NOW', bucket };
  if (s < 90) return say('A MINUTE');
  const minutes = Math.round(s / 60);
  if (minutes < 60) return say(`${minutes} MINUTES`);
  const hours = Math.round(s / 3600);
  if (hours === 1) return say('AN HOUR');
  if (hours < 24) return say(`${hours} HOURS`);
  const days = Math.round(s / 86400);
  if (days === 1) return say('A DAY');
  return say(`${days} DAYS`);
}
