import { describe, expect, it } from 'vitest';
import { refundRequestBody, type RefundInput } from './refundRequest';
import type { TransactionRecord } from './reservationRecord';

const requester = { uid: 'tenant-1', email: 'admin@example.test', role: 'company-admin', displayName: 'Ada' };

function input(transaction: TransactionRecord, amount = 40, maximum = 100): RefundInput {
  return { reservationId: 'r1', transaction, transactionIndex: 2, amount, maximum, targetPrice: 100, totalTransactionsPaidAmount: 100 };
}

describe('refund request', () => {
  it.each<[string, TransactionRecord, string]>([
    ['no payment type', { amount: 10 }, 'The transaction payment type is missing.'],
    ['a card without merchant account', { type: 'credit-card', gateway: 'stripe', transactionId: 'pi_1' }, 'The transaction merchant account is missing.'],
    [
      'Stripe with an unreadable callback and no transaction id',
      { type: 'stripe', gateway: 'Stripe ', merchantId: 'm1', callback: '{not json' },
      'The Stripe payment intent ID is missing.',
    ],
    ['PayPal without transaction id', { gateway: 'paypal', merchantId: 'm1', callback: { id: 'x' } }, 'The PayPal transaction ID is missing.'],
  ])('refuses %s before any request', (_name, transaction, message) => {
    expect(() => refundRequestBody(input(transaction), requester)).toThrow(message);
  });

  it('builds a partial card refund with the gateway id from the callback', () => {
    const transaction = { type: 'Credit Card', gateway: 'stripe', merchantId: ' m1 ', callback: '{"id":"pi_9"}', amount: 100 };
    expect(refundRequestBody(input(transaction, 40.004), requester)).toEqual({
      user: 'tenant-1',
      creator: { email: 'admin@example.test', role: 'company-admin', displayName: 'Ada' },
      resId: 'r1',
      totalTransactionsPaidAmount: 100,
      targetPrice: 100,
      type: 'credit card',
      refundedId: 'TR-3',
      refundedTransaction: transaction,
      amountToRefund: 40,
      partial: true,
      gateway: 'm1',
      transactionId: 'pi_9',
    });
  });

  it('refunds cash in full without gateway members', () => {
    const body = refundRequestBody({ ...input({ paymentMethod: 'Cash' }, 100, 100), transactionIndex: -4 }, requester);
    expect(body).toMatchObject({ type: 'cash', refundedId: 'TR-1', partial: false });
    expect(body).not.toHaveProperty('gateway');
  });
});
