import { describe, expect, it } from 'vitest';
import { nextSelectedCurrency, rangeProblem, transactionCountText } from './incomeSelection';
import type { IncomeSummary } from './incomeSummary';

const summaryOf = (...codes: string[]) => ({ from: 0, to: 0, reservations: [], currencies: codes.map((currency) => ({ currency })) }) as unknown as IncomeSummary;

describe('income view decisions', () => {
  it.each<[string, string, string | null]>([
    ['', '2025-03-01', null],
    ['2025-03-02', '2025-03-01', 'The From date must be on or before the To date.'],
    ['2025-03-01', '2025-03-01', ''],
  ])('range %s … %s', (first, last, expected) => {
    expect(rangeProblem(first, last)).toBe(expected);
  });

  it.each<[string[], string, string | undefined, string]>([
    [['EUR', 'USD'], 'USD', 'EUR', 'USD'],
    [['EUR'], 'USD', 'EUR', 'EUR'],
    [[], 'GBP', undefined, 'USD'],
  ])('currencies %j keep or replace %s', (codes, current, primary, expected) => {
    expect(nextSelectedCurrency(summaryOf(...codes), current, primary)).toBe(expected);
  });

  it('counts transactions in words', () => {
    expect([0, 1, 2].map(transactionCountText)).toEqual(['0 transactions', '1 transaction', '2 transactions']);
  });
});
