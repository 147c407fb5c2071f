/** Paid, refunded, net paid and balance of a reservation, as the detail shows them. */
import type { TransactionRecord } from '../reservations/reservationRecord';
import { numberOrNull, toCents } from './money';
import { isRefund } from './paymentHistory';

export interface PaymentTotals {
  paid: number;
  refunded: number;
  netPaid: number;
  balance: number;
}

const absolute = (value: unknown) => Math.abs(numberOrNull(value) ?? 0);

function refundedOutsideEntries(transaction: TransactionRecord): number {
  if (Array.isArray(transaction.refunds)) return transaction.refunds.reduce<number>((sum, value) => sum + absolute(value), 0);
  return absolute(numberOrNull(transaction.refundAmount) ?? transaction.refundedAmount);
}

export function paymentTotals(transactions: unknown, price: number): PaymentTotals {
  const all = (Array.isArray(transactions) ? transactions : []).filter(
    (entry): entry is TransactionRecord => Boolean(entry) && typeof entry === 'object',
  );
  const kept = all.filter((transaction) => transaction.deleted !== true);
  const paid = toCents(
    kept.filter((transaction) => !isRefund(transaction)).reduce((sum, t) => sum + (numberOrNull(t.amount) ?? numberOrNull(t.paidAmount) ?? 0), 0),
  );
  const refundEntries = kept.filter(isRefund);
  const refunded = toCents(
    refundEntries.length > 0
      ? refundEntries.reduce((sum, t) => sum + absolute(numberOrNull(t.refundAmount) ?? numberOrNull(t.amount) ?? t.paidAmount), 0)
      : all.reduce((sum, t) => sum + refundedOutsideEntries(t), 0),
  );
  return { paid, refunded, netPaid: toCents(paid - refunded), balance: toCents(price - paid + refunded) };
}
