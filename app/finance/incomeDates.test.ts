import { describe, expect, it } from 'vitest';
import { endOfDaySeconds, parseDateText, periodDates, startOfDaySeconds, type IncomePeriod } from './incomeDates';

describe('income periods', () => {
  const today = new Date(2025, 4, 20, 15, 0);
  it.each<[IncomePeriod, { from: string; to: string } | null]>([
    ['this-month', { from: '2025-05-01', to: '2025-05-31' }],
    ['last-month', { from: '2025-04-01', to: '2025-04-30' }],
    ['this-quarter', { from: '2025-04-01', to: '2025-06-30' }],
    ['this-year', { from: '2025-01-01', to: '2025-12-31' }],
    ['last-30', { from: '2025-04-21', to: '2025-05-20' }],
    ['custom', null],
  ])('%s', (period, expected) => {
    expect(periodDates(period, today)).toEqual(expected);
  });

  it('crosses the year in January', () => {
    expect(periodDates('last-month', new Date(2025, 0, 10))).toEqual({ from: '2024-12-01', to: '2024-12-31' });
    expect(periodDates('this-quarter', new Date(2024, 1, 29))).toEqual({ from: '2024-01-01', to: '2024-03-31' });
  });

  it('turns date texts into local day bounds and refuses others', () => {
    expect(startOfDaySeconds('2025-03-05')).toBe(new Date(2025, 2, 5).getTime() / 1000);
    expect(endOfDaySeconds('2025-03-05')).toBe(new Date(2025, 2, 5, 23, 59, 59).getTime() / 1000);
    expect(parseDateText('2025-02-30')).toBeNull();
    expect(startOfDaySeconds('05/03/2025')).toBeNull();
  });
});
