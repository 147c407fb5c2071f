/** Ordering and numbering of resource records, and the names given to new documents and files. */
import { readPath } from '../catalog/dottedPath';
import { recordLabel } from '../catalog/recordLabel';
import type { ResourceDefinition } from '../catalog/resourceTypes';

function numericOrder(record: Record<string, unknown>, orderBy: string): number | null {
  const value = readPath(record, orderBy);
  if (value === undefined || value === null || value === '') return null;
  const parsed = Number(value);
  return Number.isFinite(parsed) ? parsed : null;
}

/**
 * Local order of kinds read without server ordering: numeric orders ascending, records
 * with a number before those without, then by label.
 */
export function sortRecordsLocally<T extends Record<string, unknown>>(definition: ResourceDefinition, records: readonly T[]): T[] {
  const orderBy = definition.orderBy;
  if (!orderBy) return [...records];
  const collator = new Intl.Collator();
  return [...records].sort((a, b) => {
    const left = numericOrder(a, orderBy);
    const right = numericOrder(b, orderBy);
    if (left !== null && right !== null && left !== right) return left - right;
    if (left !== null && right === null) return -1;
    if (left === null && right !== null) return 1;
    return collator.compare(recordLabel(a, definition.labelFields), recordLabel(b, definition.labelFields));
  });
}

/** Whether a new record must be numbered: ordered by `order` and without a finite `order`. */
export function needsNumbering(definition: ResourceDefinition, record: Record<string, unknown>): boolean {
  if (definition.orderBy !== 'order') return false;
  const order = record['order'];
  return typeof order !== 'number' || !Number.isFinite(order);
}

/** One more than the largest finite `order` among the records; 1 when there is none. */
export function nextOrderValue(records: readonly Record<string, unknown>[]): number {
  let largest = 0;
  for (const record of records) {
    const order = record['order'];
    if (typeof order === 'number' && Number.isFinite(order) && order > largest) largest = order;
  }
  return largest + 1;
}

/** Manual ordering needs `orderBy` "order" and a field keyed `order`. */
export function supportsManualOrder(definition: ResourceDefinition): boolean {
  return definition.orderBy === 'order' && definition.fields.some((descriptor) => descriptor.key === 'order');
}

/** The enabled switch needs a boolean field keyed `enabled`. */
export function supportsEnabledFlag(definition: ResourceDefinition): boolean {
  return definition.fields.some((descriptor) => descriptor.key === 'enabled' && descriptor.type === 'boolean');
}

/** The `order` updates of a manual order, in batches small enough for one Firestore commit. */
export function manualOrderBatches<T extends { id?: string }>(
  orderedRecords: readonly T[],
  batchSize = 450,
): { id: string; order: number }[][] {
  const updates = orderedRecords.map((record, position) => ({ id: String(record.id ?? ''), order: position + 1 }));
  return chunked(updates, batchSize);
}

/** Consecutive slices of at most `size` items, for writes that must fit one Firestore batch. */
export function chunked<T>(items: readonly T[], size: number): T[][] {
  const chunks: T[][] = [];
  for (let start = 0; start < items.length; start += size) chunks.push(items.slice(start, start + size));
  return chunks;
}

/** Runs of characters outside the safe set become one "-". */
export function sanitiseStorageName(name: string): string {
  return name.replace(/[^A-Za-z0-9._-]+/g, '-');
}

/**
 * The document id of a new vehicle: the chosen id cleaned, or a generated one. The clock
 * and the random source are passed in so callers stay testable.
 */
export function fleetDocumentId(chosen: unknown, nowMilliseconds: number, random: () => number = Math.random): string {
  const cleaned = (typeof chosen === 'string' ? chosen.trim() : '').replace(/[^A-Za-z0-9_-]+/g, '-');
  if (cleaned !== '') return cleaned;
  let suffix = '';
  while (suffix.length < 7) suffix += Math.floor(random() * 36).toString(36);
  return `vehicle-${nowMilliseconds}-${suffix}`;
}
