/**
 * Conversions between stored values and the editor's form values, per field kind. The
 * repository and the editor share them so that a value survives a load-save round trip.
 */
import { readPath } from './dottedPath';
import type { FieldDescriptor, FieldKind } from './resourceTypes';

function splitList(value: unknown): string[] {
  const text = value === undefined || value === null ? '' : String(value);
  return text
    .split(',')
    .map((item) => item.trim())
    .filter((item) => item !== '');
}

/** A finite number from a number or a numeric text; anything else gives null. */
export function toNumberOrNull(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string') {
    const trimmed = value.trim();
    if (trimmed === '') return null;
    const parsed = Number(trimmed);
    return Number.isFinite(parsed) ? parsed : null;
  }
  return null;
}

/** The value written on save for a form value of that kind. */
export function normaliseFieldValue(kind: FieldKind, value: unknown): unknown {
  switch (kind) {
    case 'number':
      return toNumberOrNull(value);
    case 'boolean':
      return value === true || value === 'true' || value === '1';
    case 'multi-reference':
    case 'array':
      return Array.isArray(value) ? value : splitList(value);
    default:
      return typeof value === 'string' ? value.trim() : value;
  }
}

function pad(value: number): string {
  return String(value).padStart(2, '0');
}

function instantOf(value: unknown): Date | null {
  if (typeof value === 'number') return new Date(value < 10_000_000_000 ? value * 1000 : value);
  if (typeof value === 'string') return new Date(value);
  if (value !== null && typeof value === 'object') {
    const candidate = value as { toDate?: unknown; seconds?: unknown };
    if (typeof candidate.toDate === 'function') return (candidate.toDate as () => Date).call(value);
    if (typeof candidate.seconds === 'number') return new Date(candidate.seconds * 1000);
  }
  return null;
}

/** A stored date as the calendar date text "YYYY-MM-DD" (in UTC); unreadable gives "". */
export function calendarDateText(value: unknown): string {
  if (value === undefined || value === null || value === '') return '';
  if (typeof value === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(value)) return value;
  const instant = instantOf(value);
  if (!instant || !Number.isFinite(instant.getTime())) return '';
  return `${instant.getUTCFullYear()}-${pad(instant.getUTCMonth() + 1)}-${pad(instant.getUTCDate())}`;
}

/** The identity of a referenced value: an object's `id`, else `uid`, `code`, `name`; otherwise the value as text. */
export function referenceText(value: unknown): string {
  if (value !== null && typeof value === 'object') {
    const record = value as Record<string, unknown>;
    const id = record['id'] ?? record['uid'] ?? record['code'] ?? record['name'];
    return id === undefined || id === null ? '' : String(id);
  }
  return value === undefined || value === null ? '' : String(value);
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** The form value of one field, read from a stored record (or the definition's defaults). */
export function formValueFromRecord(
  descriptor: FieldDescriptor,
  record: Record<string, unknown> | null | undefined,
  defaults: Record<string, unknown>,
): unknown {
  const value = readPath(record, descriptor.key, readPath(defaults, descriptor.key, ''));
  const kind = descriptor.type;
  if (value === undefined || value === null) return kind === 'boolean' ? false : '';
  if (kind === 'boolean') return value === true;
  if (kind === 'date') return calendarDateText(value);
  if (kind === 'multi-reference') {
    const items = Array.isArray(value) ? value : value === '' ? [] : [value];
    return items.map(referenceText).filter((item) => item !== '');
  }
  if (Array.isArray(value)) {
    if (kind === 'array' && value.some(isPlainObject)) {
      return value.map((item: unknown) => (isPlainObject(item) ? { ...item } : item));
    }
    return value
      .map(referenceText)
      .filter((item) => item !== '')
      .join(', ');
  }
  if (isPlainObject(value)) {
    const id = value['id'] ?? value['name'];
    return id === undefined || id === null || id === '' ? '' : id;
  }
  return value;
}
