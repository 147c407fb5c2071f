import { describe, expect, it } from 'vitest';
import type { ReservationRecord, StatusRecord, TransactionRecord } from '../reservations/reservationRecord';
import {
  filterByCompanyProfile,
  incomeClientId,
  incomeTransactionTotals,
  pickupDaySeconds,
  primaryCurrencySummary,
  summarizeIncome,
} from './incomeSummary';

const seconds = (year: number, month: number, day: number, hour = 12) =>
  Math.floor(new Date(year, month - 1, day, hour).getTime() / 1000);
const from = seconds(2025, 3, 1, 0);
const to = seconds(2025, 3, 3, 23) + 3599;

const statuses: StatusRecord[] = [
  { id: 'st-ok', name: 'Confirmed', type: 'reservation' },
  { id: 'st-cx', name: 'Cancelled by client', type: 'reservation' },
];

describe('incomeTransactionTotals', () => {
  const cases: [string, TransactionRecord[], { collected: number; refunded: number; count: number }][] = [
    [
      'a refunded charge and its refund entry count the refund once',
      [{ id: 'ch1', amount: 100, refunded: true }, { type: 'refund', amount: 100, refundedId: 'ch1' }],
      { collected: 100, refunded: 100, count: 2 },
    ],
    [
      'a refunded charge with a partial refund amount',
      [{ id: 'ch1', amount: 100, refunded: true, refundAmount: 30 }],
      { collected: 100, refunded: 30, count: 1 },
    ],
    [
      'a refunded charge without refund amount: the whole charge',
      [{ id: 'ch1', amount: 100, refunded: true, refundedAmount: null }],
      { collected: 100, refunded: 100, count: 1 },
    ],
    [
      'refund named by originalTransactionId, recognised by its status',
      [{ id: 'ch1', amount: 80, refunded: true }, { status: 'Refunded', amount: -80, originalTransactionId: 'ch1' }],
      { collected: 80, refunded: 80, count: 2 },
    ],
    [
      'failed, declined, voided and deleted entries are neither collected nor counted',
      [
        { amount: 100, status: 'Failed' },
        { amount: 100, status: 'card_declined' },
        { amount: 100, status: 'VOIDED' },
        { amount: 100, deleted: true },
        { amount: 100, voided: true },
      ],
      { collected: 0, refunded: 0, count: 0 },
    ],
    [
      'amount chain and unreadable amounts',
      [{ paidAmount: '25.5' }, { amount: null, value: 4.5 }, { amount: 'lots' }],
      { collected: 30, refunded: 0, count: 3 },
    ],
    ['a negative amount is a refund', [{ amount: 50 }, { amount: -20 }], { collected: 50, refunded: 20, count: 2 }],
    ['floating sums stay exact in cents', [{ amount: 0.1 }, { amount: 0.2 }], { collected: 0.3, refunded: 0, count: 2 }],
  ];
  it.each(cases)('%s', (_name, transactions, expected) => {
    expect(incomeTransactionTotals(transactions)).toEqual(expected);
  });

  it('treats a missing list as no transactions', () => {
    expect(incomeTransactionTotals(undefined)).toEqual({ collected: 0, refunded: 0, count: 0 });
  });
});

describe('pickupDaySeconds', () => {
  it.each<[unknown, number]>([
    [{ seconds: 1_700_000_000, nanoseconds: 5 }, 1_700_000_000],
    [{ _seconds: 1_600_000_000 }, 1_600_000_000],
    [1_700_000_000, 1_700_000_000],
    [10_000_000_000, 10_000_000_000],
    [1_700_000_000_999, 1_700_000_000],
    ['1700000000123', 1_700_000_000],
    ['2025-03-02T10:00:00Z', 1_740_909_600],
    ['not a date', 0],
    [null, 0],
    [true, 0],
  ])('%j gives %j', (value, expected) => {
    expect(pickupDaySeconds(value)).toBe(expected);
  });
});

describe('summarizeIncome', () => {
  const reservation = (more: ReservationRecord): ReservationRecord => ({
    day: seconds(2025, 3, 2),
    reservationStatus: 'st-ok',
    ...more,
  });

  it('leaves cancelled reservations out of every figure', () => {
    const summary = summarizeIncome(
      [
        reservation({ id: 'a', generatedPrice: 100 }),
        reservation({ id: 'b', generatedPrice: 500, reservationStatus: 'st-cx' }),
        reservation({ id: 'c', generatedPrice: 500, reservationStatus: { name: 'CANCELED' } }),
      ],
      from,
      to,
      statuses,
    );
    expect(summary.reservations.map((r) => r.id)).toEqual(['a']);
    expect(summary.currencies).toHaveLength(1);
    expect(summary.currencies[0]).toMatchObject({ currency: 'USD', reservations: 1, booked: 100 });
  });

  it('builds rows with their names, labels and derived amounts', () => {
    const summary = summarizeIncome(
      [
        reservation({
          id: 'r1',
          readableId: 1042,
          reservationStatus: 'unknown-id',
          client: { firstName: 'Ada', lastname: 'Lovelace' },
          companyProfile: { name: 'Tovra Cars' },
          rateData: { price: 200 },
          driverAmount: 60,
          transactions: [{ amount: 250 }],
        }),
        reservation({ id: 'r2', passenger: { email: 'p@example.com' }, reservationStatus: '' }),
        reservation({ id: 'r3', autoRate: false, manualRatesPack: { roundedPrice: 0 }, price: 90, client: 'cl-7' }),
      ],
      from,
      to,
      statuses,
    );
    const rows = summary.currencies[0]?.rows ?? [];
    expect(rows[0]).toEqual({
      id: 'r1',
      readableId: '1042',
      day: seconds(2025, 3, 2),
      currency: 'USD',
      client: 'Ada Lovelace',
      company: 'Tovra Cars',
      status: 'unknown-id',
      booked: 200,
      collected: 250,
      refunded: 0,
      outstanding: 0,
      driverCost: 60,
      margin: 140,
      transactions: 1,
    });
    expect(rows[1]).toMatchObject({ readableId: 'r2', client: 'p@example.com', company: 'Not specified', status: 'Unknown' });
    expect(rows[2]).toMatchObject({ booked: 0, client: 'cl-7' });
    expect(summary.currencies[0]?.collectionRate).toBe(100);
  });

  it('sums each currency on its own, ordered by code, with the collection rate kept within 0 and 100', () => {
    const summary = summarizeIncome(
      [
        reservation({ id: 'u', generatedPrice: 100, commerce: { currency: 'usd' }, transactions: [{ amount: 40 }] }),
        reservation({ id: 'e1', generatedPrice: 50, currency: 'EUR', transactions: [{ amount: 10 }, { type: 'refund', amount: 30 }] }),
        reservation({ id: 'e2', generatedPrice: 0, companyProfile: { commerce: { currency: 'eur' } } }),
      ],
      from,
      to,
    );
    expect(summary.currencies.map((c) => c.currency)).toEqual(['EUR', 'USD']);
    expect(summary.currencies[0]).toMatchObject({
      reservations: 2,
      booked: 50,
      collected: 10,
      refunded: 30,
      netCollected: -20,
      outstanding: 70,
      projectedMargin: 20,
      collectionRate: 0,
    });
    expect(summary.currencies[1]).toMatchObject({ collectionRate: 40, outstanding: 60 });
  });

  it('gives every local day of the range a bucket and appends days outside it', () => {
    const summary = summarizeIncome(
      [
        reservation({ id: 'in', generatedPrice: 10, transactions: [{ amount: 4 }] }),
        reservation({ id: 'in2', generatedPrice: 5, day: seconds(2025, 3, 2, 23) }),
        reservation({ id: 'out', generatedPrice: 7, day: seconds(2025, 4, 10) }),
      ],
      from,
      to,
    );
    expect(summary.currencies[0]?.days).toEqual([
      { day: '2025-03-01', label: 'Mar 1', booked: 0, collected: 0, refunded: 0 },
      { day: '2025-03-02', label: 'Mar 2', booked: 15, collected: 4, refunded: 0 },
      { day: '2025-03-03', label: 'Mar 3', booked: 0, collected: 0, refunded: 0 },
      { day: '2025-04-10', label: '2025-04-10', booked: 7, collected: 0, refunded: 0 },
    ]);
  });

  it('returns no currencies for no reservations', () => {
    expect(summarizeIncome([], from, to)).toEqual({ from, to, reservations: [], currencies: [] });
  });
});

describe('reservation filters and identities', () => {
  it.each<[ReservationRecord, boolean]>([
    [{ companyProfile: 'users/u/company-profiles/p1' }, true],
    [{ companyProfile: { id: 'p1' } }, true],
    [{ companyProfile: { uid: 'p1' } }, true],
    [{ companyProfile: { path: 'users/u/company-profiles/p1/' } }, true],
    [{ companyProfile: { id: 'p2' }, companyProfileId: 'p1' }, true],
    [{ companyProfile: { id: 'p2' } }, false],
    [{}, false],
  ])('company profile filter p1 on %j: %s', (reservation, kept) => {
    expect(filterByCompanyProfile([reservation], 'p1')).toHaveLength(kept ? 1 : 0);
    expect(filterByCompanyProfile([reservation], '')).toHaveLength(1);
  });

  it.each<[ReservationRecord, string]>([
    [{ client: 'c-text' }, 'c-text'],
    [{ client: { id: 'c-id', uid: 'c-uid' } }, 'c-id'],
    [{ client: { uid: 'c-uid' } }, 'c-uid'],
    [{ client: {}, clientId: 'legacy' }, 'legacy'],
    [{ clientUid: 'legacy-uid' }, 'legacy-uid'],
    [{ passenger: { clientId: 'p-client', uid: 'p-uid' } }, 'p-client'],
    [{ passenger: { uid: 'p-uid' } }, 'p-uid'],
    [{}, ''],
  ])('client id of %j is %j', (reservation, expected) => {
    expect(incomeClientId(reservation)).toBe(expected);
  });

  it('prefers the default company profile currency, else the first summary', () => {
    const summary = summarizeIncome(
      [{ generatedPrice: 1, currency: 'USD' }, { generatedPrice: 1, currency: 'EUR' }],
      from,
      to,
    );
    expect(primaryCurrencySummary(summary, [{ default: true, commerce: { currency: 'eur' } }])?.currency).toBe('EUR');
    expect(primaryCurrencySummary(summary, [{ isDefault: true, currency: 'GBP' }])?.currency).toBe('EUR');
    expect(primaryCurrencySummary(summary, [])?.currency).toBe('EUR');
    expect(primaryCurrencySummary(null, [])).toBeUndefined();
  });
});
