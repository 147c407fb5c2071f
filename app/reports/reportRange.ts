/** The studio's day range: date presets in the report time zone and the range's Unix seconds. */
import { dateText, firstKnownZone, instantOfWallClock, wallClockAt } from './reportTime';
import { isObject } from './reportValues';

export type DatePreset = 'today' | 'yesterday' | 'last7' | 'last30' | 'thisMonth' | 'next7' | 'custom';

export const DATE_PRESETS: ReadonlyArray<{ value: DatePreset; label: string }> = [
  { value: 'today', label: 'Today' },
  { value: 'yesterday', label: 'Yesterday' },
  { value: 'last7', label: 'Last 7 days' },
  { value: 'last30', label: 'Last 30 days' },
  { value: 'thisMonth', label: 'This month' },
  { value: 'next7', label: 'Next 7 days' },
  { value: 'custom', label: 'Custom range' },
];

export interface DayRange {
  from: string;
  to: string;
}

export function datePresetLabel(preset: string): string {
  return DATE_PRESETS.find((entry) => entry.value === preset)?.label ?? 'Custom range';
}

/** The first company profile's zone, else its `timezone`, else the machine's, else UTC. */
export function reportTimeZone(companyProfiles: readonly unknown[]): string {
  const first = companyProfiles[0];
  return isObject(first) ? firstKnownZone(first.timeZone, first.timezone) : firstKnownZone();
}

/** Today's calendar date in a zone. */
export function todayIn(zone: string, now: number = Date.now()): string {
  return dateText(wallClockAt(now, zone));
}

const DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

export function addDays(date: string, days: number): string {
  const match = DATE.exec(date);
  if (!match) return date;
  const moved = new Date(Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3]) + days));
  return moved.toISOString().slice(0, 10);
}

/** The range a date preset gives on a day; `custom` keeps the current range. */
export function presetRange(preset: DatePreset, today: string, current: DayRange): DayRange {
  switch (preset) {
    case 'today':
      return { from: today, to: today };
    case 'yesterday':
      return { from: addDays(today, -1), to: addDays(today, -1) };
    case 'last7':
      return { from: addDays(today, -6), to: today };
    case 'last30':
      return { from: addDays(today, -29), to: today };
    case 'thisMonth': {
      const [year, month] = today.split('-').map(Number) as [number, number];
      const last = new Date(Date.UTC(year, month, 0)).toISOString().slice(0, 10);
      return { from: `${today.slice(0, 8)}01`, to: last };
    }
    case 'next7':
      return { from: today, to: addDays(today, 6) };
    default:
      return { ...current };
  }
}

export function isValidRange(range: DayRange): boolean {
  return DATE.test(range.from) && DATE.test(range.to) && range.from <= range.to;
}

function wallOf(date: string, hour: number, minute: number, second: number) {
  const match = DATE.exec(date)!;
  return { year: Number(match[1]), month: Number(match[2]), day: Number(match[3]), hour, minute, second };
}

/** Unix seconds of 00:00:00 on the first date and 23:59:59 on the last, on the zone's clock. */
export function rangeSeconds(range: DayRange, zone: string): { from: number; to: number } | null {
  if (!isValidRange(range)) return null;
  return {
    from: Math.floor(instantOfWallClock(wallOf(range.from, 0, 0, 0), zone) / 1000),
    to: Math.floor(instantOfWallClock(wallOf(range.to, 23, 59, 59), zone) / 1000),
  };
}

/** The calendar date in the zone of stored Unix milliseconds; missing or 0 keeps the fallback. */
export function dateOfMilliseconds(milliseconds: unknown, zone: string, fallback: string): string {
  if (typeof milliseconds !== 'number' || !Number.isFinite(milliseconds) || milliseconds === 0) return fallback;
  return dateText(wallClockAt(milliseconds, zone));
}

/** "20250304" for the file names. */
export function compactDate(date: string): string {
  return date.replace(/-/g, '');
}
