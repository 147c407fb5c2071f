/** Money helpers shared by the rate table, the payment history and payment collection. */
import { finiteNumber } from '../reservations/reservationDerived';

/**
 * Rounds to whole cents. Multiplying by 100 first gives values such as 100.49999999 for 1.005,
 * so the product is cleaned to twelve significant digits before it is rounded.
 */
export function toCents(value: number): number {
  if (!Number.isFinite(value)) return 0;
  const scaled = Number((value * 100).toPrecision(12));
  return Math.round(scaled) / 100;
}

/** Whole cents as an integer, by the same rule. */
export function centsOf(value: number): number {
  return Math.round(toCents(value) * 100);
}

/** A finite number from a number or a numeric text; anything else gives null. */
export const numberOrNull = finiteNumber;

export function numberOrZero(value: unknown): number {
  return numberOrNull(value) ?? 0;
}

const twoDecimals = new Intl.NumberFormat('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

/** en-US with exactly two decimals and thousands separators. */
export function formatAmount(value: number): string {
  return twoDecimals.format(value === 0 ? 0 : value);
}

/** "1,234.50 USD". */
export function formatMoney(value: number, currency: string): string {
  return `${formatAmount(value)} ${currency}`;
}

export function member(value: unknown, name: string): unknown {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return undefined;
  return (value as Record<string, unknown>)[name];
}

export function firstText(...values: unknown[]): string {
  for (const value of values) {
    if (typeof value === 'string' && value.trim() !== '') return value.trim();
    if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  }
  return '';
}

/** Hyphens and underscores as spaces. */
export function spacedWords(text: string): string {
  return text.replace(/[-_]+/g, ' ').replace(/\s+/g, ' ').trim();
}

export function capitalizeWords(text: string): string {
  return spacedWords(text)
    .split(' ')
    .map((word) => (word ? word[0]!.toUpperCase() + word.slice(1) : word))
    .join(' ');
}
