/**
 * Fields found in loaded reservations, humanized labels, type inference and the display
 * groups of the field browser.
 */
import { fieldValue, REPORT_FIELD_LOOKUP, type ReportField } from './reportFields';
import { isDateLikeText, isNumericText, type FieldType } from './reportFormat';
import { isObject, timestampMilliseconds, type ReportContext, type ReportReservation } from './reportValues';

export interface DiscoveredField extends Omit<ReportField, 'value'> {
  sample?: unknown;
}

function humanizeSegment(segment: string): string {
  const spaced = segment
    .replace(/\[\]/g, ' any item')
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .replace(/[_-]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

/** The catalog's label, else each segment humanized and joined by " / ". */
export function humanizedLabel(path: string): string {
  const field = REPORT_FIELD_LOOKUP.get(path);
  if (field) return field.label;
  return path.split('.').map(humanizeSegment).join(' / ');
}

export function inferFieldType(value: unknown): FieldType {
  if (typeof value === 'boolean') return 'boolean';
  if (typeof value === 'number') return 'number';
  if (typeof value === 'string') {
    if (isNumericText(value)) return 'number';
    if (isDateLikeText(value)) return 'date';
  }
  return 'string';
}

function isEmptySample(value: unknown): boolean {
  if (value === undefined || value === null || value === '') return true;
  if (Array.isArray(value)) return value.every(isEmptySample);
  return false;
}

function sampleOf(value: unknown): unknown {
  const millis = timestampMilliseconds(value);
  return millis === undefined ? value : new Date(millis).toISOString();
}

function catalogAttributes(field: ReportField): DiscoveredField {
  const { value: _rule, ...attributes } = field;
  return { ...attributes };
}

function isLeaf(value: unknown): boolean {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return value === null || typeof value !== 'object';
  if (timestampMilliseconds(value) !== undefined) return true;
  // SDK instances (document references, geo points, byte blobs) are values, not trees to walk.
  const prototype = Object.getPrototypeOf(value) as unknown;
  return prototype !== Object.prototype && prototype !== null;
}

interface Walker {
  fields: Map<string, DiscoveredField>;
}

function record(walker: Walker, path: string, value: unknown, listItem: boolean, hasSample: boolean): void {
  const existing = walker.fields.get(path);
  const catalogued = REPORT_FIELD_LOOKUP.get(path);
  const sample = hasSample ? sampleOf(value) : undefined;
  if (!existing) {
    if (catalogued) {
      const field = catalogAttributes(catalogued);
      field.sample = sample;
      if (listItem) field.collection = true;
      walker.fields.set(path, field);
      return;
    }
    walker.fields.set(path, {
      path,
      label: humanizedLabel(path),
      type: inferFieldType(sample),
      collection: listItem,
      derived: false,
      fillable: false,
      sample,
    });
    return;
  }
  if (hasSample && isEmptySample(existing.sample) && !isEmptySample(sample)) {
    existing.sample = sample;
    if (!catalogued) existing.type = inferFieldType(sample);
  }
  if (listItem) {
    existing.collection = true;
    if (catalogued) {
      existing.label = catalogued.label;
      existing.derived = catalogued.derived;
      existing.fillable = catalogued.fillable;
      if (catalogued.parseWith) existing.parseWith = catalogued.parseWith;
      existing.type = catalogued.type;
    }
  }
}

function walkValue(walker: Walker, path: string, value: unknown, depth: number): void {
  if (depth > 14) return;
  if (Array.isArray(value)) {
    const itemPath = `${path}[]`;
    if (value.length === 0) record(walker, itemPath, undefined, true, false);
    for (const item of value) {
      if (item === undefined) continue;
      if (Array.isArray(item)) walkValue(walker, itemPath, item, depth + 1);
      else if (isLeaf(item)) record(walker, itemPath, item, true, true);
      else walkMembers(walker, itemPath, item as Record<string, unknown>, depth + 1);
    }
    return;
  }
  if (isLeaf(value)) {
    record(walker, path, value, false, true);
    return;
  }
  walkMembers(walker, path, value as Record<string, unknown>, depth + 1);
}

function walkMembers(walker: Walker, prefix: string, object: Record<string, unknown>, depth: number): void {
  for (const key of Object.keys(object)) {
    const member = object[key];
    if (member === undefined) continue;
    walkValue(walker, prefix ? `${prefix}.${key}` : key, member, depth);
  }
}

/** Catalog fields with samples, then every path found in the loaded documents, sorted for the browser. */
export function discoverFields(reservations: readonly ReportReservation[], context: ReportContext): DiscoveredField[] {
  const walker: Walker = { fields: new Map() };
  for (const field of REPORT_FIELD_LOOKUP.values()) {
    const entry = catalogAttributes(field);
    for (const reservation of reservations) {
      const value = fieldValue(reservation, field.path, context);
      if (!isEmptySample(value)) {
        entry.sample = value;
        break;
      }
    }
    walker.fields.set(field.path, entry);
  }
  for (const reservation of reservations) if (isObject(reservation)) walkMembers(walker, '', reservation, 0);
  return [...walker.fields.values()].sort(
    (a, b) =>
      Number(b.derived) - Number(a.derived) || Number(b.fillable) - Number(a.fillable) || a.label.localeCompare(b.label),
  );
}

// ---- Groups ----

export const GROUP_ORDER: ReadonlyArray<[group: string, label: string]> = [
  ['schedule', 'Schedule'],
  ['client', 'Client'],
  ['company', 'Company'],
  ['dispatchment', 'Dispatchment'],
  ['flight', 'Flight'],
  ['route', 'Route'],
  ['service', 'Service'],
  ['status', 'Status'],
  ['tlc', 'TLC trip records'],
  ['pricing', 'Pricing'],
  ['rates', 'Rates and taxes'],
  ['passengers', 'Passengers'],
  ['transactions', 'Transactions'],
  ['computed', 'Computed'],
  ['other', 'Other'],
];

const GROUP_LABELS = new Map(GROUP_ORDER);
const GROUP_RANK = new Map(GROUP_ORDER.map(([group], index) => [group, index]));

const startsWithAny = (path: string, prefixes: string[]) => prefixes.some((prefix) => path.startsWith(prefix));
const containsAny = (lower: string, words: string[]) => words.some((word) => lower.includes(word.toLowerCase()));

/** The field's own category, else the first matching path rule. */
export function fieldGroup(field: Pick<ReportField, 'path' | 'derived' | 'category'>): string {
  if (field.category) return field.category;
  const path = field.path;
  const lower = path.toLowerCase();
  if (startsWithAny(path, ['report.assigned', 'report.dispatch', 'reportAssignedOffer.'])) return 'dispatchment';
  if (path.startsWith('report.flight') || lower.includes('flight')) return 'flight';
  if (path.startsWith('client.')) return 'client';
  if (startsWithAny(path, ['companyProfile.', 'report.company'])) return 'company';
  if (startsWithAny(path, ['jobType.', 'vehicleType.'])) return 'service';
  if (startsWithAny(path, ['pu.', 'do.']) || containsAny(lower, ['pickup', 'dropoff'])) return 'route';
  if (containsAny(lower, ['reservationStatus', 'driverStatus', 'tripStatus', 'paymentStatus'])) return 'status';
  if (containsAny(lower, ['price', 'amount', 'miles', 'rate'])) return 'pricing';
  if (startsWithAny(path, ['passenger.', 'passengers']) || lower.includes('luggage')) return 'passengers';
  if (path.startsWith('transactions')) return 'transactions';
  if (['id', 'readableId', 'date', 'day', 'time'].includes(path) || path.startsWith('report.scheduled')) return 'schedule';
  if (field.derived) return 'computed';
  return 'other';
}

export function groupLabel(group: string): string {
  return GROUP_LABELS.get(group) ?? humanizedLabel(group);
}

/** Group order for the browser; groups not listed come last. */
export function groupRank(group: string): number {
  return GROUP_RANK.get(group) ?? GROUP_ORDER.length;
}

export interface FieldGroup<T> {
  group: string;
  label: string;
  fields: T[];
}

/** Fields grouped in group order, each group's fields sorted by label. */
export function groupFields<T extends Pick<ReportField, 'path' | 'derived' | 'category' | 'label'>>(fields: readonly T[]): FieldGroup<T>[] {
  const groups = new Map<string, T[]>();
  for (const field of fields) {
    const group = fieldGroup(field);
    const list = groups.get(group) ?? [];
    list.push(field);
    groups.set(group, list);
  }
  return [...groups.entries()]
    .sort(([a], [b]) => groupRank(a) - groupRank(b) || a.localeCompare(b))
    .map(([group, list]) => ({ group, label: groupLabel(group), fields: [...list].sort((a, b) => a.label.localeCompare(b.label)) }));
}

