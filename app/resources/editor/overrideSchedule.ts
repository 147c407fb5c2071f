/**
 * The schedule of a price increase or decrease. Dates are picked as calendar dates in the time
 * zone of the override's company profile; the fare engine reads the window as the instants
 * `convertedStartDateTime` (00:00:00 on the start date) and `convertedEndDateTime` (23:59:59 on
 * the end date), in whole seconds, and the days as `repeatEvery` (0 = Sunday … 6 = Saturday).
 */
import { calendarDateText } from '../catalog/fieldValues';
import { dateText, isKnownTimeZone, wallClockAt } from '../../reports/reportTime';

const DATE_VALUE = /^(\d{4})-(\d{2})-(\d{2})$/;
const TIME_VALUE = /^(\d{2}):(\d{2})(?::(\d{2}))?$/;

/** The zone's wall clock at an instant, read as if it were UTC (milliseconds). */
function wallClockAsUtc(milliseconds: number, zone: string): number {
  const wall = wallClockAt(milliseconds, zone);
  return Date.UTC(wall.year, wall.month - 1, wall.day, wall.hour, wall.minute, wall.second);
}

/**
 * The instant (whole seconds) at which the zone's clock shows the date and time. Starting from
 * the same clock reading in UTC, each of three passes corrects the guess by how far the zone's
 * clock at the guess is from the wanted reading; three passes settle across a clock change.
 */
export function localTimeToInstant(date: string, time: string, zone: string): number | null {
  const day = DATE_VALUE.exec(date);
  const clock = TIME_VALUE.exec(time);
  if (!day || !clock || !isKnownTimeZone(zone)) return null;
  const wanted = Date.UTC(Number(day[1]), Number(day[2]) - 1, Number(day[3]), Number(clock[1]), Number(clock[2]), Number(clock[3] ?? 0));
  if (!Number.isFinite(wanted)) return null;
  let guess = wanted;
  for (let pass = 0; pass < 3; pass += 1) guess += wanted - wallClockAsUtc(guess, zone);
  return Math.floor(guess / 1000);
}

export interface ConvertedWindow {
  convertedStartDateTime: number | null;
  convertedEndDateTime: number | null;
}

/** The stored instants of the schedule window; null for a missing date or zone. */
export function convertedWindow(startDate: unknown, endDate: unknown, zone: string | null | undefined): ConvertedWindow {
  const convert = (date: unknown, time: string) =>
    typeof date === 'string' && DATE_VALUE.test(date) && zone ? localTimeToInstant(date, time, zone) : null;
  return {
    convertedStartDateTime: convert(startDate, '00:00:00'),
    convertedEndDateTime: convert(endDate, '23:59:59'),
  };
}

/**
 * The calendar date shown for a stored start or end date: a number of seconds is read in the
 * override's zone; without a zone (or for any other value) the general date rule applies.
 */
export function overrideDateText(value: unknown, zone: string | null | undefined): string {
  if (typeof value === 'number' && Number.isFinite(value) && zone && isKnownTimeZone(zone)) {
    return dateText(wallClockAt(value * 1000, zone));
  }
  return calendarDateText(value);
}

/** The distinct whole numbers 0 … 6 in a list or comma-separated text, ascending. */
export function weekdayList(value: unknown): number[] {
  const items: unknown[] = Array.isArray(value) ? value : typeof value === 'string' ? value.split(',') : [];
  const days = new Set<number>();
  for (const item of items) {
    const text = typeof item === 'string' ? item.trim() : item;
    if (text === '' || text === null || text === undefined || typeof text === 'boolean') continue;
    const day = Number(text);
    if (Number.isInteger(day) && day >= 0 && day <= 6) days.add(day);
  }
  return [...days].sort((a, b) => a - b);
}

function firstProfile(value: unknown): unknown {
  return Array.isArray(value) ? value[0] : value;
}

function zoneOf(profile: unknown): string | null {
  if (profile === null || typeof profile !== 'object') return null;
  const zone = (profile as Record<string, unknown>)['timeZone'];
  return typeof zone === 'string' && zone.trim() !== '' ? zone.trim() : null;
}

/** The zone of a record's first stored company profile (`companyProfiles`, else `companyProfile`). */
export function storedProfileZone(record: Record<string, unknown> | null | undefined): string | null {
  if (!record) return null;
  const profiles = record['companyProfiles'];
  const first = Array.isArray(profiles) && profiles.length > 0 ? profiles[0] : record['companyProfile'];
  return zoneOf(first);
}

/**
 * The override's zone while editing: the first chosen company profile's, looked up among the
 * loaded profiles; else the loaded record's first stored profile's; else none.
 */
export function overrideTimeZone(
  chosenProfiles: unknown,
  profileOptions: readonly Record<string, unknown>[],
  record: Record<string, unknown> | null | undefined,
): string | null {
  const chosen = firstProfile(chosenProfiles);
  const chosenId = chosen !== null && typeof chosen === 'object' ? (chosen as Record<string, unknown>)['id'] : chosen;
  if (chosenId !== undefined && chosenId !== null && chosenId !== '') {
    const option = profileOptions.find((profile) => String(profile['id'] ?? '') === String(chosenId));
    const zone = zoneOf(option);
    if (zone) return zone;
  }
  return storedProfileZone(record);
}

/** The zone used when saving: that of the first company profile object of the built form. */
export function savedProfileZone(profiles: unknown): string | null {
  return zoneOf(firstProfile(profiles));
}

export const WEEKDAY_NAMES = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'] as const;

/** The trigger text of the weekday multi-select. */
export function weekdaySummary(value: unknown): string {
  const days = weekdayList(value);
  return days.length === 0 ? 'Every day' : days.map((day) => WEEKDAY_NAMES[day]).join(', ');
}

/** Choosing a day toggles it; the result stays ascending. */
export function toggleWeekday(value: unknown, day: number): number[] {
  const days = weekdayList(value);
  return days.includes(day) ? days.filter((item) => item !== day) : weekdayList([...days, day]);
}
