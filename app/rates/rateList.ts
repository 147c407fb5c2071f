// What the rate generator list shows of each vehicle type: search, names, capacity, the
// completeness ring and its texts, and the quote switch's optimistic change and rollback.
import { rateCompleteness, validateRates, type RateModel } from './rateModel';

export interface RateListRecord extends Record<string, unknown> {
  id: string;
  rates: RateModel;
}

export const rateListSuccessMs = 3500;

// Each record's searchable text, made once per record object: a live delivery replaces only the
// records that changed, so a keystroke no longer serialises every full rate model again.
const searchTexts = new WeakMap<object, string>();

function searchTextOf(record: object): string {
  let text = searchTexts.get(record);
  if (text === undefined) {
    text = JSON.stringify(record).toLowerCase();
    searchTexts.set(record, text);
  }
  return text;
}

/** Records whose whole content, as lower-cased JSON, holds the trimmed, lower-cased query. */
export function searchRateRecords<T extends RateListRecord>(records: readonly T[], queryText: string): T[] {
  const needle = queryText.trim().toLowerCase();
  if (!needle) return [...records];
  return records.filter((record) => searchTextOf(record).includes(needle));
}

export function vehicleTypeName(record: Record<string, unknown>, fallback = 'Untitled vehicle type'): string {
  for (const member of ['type', 'name']) {
    const value = record[member];
    if (typeof value === 'string' && value.trim()) return value;
  }
  return fallback;
}

const capacity = (value: unknown): string => (typeof value === 'number' && value !== 0 ? String(value) : '—');

export function capacityLine(record: Record<string, unknown>): string {
  return `${capacity(record.passengers)} passengers · ${capacity(record.luggage)} luggage`;
}

export function firstPicture(record: Record<string, unknown>): string {
  const pictures = record.pictures;
  if (!Array.isArray(pictures)) return '';
  const picture = pictures.find((entry) => typeof entry === 'string' && entry.trim() !== '');
  return typeof picture === 'string' ? picture : '';
}

export interface RateProgress {
  completeness: number;
  degrees: number;
  status: string;
  validation: string;
}

export function rateProgress(record: RateListRecord): RateProgress {
  const completeness = rateCompleteness(record);
  const { invalidCount } = validateRates(record);
  const status = record.rates.requestQuoteEnabled
    ? 'Quote mode ready'
    : completeness === 100
      ? 'Rates complete'
      : 'Rate setup in progress';
  const validation =
    invalidCount === 0 ? 'All fields validated' : `${invalidCount} invalid field${invalidCount === 1 ? '' : 's'}`;
  return { completeness, degrees: completeness * 3.6, status, validation };
}

/** The record with both quote flags set to `on`. */
export function withQuoteMode<T extends RateListRecord>(record: T, on: boolean): T {
  return { ...record, rates: { ...record.rates, requestQuoteEnabled: on, requestQuoteMode: on } };
}

/**
 * After a failed switch: the previous value comes back only while the row still shows the value
 * that failed (a later toggle by the operator wins).
 */
export function rollbackQuoteMode<T extends RateListRecord>(records: readonly T[], id: string, failedValue: boolean): T[] {
  return records.map((record) =>
    record.id === id && record.rates.requestQuoteEnabled === failedValue ? withQuoteMode(record, !failedValue) : record,
  );
}
