import { describe, expect, it } from 'vitest';
import { COLLECTION_RING_LENGTH, collectionRingDashArray, incomeFigures } from './incomeFigures';
import type { CurrencySummary } from './incomeSummary';

const usd: CurrencySummary = {
  currency: 'USD',
  reservations: 3,
  booked: 1000,
  collected: 700,
  refunded: 50,
  outstanding: 350,
  driverCosts: 300,
  projectedMargin: 650,
  netCollected: 650,
  collectionRate: 65,
  days: [],
  rows: [],
};

describe('income figures', () => {
  it('show the summary with its notes, and zeros before anything is loaded', () => {
    expect(incomeFigures(usd).map(({ key, value, note }) => [key, value, note])).toEqual([
      ['booked', 1000, '3 active reservations'],
      ['net', 650, '65.0% of booked revenue'],
      ['outstanding', 350, 'Remaining reservation balance'],
      ['refunded', 50, 'Returned payment amount'],
      ['driver', 300, 'Scheduled driver compensation'],
      ['margin', 650, 'Booked less refunds and driver costs'],
    ]);
    expect(incomeFigures(undefined).map((figure) => figure.value)).toEqual([0, 0, 0, 0, 0, 0]);
    expect(incomeFigures(undefined)[0]?.note).toBe('0 active reservations');
  });

  it.each([
    [50, COLLECTION_RING_LENGTH / 2],
    [0, 0],
    [-20, 0],
    [140, COLLECTION_RING_LENGTH],
  ])('fill the ring for a collection rate of %s', (rate, filled) => {
    expect(collectionRingDashArray(rate)).toBe(`${filled} ${COLLECTION_RING_LENGTH}`);
  });
});
