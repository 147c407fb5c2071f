/**
 * Instants, wall clocks and time zones for reports. Report cells are formatted thousands of
 * times per run, so each zone's formatter is built once and kept.
 */

export interface WallClock {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
}

export const NEW_YORK = 'America/New_York';

const formatters = new Map<string, Intl.DateTimeFormat | null>();

function formatterFor(zone: string): Intl.DateTimeFormat | null {
  let formatter = formatters.get(zone);
  if (formatter === undefined) {
    try {
      formatter = new Intl.DateTimeFormat('en-US', {
        timeZone: zone,
        hourCycle: 'h23',
        year: 'numeric',
        month: '2-digit',
        day: '2-digit',
        hour: '2-digit',
        minute: '2-digit',
        second: '2-digit',
      });
    } catch {
      formatter = null;
    }
    formatters.set(zone, formatter);
  }
  return formatter;
}

/** True for a zone name the IANA database knows. */
export function isKnownTimeZone(zone: unknown): zone is string {
  return typeof zone === 'string' && zone.trim() !== '' && formatterFor(zone.trim()) !== null;
}

/** The operating system's zone, as the browser reports it; "UTC" when it reports none. */
export function machineTimeZone(): string {
  try {
    const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
    return isKnownTimeZone(zone) ? zone : 'UTC';
  } catch {
    return 'UTC';
  }
}

/** The first known zone among the candidates, else the machine's own. */
export function firstKnownZone(...candidates: unknown[]): string {
  for (const candidate of candidates) if (isKnownTimeZone(candidate)) return candidate.trim();
  return machineTimeZone();
}

/** The wall clock in a zone at an instant (milliseconds); an unknown zone reads as UTC. */
export function wallClockAt(milliseconds: number, zone: string): WallClock {
  const formatter = formatterFor(zone) ?? formatterFor('UTC');
  const parts: Record<string, number> = {};
  for (const part of formatter!.formatToParts(new Date(milliseconds))) {
    if (part.type !== 'literal') parts[part.type] = Number(part.value);
  }
  return {
    year: parts.year ?? 1970,
    month: parts.month ?? 1,
    day: parts.day ?? 1,
    hour: (parts.hour ?? 0) % 24,
    minute: parts.minute ?? 0,
    second: parts.second ?? 0,
  };
}

function wallAsUtc(wall: WallClock): number {
  return Date.UTC(wall.year, wall.month - 1, wall.day, wall.hour, wall.minute, wall.second);
}

/** The zone's offset from UTC at an instant, in milliseconds. */
export function zoneOffsetAt(milliseconds: number, zone: string): number {
  const whole = Math.floor(milliseconds / 1000) * 1000;
  return wallAsUtc(wallClockAt(whole, zone)) - whole;
}

/**
 * The instant at which the zone's wall clock reads the given time: the time taken as UTC,
 * corrected twice by the zone's offset at the current guess.
 */
export function instantOfWallClock(wall: WallClock, zone: string): number {
  const asUtc = wallAsUtc(wall);
  let guess = asUtc;
  for (let pass = 0; pass < 2; pass += 1) guess = asUtc - zoneOffsetAt(guess, zone);
  return guess;
}

export const pad2 = (value: number): string => String(value).padStart(2, '0');

export function dateText(wall: WallClock): string {
  return `${String(wall.year).padStart(4, '0')}-${pad2(wall.month)}-${pad2(wall.day)}`;
}

export function clockText(wall: WallClock): string {
  return `${pad2(wall.hour)}:${pad2(wall.minute)}`;
}

/** "2025-03-14 07:05 PM (19:05 HS)". */
export function dateTimeDisplay(wall: WallClock): string {
  const period = wall.hour < 12 ? 'AM' : 'PM';
  const twelve = wall.hour % 12 === 0 ? 12 : wall.hour % 12;
  return `${dateText(wall)} ${pad2(twelve)}:${pad2(wall.minute)} ${period} (${clockText(wall)} HS)`;
}

/** TLC date MM-DD-YYYY and time HH:mm:ss, always on New York's clock. */
export function tlcDate(milliseconds: number | undefined): string {
  if (milliseconds === undefined) return '';
  const wall = wallClockAt(milliseconds, NEW_YORK);
  return `${pad2(wall.month)}-${pad2(wall.day)}-${String(wall.year).padStart(4, '0')}`;
}

export function tlcTime(milliseconds: number | undefined): string {
  if (milliseconds === undefined) return '';
  const wall = wallClockAt(milliseconds, NEW_YORK);
  return `${pad2(wall.hour)}:${pad2(wall.minute)}:${pad2(wall.second)}`;
}

const DATE_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/;

function localDate(year: number, month: number, day: number, hour = 0, minute = 0): number | undefined {
  const date = new Date(year, month - 1, day, hour, minute);
  const valid =
    date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day && hour < 24 && minute < 60;
  return valid ? date.getTime() : undefined;
}

/**
 * The general date reader: ISO 8601 and RFC 2822 texts (and what else the browser's own parser
 * reads). A text without a zone offset is local time, a bare date included.
 */
export function readDateText(text: string): number | undefined {
  const trimmed = text.trim();
  if (!trimmed) return undefined;
  const dateOnly = DATE_ONLY.exec(trimmed);
  if (dateOnly) return localDate(Number(dateOnly[1]), Number(dateOnly[2]), Number(dateOnly[3]));
  const parsed = Date.parse(trimmed);
  return Number.isFinite(parsed) ? parsed : undefined;
}

const ISO_8601 = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(?::\d{2}(?:\.\d{1,9})?)?(?:Z|[+-]\d{2}:?\d{2})?$/;
const DATE_MINUTE = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2})$/;
const DATE_TWELVE = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}) (AM|PM)$/i;
const DISPLAY_FORM = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}) (AM|PM) \((\d{2}):(\d{2}) HS\)$/;

function twelveToHour(hour: number, period: string): number | undefined {
  if (hour < 1 || hour > 12) return undefined;
  return (hour % 12) + (period.toUpperCase() === 'PM' ? 12 : 0);
}

/**
 * The strict date parse of comparisons: ISO 8601, YYYY-MM-DD, YYYY-MM-DD HH:mm, the same with a
 * 12-hour clock and AM/PM, or the date-time display form; local time where no offset is given.
 */
export function strictDateMilliseconds(text: string): number | undefined {
  const trimmed = text.trim();
  const dateOnly = DATE_ONLY.exec(trimmed);
  if (dateOnly) return localDate(Number(dateOnly[1]), Number(dateOnly[2]), Number(dateOnly[3]));
  if (ISO_8601.test(trimmed)) {
    const parsed = Date.parse(trimmed);
    return Number.isFinite(parsed) ? parsed : undefined;
  }
  const minute = DATE_MINUTE.exec(trimmed);
  if (minute) {
    const [, y, mo, d, h, mi] = minute.map(Number) as number[];
    return localDate(y!, mo!, d!, h!, mi!);
  }
  const twelve = DATE_TWELVE.exec(trimmed);
  if (twelve) {
    const hour = twelveToHour(Number(twelve[4]), twelve[6]!);
    return hour === undefined ? undefined : localDate(Number(twelve[1]), Number(twelve[2]), Number(twelve[3]), hour, Number(twelve[5]));
  }
  const display = DISPLAY_FORM.exec(trimmed);
  if (display) {
    const hour = Number(display[7]);
    return localDate(Number(display[1]), Number(display[2]), Number(display[3]), hour, Number(display[8]));
  }
  return undefined;
}

/** The machine's local calendar date of an instant, as YYYY-MM-DD. */
export function localCalendarDate(milliseconds: number): string {
  const date = new Date(milliseconds);
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}
