/**
 * How the payment history reads a reservation's transactions: amounts, refunds and what each
 * transaction allows, and the refund dialog's amount rules. Amounts are compared in whole cents.
 */
import type { TransactionRecord } from '../reservations/reservationRecord';
import { centsOf, firstText, formatAmount, member, numberOrNull, spacedWords, toCents } from './money';

export type Tone = 'neutral' | 'success' | 'warning' | 'danger';

const lower = (value: unknown) => (typeof value === 'string' ? value.toLowerCase() : '');

/** |amount, else paidAmount, else refundAmount| to cents. */
export function transactionAmount(transaction: TransactionRecord): number {
  const value = numberOrNull(transaction.amount) ?? numberOrNull(transaction.paidAmount) ?? numberOrNull(transaction.refundAmount) ?? 0;
  return toCents(Math.abs(value));
}

export function isRefund(transaction: TransactionRecord): boolean {
  if (typeof transaction.action === 'string' && transaction.action !== '') return lower(transaction.action) === 'refund';
  return lower(transaction.type).includes('refund');
}

export function isCollect(transaction: TransactionRecord): boolean {
  return transaction.action === 'collect';
}

export function paymentMethodOf(transaction: TransactionRecord): string {
  return (firstText(transaction.paymentMethod, transaction.type, transaction.gateway) || 'payment').toLowerCase();
}

const MANUAL_METHODS = ['cash', 'check', 'invoice'];

export function isManualMethod(method: string): boolean {
  return MANUAL_METHODS.includes(method);
}

/** The part of a payment that may still be refunded, never below 0. */
export function refundableRemainder(transaction: TransactionRecord): number {
  const amount = transactionAmount(transaction);
  let refunded: number;
  if (Array.isArray(transaction.refunds)) {
    refunded = transaction.refunds.reduce<number>((sum, value) => sum + toCents(Math.abs(numberOrNull(value) ?? 0)), 0);
  } else {
    refunded = toCents(Math.abs(numberOrNull(transaction.refundAmount) ?? numberOrNull(transaction.refundedAmount) ?? 0));
  }
  return Math.max(0, toCents(amount - refunded));
}

export function methodName(method: string): string {
  if (method.includes('stripe')) return 'Stripe';
  if (method.includes('paypal')) return 'PayPal';
  const spaced = spacedWords(method);
  return spaced ? spaced[0]!.toUpperCase() + spaced.slice(1) : spaced;
}

export function methodIcon(method: string): string {
  return { cash: 'payments', check: 'account_balance', invoice: 'request_quote' }[method] ?? 'credit_card';
}

export function transactionKind(transaction: TransactionRecord): string {
  if (isRefund(transaction)) return 'Refund';
  const method = paymentMethodOf(transaction);
  return isManualMethod(method) ? `${methodName(method)} payment` : 'Card payment';
}

export function transactionStatus(transaction: TransactionRecord): string {
  // A deleted manual record stays in the list (positions are ids) but must not read as money in.
  if (transaction.deleted === true) return 'Deleted';
  const refund = isRefund(transaction);
  if (transaction.refunded === true || (refund && !transaction.partial)) return 'Refunded';
  if (transaction.partiallyRefunded === true) return 'Partially refunded';
  if (refund && transaction.partial) return 'Partial refund';
  if (isCollect(transaction) && String(transaction.status ?? '').toUpperCase() === 'SUCCESS') return 'Collected';
  return spacedWords(String(transaction.status ?? '')) || 'Completed';
}

export function transactionTone(transaction: TransactionRecord): Tone {
  const status = transactionStatus(transaction);
  if (status === 'Refunded' || status === 'Deleted' || isRefund(transaction)) return 'neutral';
  const text = status.toLowerCase();
  if (['fail', 'declin', 'cancel'].some((word) => text.includes(word))) return 'danger';
  if (status === 'Partially refunded') return 'warning';
  return 'success';
}

export function transactionIdentifier(transaction: TransactionRecord, position: number): string {
  return firstText(transaction.readableId, transaction.transactionId, transaction.id) || `TX-${position + 1}`;
}

/** A stored time as a Date: timestamps, {seconds} objects, numbers (seconds or ms) or texts. */
export function storedDate(value: unknown): Date | null {
  if (value === null || value === undefined || value === '') return null;
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? null : value;
  if (typeof value === 'object') {
    const toDate = member(value, 'toDate');
    if (typeof toDate === 'function') return storedDate((toDate as () => unknown).call(value));
    const seconds = numberOrNull(member(value, 'seconds')) ?? numberOrNull(member(value, '_seconds'));
    return seconds === null ? null : new Date(seconds * 1000);
  }
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return null;
    return new Date(value < 1e10 ? value * 1000 : value);
  }
  const parsed = new Date(String(value));
  return Number.isNaN(parsed.getTime()) ? null : parsed;
}

export function transactionDate(transaction: TransactionRecord): Date | null {
  for (const value of [transaction.datetime, transaction.createdAt, transaction.date, transaction.timestamp]) {
    if (value !== undefined && value !== null && value !== '') return storedDate(value);
  }
  return null;
}

const mediumShort = new Intl.DateTimeFormat('en-US', { dateStyle: 'medium', timeStyle: 'short' });

export function formatTransactionDate(transaction: TransactionRecord): string {
  const date = transactionDate(transaction);
  return date ? mediumShort.format(date) : '—';
}

export function canRefund(transaction: TransactionRecord): boolean {
  return isCollect(transaction) && transaction.deleted !== true && transaction.refunded !== true && !isManualMethod(paymentMethodOf(transaction));
}

export function canDelete(transaction: TransactionRecord): boolean {
  return (
    isCollect(transaction) &&
    transaction.deleted !== true &&
    transaction.refunded !== true &&
    transaction.partiallyRefunded !== true &&
    isManualMethod(paymentMethodOf(transaction))
  );
}

/** The transaction "Refund excess" offers: the first whose remainder covers the excess, else the last. */
export function refundCandidate(transactions: readonly TransactionRecord[], excess: number): TransactionRecord | null {
  const open = transactions.filter((transaction) => canRefund(transaction) && refundableRemainder(transaction) > 0);
  const covering = open.find((transaction) => centsOf(refundableRemainder(transaction)) >= centsOf(Math.abs(excess)));
  return covering ?? open[open.length - 1] ?? null;
}

export type BalanceCallout =
  | { kind: 'due'; amount: number }
  | { kind: 'credit'; amount: number }
  | null;

/** Amounts within half a cent of zero show no callout. */
export function balanceCallout(balance: number): BalanceCallout {
  if (balance > 0.005) return { kind: 'due', amount: balance };
  if (balance < -0.005) return { kind: 'credit', amount: Math.abs(balance) };
  return null;
}

export function paymentStatusText(status: unknown): string {
  if (status && typeof status === 'object') return firstText(member(status, 'name'), member(status, 'label'), member(status, 'status'));
  return spacedWords(String(status ?? ''));
}

export function paymentStatusTone(status: unknown): Tone {
  const text = paymentStatusText(status).toLowerCase();
  if (['unpaid', 'overdue', 'fail'].some((word) => text.includes(word))) return 'danger';
  if (['partial', 'pending'].some((word) => text.includes(word))) return 'warning';
  if (['paid', 'complete'].some((word) => text.includes(word))) return 'success';
  return 'neutral';
}

export function transactionDescription(transaction: TransactionRecord): string {
  return firstText(transaction.description, transaction.note) || transactionKind(transaction);
}

function readCallback(callback: unknown): Record<string, unknown> {
  if (typeof callback === 'string') {
    try {
      const parsed = JSON.parse(callback) as unknown;
      return parsed && typeof parsed === 'object' ? (parsed as Record<string, unknown>) : {};
    } catch {
      return {};
    }
  }
  return callback && typeof callback === 'object' ? (callback as Record<string, unknown>) : {};
}

/** The rows of the transaction details dialog. */
export function transactionDetailRows(transaction: TransactionRecord): [string, string][] {
  const callback = readCallback(transaction.callback);
  const creator = (transaction.creator ?? {}) as Record<string, unknown>;
  const orDash = (...values: unknown[]) => firstText(...values) || '—';
  const rows: [string, string][] = [
    ['Date', formatTransactionDate(transaction)],
    ['Method', methodName(paymentMethodOf(transaction))],
    ['Action', transactionKind(transaction)],
    ['Status', transactionStatus(transaction)],
    ['Merchant account', orDash(transaction.merchantName, transaction.merchantId, transaction.gateway)],
    ['Gateway transaction', orDash(transaction.transactionId, callback['id'], callback['transactionId'])],
    ['Payment method', orDash(transaction.paymentMethodId, callback['payment_method'])],
    ['Description', transactionDescription(transaction)],
    ['Created by', orDash(creator['displayName'])],
    ['Creator email', orDash(creator['email'])],
    ['Creator role', orDash(creator['role'])],
  ];
  const method = paymentMethodOf(transaction);
  const own = transaction as Record<string, unknown>;
  if (method === 'cash') {
    const paid = numberOrNull(member(transaction.cash, 'paidAmount')) ?? numberOrNull(transaction.paidAmount) ?? numberOrNull(transaction.amount);
    rows.push(['Cash paid', paid === null ? '—' : formatAmount(paid)]);
  } else if (method === 'check' || method === 'invoice') {
    const group = (method === 'check' ? transaction.check : transaction.invoice) as Record<string, unknown> | undefined;
    const read = (name: string) => orDash(group?.[name], own[name]);
    const fields: [string, string][] =
      method === 'check'
        ? [['Check company', 'companyName'], ['Check address', 'address'], ['Routing number', 'routing'], ['Account number', 'account']]
        : [['Invoice company', 'companyName'], ['Invoice address', 'address'], ['EIN', 'ein'], ['Billing email', 'email']];
    for (const [label, name] of fields) rows.push([label, read(name)]);
  }
  return rows;
}

export type RefundMode = 'full' | 'partial';

export interface RefundDraft {
  remainder: number;
  mode: RefundMode;
  amount: number;
}

/** Opening the refund dialog: the request clamped to [0, remainder] in cents. */
export function openRefundDraft(transaction: TransactionRecord, requested: number): RefundDraft | null {
  const remainder = refundableRemainder(transaction);
  if (remainder <= 0) return null;
  const clamped = Math.min(Math.max(toCents(Number(requested) || 0), 0), remainder);
  const mode: RefundMode = clamped > 0 && clamped < remainder ? 'partial' : 'full';
  return { remainder, mode, amount: mode === 'partial' ? clamped : remainder };
}

/** Switching to partial keeps the amount (the remainder when empty), at most the remainder. */
export function partialAmount(current: number | null, remainder: number): number {
  if (current === null || !Number.isFinite(current)) return remainder;
  return Math.min(current, remainder);
}

/** The amount to send, or the message that refuses it. */
export function checkRefundAmount(amount: unknown, remainder: number, currency: string): { amount: number } | { error: string } {
  const cents = Math.round((numberOrNull(amount) ?? 0) * 100);
  if (cents <= 0 || cents > centsOf(remainder)) {
    return { error: `Enter an amount between 0.01 and ${formatAmount(remainder)} ${currency}.` };
  }
  return { amount: cents / 100 };
}
