/** How report values are parsed, shown per output and compared by filters and sorting. */
import {
  dateTimeDisplay,
  firstKnownZone,
  localCalendarDate,
  readDateText,
  strictDateMilliseconds,
  wallClockAt,
} from './reportTime';
import { isNothing, isObject, numberOf, NUMERIC_TEXT, timestampMilliseconds, type Members, type ReportContext } from './reportValues';

export type ParseRule = 'timezone-day' | 'iso-datetime' | 'unix-milliseconds' | 'calendar-date';
export type DisplayMode = 'table' | 'csv' | 'pdf' | 'inline';
export type FieldType = 'string' | 'number' | 'date' | 'boolean';
export type Normalized = string | number | boolean | undefined;

/** The reservation's own zone: its company profile's, else the report's, else the machine's. */
export function reservationTimeZone(reservation: Members, context: ReportContext): string {
  const profile = reservation.companyProfile;
  return firstKnownZone(isObject(profile) ? profile.timeZone : undefined, context.timezone);
}

function displayAt(milliseconds: number, zone: string): string {
  return dateTimeDisplay(wallClockAt(milliseconds, zone));
}

function parseOne(value: unknown, rule: ParseRule, zone: () => string): unknown {
  if (isNothing(value)) return value;
  switch (rule) {
    case 'timezone-day': {
      const seconds =
        typeof value === 'number' ? value : typeof value === 'string' && /^\d+(?:\.\d+)?$/.test(value.trim()) ? Number(value.trim()) : undefined;
      if (seconds === undefined || !Number.isFinite(seconds)) return value;
      return displayAt(Math.trunc(seconds) * 1000, zone());
    }
    case 'iso-datetime': {
      const millis = timestampMilliseconds(value) ?? (typeof value === 'string' ? readDateText(value) : undefined);
      return millis === undefined ? value : displayAt(millis, zone());
    }
    case 'unix-milliseconds': {
      let millis: number | undefined;
      if (typeof value === 'number' && Number.isFinite(value)) millis = Math.trunc(value);
      else if (typeof value === 'string' && /^\d/.test(value)) millis = Number(/^\d+/.exec(value)![0]);
      return millis === undefined ? value : displayAt(millis, zone());
    }
    case 'calendar-date': {
      let millis: number | undefined;
      const digits = typeof value === 'number' && Number.isInteger(value) ? String(value) : typeof value === 'string' ? value.trim() : '';
      if (/^\d+$/.test(digits)) millis = digits.length > 10 ? Number(digits) : Number(digits) * 1000;
      else if (typeof value === 'string') millis = readDateText(value);
      else millis = timestampMilliseconds(value);
      return millis === undefined || !Number.isFinite(millis) ? value : localCalendarDate(millis);
    }
  }
}

/** Applies a field's parse rule; lists item by item. */
export function applyParseRule(value: unknown, rule: ParseRule | undefined, reservation: Members, context: ReportContext): unknown {
  if (!rule || isNothing(value)) return value;
  let zone: string | undefined;
  const zoneOnce = () => (zone ??= reservationTimeZone(reservation, context));
  if (Array.isArray(value)) return value.map((item) => parseOne(item, rule, zoneOnce));
  return parseOne(value, rule, zoneOnce);
}

const LIST_LIMIT = 6;

/** The text of a value in a table cell, a CSV or PDF cell, or inside a list. */
export function formatReportValue(value: unknown, mode: DisplayMode): string {
  if (value === undefined || value === null) return '';
  if (Array.isArray(value)) {
    const items = value.map((item) => formatReportValue(item, 'inline')).filter((text) => text !== '');
    if (items.length === 0) return '';
    if (mode === 'csv' || items.length <= LIST_LIMIT) return items.join(' | ');
    return `${items.slice(0, LIST_LIMIT).join(' | ')} (+${items.length - LIST_LIMIT} more)`;
  }
  const millis = timestampMilliseconds(value);
  if (millis !== undefined) return new Date(millis).toISOString();
  if (value === true) return 'Yes';
  if (value === false) return 'No';
  if (typeof value === 'number') return Number.isInteger(value) ? String(value) : value.toFixed(2);
  if (typeof value === 'object') return JSON.stringify(value) ?? '';
  return String(value);
}

export function isDateLikeText(text: string): boolean {
  const trimmed = text.trim();
  return /^\d{4}-\d{2}-\d{2}/.test(trimmed) && strictDateMilliseconds(trimmed) !== undefined;
}

export function isNumericText(text: string): boolean {
  return NUMERIC_TEXT.test(text.trim());
}

/** The value filters and sorting compare; filters pass the field's type, sorting none. */
export function normalizeForComparison(value: unknown, type?: FieldType): Normalized {
  if (isNothing(value)) return undefined;
  if (Array.isArray(value)) {
    const parts = value.map((item) => normalizeForComparison(item)).filter((item) => item !== undefined);
    return parts.map(String).join(' | ');
  }
  if (typeof value === 'boolean' || typeof value === 'number') return value;
  const millis = timestampMilliseconds(value);
  if (millis !== undefined) return millis;
  if (typeof value === 'object') return (JSON.stringify(value) ?? '').toLowerCase();
  const text = String(value);
  if (type === 'date' || isDateLikeText(text)) return strictDateMilliseconds(text) ?? text.toLowerCase();
  if (type === 'number' || isNumericText(text)) return numberOf(text) ?? text.toLowerCase();
  return text.toLowerCase();
}
