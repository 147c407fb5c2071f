/**
 * The pickup date and time as typed, and their instant in the company's zone. Zone rules come
 * from the browser's time-zone database through the report clock's cached formatters.
 */
import { isKnownTimeZone, wallClockAt, type WallClock } from '../../../reports/reportTime';
import type { LookupResult } from './lookupResult';

export interface LocalDate {
  year: number;
  month: number;
  day: number;
}

export interface LocalTime {
  hour: number;
  minute: number;
  second: number;
}

export const INVALID_PICKUP_MESSAGE = 'Choose a valid pickup date and time.';
export const INVALID_TIME_ZONE_MESSAGE = 'The company profile needs a valid timezone.';
export const INVALID_STORED_PICKUP_MESSAGE = 'The reservation pickup time is invalid.';

const YEAR_FIRST = /^(\d{4})[-/](\d{1,2})[-/](\d{1,2})$/;
const DAY_FIRST = /^(\d{1,2})[/-](\d{1,2})[/-](\d{4})$/;

function calendarDate(year: number, month: number, day: number): LocalDate | null {
  if (month < 1 || month > 12 || day < 1) return null;
  const lastDay = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return day <= lastDay ? { year, month, day } : null;
}

export function parseLocalDate(text: string | null | undefined): LocalDate | null {
  const trimmed = (text ?? '').trim();
  const yearFirst = YEAR_FIRST.exec(trimmed);
  if (yearFirst) return calendarDate(Number(yearFirst[1]), Number(yearFirst[2]), Number(yearFirst[3]));
  const dayFirst = DAY_FIRST.exec(trimmed);
  if (dayFirst) return calendarDate(Number(dayFirst[3]), Number(dayFirst[2]), Number(dayFirst[1]));
  return null;
}

// Full stops go before matching, so "7.30 pm" becomes "730pm", which has no colon.
const IGNORED_IN_TIME = /[.\s\u00a0\u202f]/g;
const TIME = /^(\d{1,2}):(\d{2})(?::(\d{2}))?(am|pm)?$/;

export function parseLocalTime(text: string | null | undefined): LocalTime | null {
  const match = TIME.exec((text ?? '').toLowerCase().replace(IGNORED_IN_TIME, ''));
  if (!match) return null;
  let hour = Number(match[1]);
  const minute = Number(match[2]);
  const second = match[3] === undefined ? 0 : Number(match[3]);
  const period = match[4];
  if (period) {
    if (hour < 1 || hour > 12) return null;
    if (period === 'pm' && hour !== 12) hour += 12;
    if (period === 'am' && hour === 12) hour = 0;
  }
  if (hour > 23 || minute > 59 || second > 59) return null;
  return { hour, minute, second };
}

export function isValidTimeZone(zone: unknown): zone is string {
  return isKnownTimeZone(zone);
}

const wallAsUtc = (wall: WallClock): number =>
  Date.UTC(wall.year, wall.month - 1, wall.day, wall.hour, wall.minute, wall.second);

const sameToTheMinute = (a: WallClock, b: WallClock): boolean =>
  a.year === b.year && a.month === b.month && a.day === b.day && a.hour === b.hour && a.minute === b.minute;

const HOUR = 3_600_000;
// Every zone's offset lies within ±26 hours, so probes every 6 hours from −36 to +36 hours
// see every offset in force around the requested wall clock.
const PROBE_OFFSETS = Array.from({ length: 13 }, (_, index) => (index - 6) * 6 * HOUR);

/**
 * The pickup instant in Unix seconds. A stored instant that still shows the requested date,
 * hour and minute is returned unchanged so its seconds survive an edit; a wall clock that
 * occurs twice resolves to its first occurrence; one skipped by a clock change is refused.
 */
export function pickupInstant(
  date: string,
  time: string,
  timeZone: string,
  storedInstant?: number | null,
): LookupResult<number> {
  const day = parseLocalDate(date);
  const clock = parseLocalTime(time);
  if (!day || !clock) return { ok: false, message: INVALID_PICKUP_MESSAGE };
  if (!isValidTimeZone(timeZone)) return { ok: false, message: INVALID_TIME_ZONE_MESSAGE };
  const zone = timeZone.trim();
  const requested: WallClock = { ...day, ...clock };
  const asUtc = wallAsUtc(requested);
  if (!Number.isFinite(asUtc)) return { ok: false, message: INVALID_PICKUP_MESSAGE };

  if (typeof storedInstant === 'number' && Number.isFinite(storedInstant)) {
    if (sameToTheMinute(wallClockAt(storedInstant * 1000, zone), requested)) return { ok: true, value: storedInstant };
  }

  const offsets = new Set(PROBE_OFFSETS.map((probe) => wallAsUtc(wallClockAt(asUtc + probe, zone)) - (asUtc + probe)));
  const candidates = [...offsets]
    .map((offset) => asUtc - offset)
    .filter((candidate) => wallAsUtc(wallClockAt(candidate, zone)) === asUtc)
    .sort((a, b) => a - b);
  if (candidates.length === 0) {
    return { ok: false, message: `The selected pickup time does not exist in ${zone} because of a clock change.` };
  }
  return { ok: true, value: Math.floor(candidates[0]! / 1000) };
}

const pad2 = (value: number): string => String(value).padStart(2, '0');

/** The date and time texts an instant (Unix seconds) shows in a zone, as the form keeps them. */
export function pickupWallClock(instant: unknown, timeZone: string): LookupResult<{ date: string; time: string }> {
  if (typeof instant !== 'number' || !Number.isFinite(instant)) return { ok: false, message: INVALID_STORED_PICKUP_MESSAGE };
  if (!isValidTimeZone(timeZone)) return { ok: false, message: INVALID_TIME_ZONE_MESSAGE };
  const wall = wallClockAt(instant * 1000, timeZone.trim());
  return {
    ok: true,
    value: {
      date: `${String(wall.year).padStart(4, '0')}-${pad2(wall.month)}-${pad2(wall.day)}`,
      time: `${pad2(wall.hour)}:${pad2(wall.minute)}`,
    },
  };
}
