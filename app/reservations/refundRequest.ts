/** The body of a `refund-payment` request, checked before anything is sent. */
import type { TransactionRecord } from './reservationRecord';

export interface RefundInput {
  reservationId: string;
  transaction: TransactionRecord;
  transactionIndex: number;
  amount: number;
  maximum: number;
  targetPrice: unknown;
  totalTransactionsPaidAmount: unknown;
}

export interface RefundRequester {
  uid: string;
  email: string;
  role: string;
  displayName: string;
}

const CARD_METHODS = ['credit card', 'credit-card', 'card', 'stripe', 'paypal'];
const CARD_GATEWAYS = ['stripe', 'paypal'];

function readCallback(callback: unknown): Record<string, unknown> {
  let value = callback;
  if (typeof callback === 'string') {
    try {
      value = JSON.parse(callback) as unknown;
    } catch {
      value = {};
    }
  }
  return value && typeof value === 'object' ? (value as Record<string, unknown>) : {};
}

function cleanText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value).trim();
}

function cents(value: number): number {
  return Math.round((Number(value) || 0) * 100) / 100;
}

export function refundRequestBody(input: RefundInput, requester: RefundRequester): Record<string, unknown> {
  const transaction = input.transaction ?? ({} as TransactionRecord);
  const callback = readCallback(transaction.callback);
  const gateway = cleanText(transaction.gateway).toLowerCase();
  const method = cleanText(transaction.type || transaction.paymentMethod || transaction.gateway).toLowerCase();
  const isCard = CARD_METHODS.includes(method) || CARD_GATEWAYS.includes(gateway);
  const type = isCard ? 'credit card' : method;
  if (!type) throw new Error('The transaction payment type is missing.');

  let merchantId = '';
  let gatewayTransactionId = '';
  if (isCard) {
    merchantId = cleanText(transaction.merchantId);
    if (!merchantId) throw new Error('The transaction merchant account is missing.');
    if (gateway === 'stripe') {
      gatewayTransactionId = cleanText(callback['id']) || cleanText(transaction.transactionId);
      if (!gatewayTransactionId) throw new Error('The Stripe payment intent ID is missing.');
    } else if (gateway === 'paypal') {
      gatewayTransactionId = cleanText(callback['transactionId']) || cleanText(transaction.transactionId);
      if (!gatewayTransactionId) throw new Error('The PayPal transaction ID is missing.');
    }
  }

  const amountToRefund = cents(input.amount);
  const body: Record<string, unknown> = {
    user: requester.uid,
    creator: { email: requester.email, role: requester.role, displayName: requester.displayName },
    resId: input.reservationId,
    totalTransactionsPaidAmount: input.totalTransactionsPaidAmount,
    targetPrice: input.targetPrice,
    type,
    refundedId: `TR-${Math.max(0, Math.trunc(Number(input.transactionIndex) || 0)) + 1}`,
    refundedTransaction: transaction,
    amountToRefund,
    partial: amountToRefund < cents(input.maximum),
  };
  if (isCard) {
    body['gateway'] = merchantId;
    body['transactionId'] = gatewayTransactionId;
  }
  return body;
}
