import { describe, expect, it } from 'vitest';
import { formatMoney, formatMoneyCompact, formatMoneyWhole } from './incomeMoney';

describe('income money texts', () => {
  it.each<[number, string, string, string, string]>([
    [1234.5, 'USD', '$1,234.50', '$1.2K', '$1,235'],
    [0, 'EUR', '€0.00', '€0', '€0'],
    [1234.5, 'not a code', 'not a code 1234.50', '1235', 'not a code 1234.50'],
  ])('%j %s', (amount, currency, full, compact, whole) => {
    expect(formatMoney(amount, currency)).toBe(full);
    expect(formatMoneyCompact(amount, currency)).toBe(compact);
    expect(formatMoneyWhole(amount, currency)).toBe(whole);
  });
});
