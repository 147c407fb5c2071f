/**
 * Option sources of reference fields: which collection to query, how, and how its records
 * become choices. The repository runs the query; everything else is decided here.
 */
import { readPath } from '../catalog/dottedPath';
import { recordLabel } from '../catalog/recordLabel';
import type { FieldDescriptor, OptionFilter, OptionSource } from '../catalog/resourceTypes';

export const DEFAULT_OPTION_LABEL_FIELDS: readonly string[] = ['name', 'type'];
export const DEFAULT_OPTION_VALUE_FIELD = 'id';

/** What the repository needs to open the live query of a field's choices. */
export interface OptionQuery {
  scope: OptionSource['scope'];
  collection: string;
  /** Server-side ascending order, when any. */
  orderBy?: string;
}

export function optionSourceOf(descriptor: FieldDescriptor): OptionSource {
  if (!descriptor.optionSource) {
    throw new Error(`No option source is configured for ${descriptor.label}.`);
  }
  return descriptor.optionSource;
}

/** Company profiles are never ordered on the server (many lack the member and would vanish). */
export function optionQuery(source: OptionSource): OptionQuery {
  const query: OptionQuery = { scope: source.scope, collection: source.collection };
  if (source.orderBy && source.collection !== 'company-profiles') query.orderBy = source.orderBy;
  return query;
}

/** The Firestore path of the source collection for a tenant. */
export function optionCollectionPath(source: OptionSource, companyUid: string): string {
  return source.scope === 'tenant' ? `users/${companyUid}/${source.collection}` : source.collection;
}

function filterPasses(record: Record<string, unknown>, filter: OptionFilter): boolean {
  const value = readPath(record, filter.field);
  if (typeof filter.equals === 'string') {
    const text = value === undefined || value === null ? '' : String(value);
    return text.toLowerCase() === filter.equals.toLowerCase();
  }
  return value === filter.equals;
}

/** Keeps the records that pass every filter of the source. */
export function filterOptionRecords<T extends Record<string, unknown>>(source: OptionSource, records: readonly T[]): T[] {
  const filters = source.filters ?? [];
  return records.filter((record) => filters.every((filter) => filterPasses(record, filter)));
}

export function optionValue(source: OptionSource, record: Record<string, unknown>): string {
  const value = readPath(record, source.valueField ?? DEFAULT_OPTION_VALUE_FIELD);
  return value === undefined || value === null ? '' : String(value);
}

export function optionLabel(source: OptionSource, record: Record<string, unknown>): string {
  return recordLabel(record, source.labelFields ?? DEFAULT_OPTION_LABEL_FIELDS);
}
