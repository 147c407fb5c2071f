import { describe, expect, it } from 'vitest';
import type { TransactionRecord } from '../reservations/reservationRecord';
import {
  balanceCallout,
  canDelete,
  canRefund,
  checkRefundAmount,
  methodName,
  openRefundDraft,
  paymentStatusTone,
  refundableRemainder,
  refundCandidate,
  storedDate,
  transactionDetailRows,
  transactionIdentifier,
  transactionKind,
  transactionStatus,
  transactionTone,
} from './paymentHistory';
import { paymentTotals } from './paymentTotals';

const card = (extra: Partial<TransactionRecord> = {}): TransactionRecord => ({
  action: 'collect',
  type: 'stripe',
  paymentMethod: 'credit-card',
  amount: 100,
  status: 'SUCCESS',
  ...extra,
});

describe('classification', () => {
  it.each([
    { name: 'card collect', t: card(), kind: 'Card payment', status: 'Collected', tone: 'success', refund: true, remove: false },
    { name: 'cash collect', t: card({ paymentMethod: 'cash', type: 'cash' }), kind: 'Cash payment', status: 'Collected', tone: 'success', refund: false, remove: true },
    { name: 'refunded check', t: card({ paymentMethod: 'check', refunded: true }), kind: 'Check payment', status: 'Refunded', tone: 'neutral', refund: false, remove: false },
    { name: 'partly refunded card', t: card({ partiallyRefunded: true }), kind: 'Card payment', status: 'Partially refunded', tone: 'warning', refund: true, remove: false },
    { name: 'full refund entry', t: { action: 'Refund', amount: -40 }, kind: 'Refund', status: 'Refunded', tone: 'neutral', refund: false, remove: false },
    { name: 'partial refund entry', t: { action: 'refund', partial: true, amount: 10 }, kind: 'Refund', status: 'Partial refund', tone: 'neutral', refund: false, remove: false },
    { name: 'refund by type', t: { type: 'stripe-refund', amount: 10 }, kind: 'Refund', status: 'Refunded', tone: 'neutral', refund: false, remove: false },
    { name: 'declined card', t: card({ status: 'card_declined' }), kind: 'Card payment', status: 'card declined', tone: 'danger', refund: true, remove: false },
    { name: 'deleted cash record', t: card({ paymentMethod: 'cash', deleted: true }), kind: 'Cash payment', status: 'Deleted', tone: 'neutral', refund: false, remove: false },
    { name: 'deleted card record', t: card({ deleted: true }), kind: 'Card payment', status: 'Deleted', tone: 'neutral', refund: false, remove: false },
    { name: 'invoice without status', t: { action: 'collect', paymentMethod: 'invoice', amount: 5 }, kind: 'Invoice payment', status: 'Completed', tone: 'success', refund: false, remove: true },
  ])('$name', ({ t, kind, status, tone, refund, remove }) => {
    expect([transactionKind(t), transactionStatus(t), transactionTone(t), canRefund(t), canDelete(t)]).toEqual([kind, status, tone, refund, remove]);
  });

  it.each([
    ['stripe', 'Stripe'],
    ['paypal-pro', 'PayPal'],
    ['credit-card', 'Credit card'],
    ['bank_transfer', 'Bank transfer'],
  ])('method %s is named %s', (method, name) => expect(methodName(method)).toBe(name));

  it.each([
    [{ readableId: 'R-1', transactionId: 'pi_1', id: 'TR-1' }, 'R-1'],
    [{ id: 'TR-4' }, 'TR-4'],
    [{}, 'TX-3'],
  ])('identifier of %j', (t, expected) => expect(transactionIdentifier(t, 2)).toBe(expected));

  it.each([
    ['Unpaid', 'danger'],
    ['partially_paid', 'warning'],
    [{ name: 'Paid' }, 'success'],
    ['quote', 'neutral'],
  ])('payment status %j has tone %s', (status, tone) => expect(paymentStatusTone(status)).toBe(tone));

  it('reads seconds, milliseconds and {seconds} as the same moment', () => {
    const moment = Date.UTC(2025, 2, 5, 14, 30);
    expect([storedDate(moment / 1000), storedDate(moment), storedDate({ seconds: moment / 1000 }), storedDate({ _seconds: moment / 1000 })].map((d) => d?.getTime())).toEqual([
      moment,
      moment,
      moment,
      moment,
    ]);
  });
});

describe('refundable remainder', () => {
  it.each([
    { t: card({ refunds: [30, -20.005] }), remainder: 49.99 },
    { t: card({ refundAmount: -25 }), remainder: 75 },
    { t: card({ refundedAmount: 10, refunds: [] }), remainder: 100 },
    { t: card({ refunds: [150] }), remainder: 0 },
  ])('$remainder', ({ t, remainder }) => expect(refundableRemainder(t)).toBe(remainder));
});

describe('refund dialog amounts', () => {
  it.each([
    { requested: 30, mode: 'partial', amount: 30 },
    { requested: 100, mode: 'full', amount: 100 },
    { requested: 250, mode: 'full', amount: 100 },
    { requested: -5, mode: 'full', amount: 100 },
    { requested: 12.345, mode: 'partial', amount: 12.35 },
  ])('opening with $requested is $mode $amount', ({ requested, mode, amount }) => {
    expect(openRefundDraft(card(), requested)).toEqual({ remainder: 100, mode, amount });
  });

  it('does not open without a remainder', () => expect(openRefundDraft(card({ refunds: [100] }), 10)).toBeNull());

  it('refuses 30.00 when 80.00 of a 100.00 payment was already refunded, naming 20.00', () => {
    const remainder = refundableRemainder(card({ refunds: [80] }));
    expect(checkRefundAmount(30, remainder, 'USD')).toEqual({ error: 'Enter an amount between 0.01 and 20.00 USD.' });
    expect(checkRefundAmount(20, remainder, 'USD')).toEqual({ amount: 20 });
    expect(checkRefundAmount(0.004, remainder, 'USD')).toHaveProperty('error');
  });
});

describe('balance callout and refund excess', () => {
  it.each([
    [-0.004, null],
    [0.004, null],
    [12.5, { kind: 'due', amount: 12.5 }],
    [-25, { kind: 'credit', amount: 25 }],
  ])('balance %s', (balance, callout) => expect(balanceCallout(balance)).toEqual(callout));

  it('offers the first card payment whose remainder covers the excess, else the last', () => {
    const first = card({ id: 'a', refunds: [90] });
    const second = card({ id: 'b', refunds: [60] });
    const cash = card({ id: 'c', paymentMethod: 'cash' });
    expect(refundCandidate([first, cash, second], 25)?.id).toBe('b');
    expect(refundCandidate([first, second], 45)?.id).toBe('b');
    expect(refundCandidate([second, first], 5)?.id).toBe('b');
    expect(refundCandidate([cash], 5)).toBeNull();
  });
});

describe('transaction details', () => {
  it('reads the gateway ids from a text callback and the check fields from the transaction', () => {
    const rows = Object.fromEntries(
      transactionDetailRows({
        action: 'collect',
        paymentMethod: 'check',
        amount: 10,
        callback: '{"id":"pi_9","payment_method":"pm_9"}',
        check: { companyName: 'Acme' },
        routing: '021000021',
        creator: { displayName: 'Ada', role: 'company-admin' },
      }),
    );
    expect(rows).toMatchObject({
      'Gateway transaction': 'pi_9',
      'Payment method': 'pm_9',
      'Check company': 'Acme',
      'Routing number': '021000021',
      'Account number': '—',
      'Created by': 'Ada',
      'Creator email': '—',
    });
  });
});

describe('payment totals', () => {
  it.each([
    {
      name: 'refund entries count, deleted ones do not',
      transactions: [card({ amount: 100, refunds: [30] }), { action: 'refund', amount: 30 }, card({ amount: 50, paymentMethod: 'cash', deleted: true })],
      totals: { paid: 100, refunded: 30, netPaid: 70, balance: 130 },
    },
    {
      name: 'without refund entries the refunds lists count',
      transactions: [card({ amount: 100.105, refunds: [10.1, 5] }), card({ paidAmount: 20, amount: undefined, refundAmount: -4 })],
      totals: { paid: 120.11, refunded: 19.1, netPaid: 101.01, balance: 98.99 },
    },
    { name: 'nothing paid', transactions: undefined, totals: { paid: 0, refunded: 0, netPaid: 0, balance: 200 } },
  ])('$name', ({ transactions, totals }) => expect(paymentTotals(transactions, 200)).toEqual(totals));
});
