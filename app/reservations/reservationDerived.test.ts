import { describe, expect, it } from 'vitest';
import type { ReservationRecord, TransactionRecord } from './reservationRecord';
import {
  paymentStatusLabel,
  reservationCsvCurrency,
  reservationCurrency,
  reservationFormCurrency,
  reservationIncomeCurrency,
  reservationIncomePrice,
  reservationListPrice,
  reservationPrice,
} from './reservationDerived';

describe('reservation price', () => {
  const cases: [string, ReservationRecord, number, number | null, number][] = [
    // name, record, detail price, list price, income price
    ['automatic fare', { rateData: { price: 120, roundedPrice: 121 }, generatedPrice: 90 }, 120, 120, 120],
    ['rounded price when the fare has no price', { rateData: { roundedPrice: 80 } }, 80, 80, 80],
    ['a fare list yields no candidate', { rateData: [{ price: 5 }], ratesPack: [{ price: 6 }], generatedPrice: 70 }, 70, 70, 70],
    ['ratesPack.roundedPrice is read by list and income only', { ratesPack: { roundedPrice: 40 }, price: 30 }, 30, 40, 40],
    ['null candidates are skipped', { rateData: { price: null as unknown as number }, generatedPrice: 55 }, 55, 55, 55],
    ['present but non-numeric: 0, but the list keeps looking', { generatedPrice: 'n/a', fare: 12 }, 0, 12, 0],
    ['numeric text counts', { generatedPrice: '99.5' }, 99.5, 99.5, 99.5],
    ['legacy total: list and income only', { total: 15 }, 0, 15, 15],
    ['legacy fare: list only', { fare: 16 }, 0, 16, 0],
    ['nothing at all', {}, 0, null, 0],
    ['manual rates', { autoRate: false, manualRatesPack: { roundedPrice: 200, price: 190 }, rateData: { price: 1 } }, 200, 200, 200],
    ['manual rounded price 0 wins over a stored price', { autoRate: false, manualRatesPack: { roundedPrice: 0 }, price: 300 }, 0, 0, 0],
    ['manual without a pack: income falls back to stored prices', { autoRate: false, generatedPrice: 75, price: 70 }, 0, null, 75],
  ];
  it.each(cases)('%s', (_name, record, detail, list, income) => {
    expect(reservationPrice(record)).toBe(detail);
    expect(reservationListPrice(record)).toBe(list);
    expect(reservationIncomePrice(record)).toBe(income);
  });
});

describe('reservation currency', () => {
  const cases: [string, ReservationRecord, string, string, string][] = [
    // name, record, list CSV, display, income
    ['commerce currency first (not for the CSV)', { commerce: { currency: 'eur' }, currency: 'GBP' }, 'GBP', 'eur', 'EUR'],
    ['legacy currency', { currency: 'CAD' }, 'CAD', 'CAD', 'CAD'],
    ['profile currency', { companyProfile: { currency: 'GBP' } }, 'GBP', 'GBP', 'GBP'],
    ['profile commerce: income only', { companyProfile: { commerce: { currency: 'cad' } } }, 'USD', 'USD', 'CAD'],
    ['blank texts are skipped', { commerce: { currency: '  ' }, currency: '' }, 'USD', 'USD', 'USD'],
  ];
  it.each(cases)('%s', (_name, record, csv, display, income) => {
    expect(reservationCsvCurrency(record)).toBe(csv);
    expect(reservationCurrency(record)).toBe(display);
    expect(reservationIncomeCurrency(record)).toBe(income);
  });

  it.each([
    ['merchant currency', { merchantAccount: { currency: 'EUR', supportedCurrencies: ['GBP'] } }, 'EUR'],
    ['first supported currency', { merchantAccount: { supportedCurrencies: ['GBP', 'USD'] } }, 'GBP'],
    ['profile commerce', { merchantAccount: null, companyProfile: { commerce: { currency: 'CAD' } } }, 'CAD'],
    ['stored commerce', { stored: { commerce: { currency: 'EUR' } } }, 'EUR'],
    ['default', {}, 'USD'],
  ])('form currency: %s', (_name, choices, expected) => {
    expect(reservationFormCurrency(choices)).toBe(expected);
  });
});

describe('paymentStatusLabel', () => {
  const charge = (amount: number, more: Partial<TransactionRecord> = {}): TransactionRecord => ({
    action: 'collect',
    amount,
    ...more,
  });
  const priced = (transactions: ReservationRecord['transactions'], more: ReservationRecord = {}): ReservationRecord => ({
    rateData: { price: 100 },
    transactions,
    ...more,
  });

  it.each<[string, ReservationRecord, string]>([
    ['no transactions and no status', {}, 'Unknown'],
    ['no transactions: stored id shown unchanged', { paymentStatus: 'pay-123' }, 'pay-123'],
    ['no transactions: status object name', { transactions: [], paymentStatus: { label: 'Invoiced' } }, 'Invoiced'],
    ['no transactions: nameless object', { paymentStatus: {} }, 'Unknown'],
    ['60 + 40 on 100', priced([charge(60), charge(40)]), 'Paid'],
    ['60 + 40 and a refund of 40', priced([charge(60), charge(40), { action: 'REFUND', amount: 40 }]), 'Partially paid'],
    ['only failed transactions', priced([charge(100, { status: 'Failed' }), charge(50, { status: 'card_declined' })]), 'Unpaid'],
    ['deleted, voided, pending and non-numeric entries skipped', priced([
      charge(100, { deleted: true }),
      charge(100, { voided: true }),
      charge(100, { status: 'PENDING' }),
      charge(Number.NaN),
      null,
      charge(10),
    ]), 'Partially paid'],
    ['paidAmount and value as amounts', priced([{ paidAmount: 50 }, { value: '50' }]), 'Paid'],
    ['a negative amount is a refund', priced([charge(100), charge(-100)]), 'Unpaid'],
    ['a refund type is a refund', priced([charge(100), { type: 'stripe-refund', amount: 30 }]), 'Partially paid'],
    ['refunded charge with its own refund entry counts once', priced([
      charge(100, { id: 'ch1', refunded: true }),
      { action: 'refund', amount: 30, refundedId: 'ch1' },
    ]), 'Partially paid'],
    ['refunded charge named by position', priced([
      charge(100, { refunded: true }),
      { action: 'refund', amount: 100, refundedId: 'TR-1' },
    ]), 'Unpaid'],
    ['a failed refund entry does not stand in for the refund flag', priced([
      charge(100, { id: 'ch1', refunded: true }),
      { action: 'refund', amount: 100, refundedId: 'ch1', status: 'failed' },
    ]), 'Unpaid'],
    ['refunded charge without refunds list: full refund', priced([charge(100, { refunded: true })]), 'Unpaid'],
    ['refunded charge with partial refunds list', priced([charge(100, { refunded: true, refunds: [20, 'x'] })]), 'Partially paid'],
    ['refunds list without the flag', priced([charge(100, { refunds: [100] })]), 'Unpaid'],
    ['amounts are compared in rounded cents', { rateData: { price: 0.01 }, transactions: [charge(0.006)] }, 'Paid'],
    ['zero price is never Paid', { transactions: [charge(10)] }, 'Partially paid'],
  ])('%s', (_name, record, expected) => {
    expect(paymentStatusLabel(record)).toBe(expected);
  });
});
