/**
 * Decisions of the resource list: search, paging, the chips and switches of a row, and the
 * record lists that optimistic changes and drag-and-drop ordering produce.
 */
import { readPath } from '../catalog/dottedPath';
import { referenceText } from '../catalog/fieldValues';
import { optionLabel, optionValue } from '../pickers/optionSources';
import { supportsManualOrder } from './resourceOrdering';
import type { FieldDescriptor, ResourceDefinition } from '../catalog/resourceTypes';

export type ListRecord = Record<string, unknown> & { id: string };

/** Option records per field key; a key is absent until that field's options have arrived. */
export type OptionRecordsByField = Readonly<Record<string, readonly Record<string, unknown>[]>>;

export const searchDebounceMs = 450;

const adjustmentKinds = new Set(['overrides', 'taxes', 'bonuses']);

export function isAdjustmentKind(definition: ResourceDefinition): boolean {
  return adjustmentKinds.has(definition.key);
}

export function isSortable(definition: ResourceDefinition): boolean {
  return supportsManualOrder(definition);
}

export function listTexts(definition: ResourceDefinition) {
  const title = definition.title.toLowerCase();
  return {
    searchPlaceholder: `Search ${title}`,
    emptyHeading: `No ${title} yet`,
    emptyText: `Create the first ${definition.singular} for this company.`,
    createLabel: `Create ${definition.singular}`,
    newLabel: `New ${definition.singular}`,
    enabledSyncLabel: `${definition.singular} status`,
    enabledFailureMessage: `Unable to update this ${definition.singular}.`,
    orderSyncLabel: `${definition.title} order`,
    orderFailureMessage: 'Unable to save the new order.',
  };
}

// Records are immutable once delivered (a change brings a new object), so their search text
// is computed once per record rather than once per keystroke.
const searchTexts = new WeakMap<object, string>();

function searchTextOf(record: ListRecord): string {
  let text = searchTexts.get(record);
  if (text === undefined) {
    text = JSON.stringify(record).toLowerCase();
    searchTexts.set(record, text);
  }
  return text;
}

/** The whole record is searched, so a member that is not displayed still finds it. */
export function filterRecords<T extends ListRecord>(records: readonly T[], search: string): readonly T[] {
  const needle = search.trim().toLowerCase();
  if (needle === '') return records;
  return records.filter((record) => searchTextOf(record).includes(needle));
}

export function pageRows<T>(records: readonly T[], page: number, pageSize: number): T[] {
  const start = (page - 1) * pageSize;
  return records.slice(start, start + pageSize);
}

export type AdjustmentMethod = 'percentage' | 'fixed';

const percentageWords = new Set(['percentage', 'percent', '%']);
const fixedWords = new Set(['fixed', 'flat', 'amount']);

export function adjustmentMethod(record: Record<string, unknown>): AdjustmentMethod | null {
  const raw = record['type'] ?? record['method'];
  const word = raw === undefined || raw === null ? '' : String(raw).trim().toLowerCase();
  if (percentageWords.has(word)) return 'percentage';
  if (fixedWords.has(word)) return 'fixed';
  return null;
}

const truthyFlags = new Set<unknown>([true, 1, 'true', '1']);
const falsyFlags = new Set<unknown>([false, 0, 'false', '0']);

export function isGeofenced(record: Record<string, unknown>): boolean {
  const flag = record['geofenced'] ?? record['useGeofence'];
  if (falsyFlags.has(flag)) return false;
  if (truthyFlags.has(flag)) return true;
  if (flag !== undefined && flag !== null) return false;
  const fence = record['fence'] ?? record['geofenceId'] ?? record['fenceId'] ?? record['geofence'];
  return referenceText(fence) !== '';
}

export function isEnabled(record: Record<string, unknown>): boolean {
  return truthyFlags.has(record['enabled']);
}

export function enabledSwitchName(enabled: boolean, label: string): string {
  return `${enabled ? 'Disable' : 'Enable'} ${label}`;
}

function isReferenceField(descriptor: FieldDescriptor | undefined): descriptor is FieldDescriptor {
  return Boolean(descriptor && (descriptor.type === 'reference' || descriptor.type === 'multi-reference'));
}

/** The subtitle fields whose chips show the labels of referenced records. */
export function chipReferenceFields(definition: ResourceDefinition): FieldDescriptor[] {
  return definition.subtitleFields
    .map((key) => definition.fields.find((descriptor) => descriptor.key === key))
    .filter((descriptor): descriptor is FieldDescriptor => isReferenceField(descriptor) && Boolean(descriptor.optionSource));
}

function objectName(value: Record<string, unknown>, members: readonly string[]): string {
  for (const member of members) {
    const candidate = value[member];
    if (candidate !== undefined && candidate !== null && candidate !== '') return String(candidate);
  }
  return '';
}

export function referenceLabels(
  value: unknown,
  descriptor: FieldDescriptor,
  options: readonly Record<string, unknown>[] | undefined,
): string {
  const items = value === undefined || value === null || value === '' ? [] : Array.isArray(value) ? value : [value];
  const label = descriptor.label.toLowerCase();
  const source = descriptor.optionSource;
  return items
    .map((item: unknown) => {
      const identity = referenceText(item);
      const match = source && options?.find((option) => optionValue(source, option) === identity);
      if (match && source) return optionLabel(source, match);
      if (item !== null && typeof item === 'object') {
        const named = objectName(item as Record<string, unknown>, ['name', 'type', 'label']);
        if (named) return named;
      }
      return options ? `Unknown ${label}` : `Loading ${label}…`;
    })
    .join(', ');
}

function chipText(value: unknown): string {
  if (value === undefined || value === null) return '';
  if (Array.isArray(value)) return value.map((entry: unknown) => chipText(entry)).filter(Boolean).join(', ');
  if (typeof value === 'object') return objectName(value as Record<string, unknown>, ['name', 'type']);
  return String(value);
}

export function recordChips(definition: ResourceDefinition, record: Record<string, unknown>, options: OptionRecordsByField): string[] {
  const skipMethod = isAdjustmentKind(definition) && adjustmentMethod(record) !== null;
  const chips: string[] = [];
  for (const path of definition.subtitleFields) {
    if (skipMethod && (path === 'type' || path === 'method')) continue;
    const value = readPath(record, path);
    const descriptor = definition.fields.find((candidate) => candidate.key === path);
    const text = isReferenceField(descriptor) ? referenceLabels(value, descriptor, options[path]) : chipText(value);
    if (text !== '' && !chips.includes(text)) chips.push(text);
  }
  return chips;
}

/** The records with one record's `enabled` replaced (a new object, so only its row redraws). */
export function withEnabled<T extends ListRecord>(records: readonly T[], recordId: string, enabled: unknown): T[] {
  return records.map((record) => (record.id === recordId ? { ...record, enabled } : record));
}

/**
 * The rollback of a failed switch: the previous value, but only while the row still shows
 * the value that failed; null when the screen moved on and must be left alone.
 */
export function rollbackEnabled<T extends ListRecord>(
  records: readonly T[],
  recordId: string,
  failedValue: boolean,
  previousValue: unknown,
): T[] | null {
  const current = records.find((record) => record.id === recordId);
  if (!current || isEnabled(current) !== failedValue) return null;
  return withEnabled(records, recordId, previousValue);
}

/** Records renumbered 1 … n in list order; records whose order is already right keep their identity. */
export function numbered<T extends ListRecord>(records: readonly T[]): T[] {
  return records.map((record, position) => (record['order'] === position + 1 ? record : { ...record, order: position + 1 }));
}

/** The dragged record taken out of the full list and put at the target's position, renumbered. */
export function moveRecord<T extends ListRecord>(records: readonly T[], draggedId: string, targetId: string): T[] {
  const from = records.findIndex((record) => record.id === draggedId);
  const to = records.findIndex((record) => record.id === targetId);
  if (from < 0 || to < 0 || from === to) return numbered(records);
  const moved = [...records];
  const [dragged] = moved.splice(from, 1);
  moved.splice(to, 0, dragged!);
  return numbered(moved);
}

export function sameOrder(left: readonly { id: string }[], right: readonly { id: string }[]): boolean {
  return left.length === right.length && left.every((record, index) => record.id === right[index]?.id);
}
