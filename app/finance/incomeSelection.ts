/** Decisions of the income view that do not need the screen. */
import { parseDateText } from './incomeDates';
import type { IncomeSummary } from './incomeSummary';

export const DEFAULT_INCOME_CURRENCY = 'USD';
export const rangeOrderError = 'The From date must be on or before the To date.';

/** Why a range cannot load: "" when it can, null when nothing should happen at all. */
export function rangeProblem(first: string, last: string): string | null {
  if (!first || !last) return null;
  if (first > last) return rangeOrderError;
  if (!parseDateText(first) || !parseDateText(last)) return null;
  return '';
}

/** The selected currency stays when the new summary has it; else the primary one, else USD. */
export function nextSelectedCurrency(summary: IncomeSummary, current: string, primaryCode: string | undefined): string {
  if (summary.currencies.some((candidate) => candidate.currency === current)) return current;
  return primaryCode || DEFAULT_INCOME_CURRENCY;
}

/** The currencies offered in the filter: the summary's, or only USD when there are none. */
export function currencyChoices(summary: IncomeSummary | null): string[] {
  const codes = summary?.currencies.map((candidate) => candidate.currency) ?? [];
  return codes.length ? codes : [DEFAULT_INCOME_CURRENCY];
}

/** US-English medium date of "YYYY-MM-DD", or "—". */
export function mediumDate(dateText: string): string {
  const date = parseDateText(dateText);
  return date ? date.toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' }) : '—';
}

/** US-English medium date with short time of Unix seconds. */
export function pickupText(seconds: number): string {
  if (!seconds) return '—';
  return new Date(seconds * 1000).toLocaleString('en-US', { dateStyle: 'medium', timeStyle: 'short' });
}

export function percentText(rate: number, decimals: number): string {
  return (Number.isFinite(rate) ? rate : 0).toFixed(decimals);
}

export function transactionCountText(count: number): string {
  return `${count} ${count === 1 ? 'transaction' : 'transactions'}`;
}
