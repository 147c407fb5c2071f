// Date ("YYYY-MM-DD") and time ("HH:mm", 24-hour) values as the shared fields exchange them.
// Calendar arithmetic runs on whole UTC days so that a day never shifts with the machine's zone.

export interface CalendarDay {
  year: number;
  /** 1 to 12 */
  month: number;
  day: number;
}

export interface ClockTime {
  hour: number;
  minute: number;
}

export type Period = 'AM' | 'PM';

export interface TwelveHourTime {
  /** 1 to 12 */
  hour: number;
  minute: number;
  period: Period;
}

const DATE_PATTERN = /^(\d{4})-(\d{2})-(\d{2})$/;
const TIME_PATTERN = /^(\d{2}):(\d{2})$/;
const MS_PER_DAY = 86_400_000;

function pad(value: number, width = 2): string {
  return String(value).padStart(width, '0');
}

export function parseDateValue(value: string | null | undefined): CalendarDay | null {
  const match = DATE_PATTERN.exec(value ?? '');
  if (!match) return null;
  const year = Number(match[1]);
  const month = Number(match[2]);
  const day = Number(match[3]);
  if (month < 1 || month > 12 || day < 1) return null;
  if (day > daysInMonth(year, month)) return null;
  return { year, month, day };
}

export function isDateValue(value: string | null | undefined): boolean {
  return parseDateValue(value) !== null;
}

export function formatDateValue(day: CalendarDay): string {
  return `${pad(day.year, 4)}-${pad(day.month)}-${pad(day.day)}`;
}

export function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** Whole days since 1970-01-01 (UTC), for comparisons and stepping. */
export function dayNumber(day: CalendarDay): number {
  return Math.round(Date.UTC(day.year, day.month - 1, day.day) / MS_PER_DAY);
}

export function dayFromNumber(days: number): CalendarDay {
  const date = new Date(days * MS_PER_DAY);
  return { year: date.getUTCFullYear(), month: date.getUTCMonth() + 1, day: date.getUTCDate() };
}

/** Negative when a is before b; both must be valid date values. */
export function compareDateValues(a: string, b: string): number {
  const first = parseDateValue(a);
  const second = parseDateValue(b);
  if (!first || !second) return Number.NaN;
  return dayNumber(first) - dayNumber(second);
}

export function parseTimeValue(value: string | null | undefined): ClockTime | null {
  const match = TIME_PATTERN.exec(value ?? '');
  if (!match) return null;
  const hour = Number(match[1]);
  const minute = Number(match[2]);
  if (hour > 23 || minute > 59) return null;
  return { hour, minute };
}

export function formatTimeValue(time: ClockTime): string {
  return `${pad(time.hour)}:${pad(time.minute)}`;
}

export function toTwelveHour(time: ClockTime): TwelveHourTime {
  return { hour: time.hour % 12 === 0 ? 12 : time.hour % 12, minute: time.minute, period: time.hour < 12 ? 'AM' : 'PM' };
}

/** The 24-hour value of a 12-hour choice, or null unless hour is 1-12 and minute 0-59 (whole). */
export function fromTwelveHour(hour: number, minute: number, period: Period): string | null {
  if (!Number.isInteger(hour) || hour < 1 || hour > 12) return null;
  if (!Number.isInteger(minute) || minute < 0 || minute > 59) return null;
  return formatTimeValue({ hour: (hour % 12) + (period === 'PM' ? 12 : 0), minute });
}

function utcDate(day: CalendarDay): Date {
  return new Date(Date.UTC(day.year, day.month - 1, day.day));
}

const shortDateFormat = new Intl.DateTimeFormat('en-US', {
  weekday: 'short', month: 'short', day: 'numeric', year: 'numeric', timeZone: 'UTC',
});
const headingFormat = new Intl.DateTimeFormat('en-US', { weekday: 'long', month: 'long', day: 'numeric', timeZone: 'UTC' });
const rangeDateFormat = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', year: 'numeric', timeZone: 'UTC' });

/** "Tue, May 14, 2024", or "" for an invalid value. */
export function formatDateWithWeekday(value: string): string {
  const day = parseDateValue(value);
  return day ? shortDateFormat.format(utcDate(day)) : '';
}

/** "Tuesday, May 14", or "" for an invalid value. */
export function formatDateHeading(value: string): string {
  const day = parseDateValue(value);
  return day ? headingFormat.format(utcDate(day)) : '';
}

/** "May 14, 2024", or "" for an invalid value. */
export function formatDateShort(value: string): string {
  const day = parseDateValue(value);
  return day ? rangeDateFormat.format(utcDate(day)) : '';
}

/** "3:05 PM", or "" for an invalid value. */
export function formatTime12(value: string): string {
  const time = parseTimeValue(value);
  if (!time) return '';
  const twelve = toTwelveHour(time);
  return `${twelve.hour}:${pad(twelve.minute)} ${twelve.period}`;
}

export const MONTH_NAMES = Array.from({ length: 12 }, (_, index) =>
  new Intl.DateTimeFormat('en-US', { month: 'long', timeZone: 'UTC' }).format(new Date(Date.UTC(2000, index, 1))),
);

export const WEEKDAY_INITIALS = ['S', 'M', 'T', 'W', 'T', 'F', 'S'];

export interface ShownMonth {
  year: number;
  /** 1 to 12 */
  month: number;
}

export function addMonths(shown: ShownMonth, delta: number): ShownMonth {
  const index = shown.year * 12 + (shown.month - 1) + delta;
  return { year: Math.floor(index / 12), month: (index % 12 + 12) % 12 + 1 };
}

/** The shown year and 20 years either side. */
export function yearChoices(year: number): number[] {
  return Array.from({ length: 41 }, (_, index) => year - 20 + index);
}

export interface CalendarCell {
  value: string;
  day: number;
  inShownMonth: boolean;
}

/** Six weeks starting on the Sunday on or before the 1st of the shown month. */
export function calendarCells(shown: ShownMonth): CalendarCell[] {
  const first = dayNumber({ year: shown.year, month: shown.month, day: 1 });
  const weekday = new Date(first * MS_PER_DAY).getUTCDay();
  const start = first - weekday;
  return Array.from({ length: 42 }, (_, index) => {
    const day = dayFromNumber(start + index);
    return { value: formatDateValue(day), day: day.day, inShownMonth: day.month === shown.month && day.year === shown.year };
  });
}

export interface ZonedNow {
  date: string;
  time: string;
}

/** The current calendar day and clock time in an IANA zone; the machine's clock for none or a bad name. */
export function nowInZone(timeZone: string | undefined, now: Date = new Date()): ZonedNow {
  const local = (): ZonedNow => ({
    date: formatDateValue({ year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate() }),
    time: formatTimeValue({ hour: now.getHours(), minute: now.getMinutes() }),
  });
  let format: Intl.DateTimeFormat;
  try {
    format = new Intl.DateTimeFormat('en-US', {
      timeZone: timeZone || undefined,
      hourCycle: 'h23',
      year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit',
    });
  } catch {
    return local();
  }
  const parts = Object.fromEntries(format.formatToParts(now).map((part) => [part.type, part.value]));
  const hour = Number(parts.hour) % 24;
  return {
    date: formatDateValue({ year: Number(parts.year), month: Number(parts.month), day: Number(parts.day) }),
    time: formatTimeValue({ hour, minute: Number(parts.minute) }),
  };
}

export function localToday(now: Date = new Date()): string {
  return formatDateValue({ year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate() });
}
