/**
 * Decisions of payment collection: saved cards, merchant accounts, when the card entry may
 * exist, its style, and the bodies of the collect and delete requests from the reservation
 * form and the reservation detail (the two hosts count transaction positions differently).
 */
import type { TransactionRecord } from '../reservations/reservationRecord';
import { capitalizeWords, firstText, formatAmount, member, numberOrNull, toCents } from './money';

type Members = Record<string, unknown>;

export type PaymentMethod = 'credit-card' | 'cash' | 'check' | 'invoice';
export const PAYMENT_METHODS: readonly { value: PaymentMethod; label: string }[] = [
  { value: 'credit-card', label: 'Credit card' },
  { value: 'cash', label: 'Cash' },
  { value: 'check', label: 'Check' },
  { value: 'invoice', label: 'Invoice' },
];
export const NEW_CARD = 'new';

export type CollectionHost = 'form' | 'detail';

export interface CheckFields {
  companyName: string;
  address: string;
  routing: string;
  account: string;
}
export interface InvoiceFields {
  companyName: string;
  address: string;
  ein: string;
  email: string;
}

// ---- Merchant accounts ----

export interface MerchantAccount {
  id: string;
  name: string;
  gateway: string;
  currency: string;
  isDefault: boolean;
  publishableKey: string;
}

export function normaliseMerchantAccounts(items: readonly unknown[]): MerchantAccount[] {
  return items.flatMap((item) => {
    const id = firstText(member(item, 'id'), member(item, 'uid'));
    if (!id) return [];
    const supported = member(item, 'supportedCurrencies');
    return [
      {
        id,
        name: firstText(member(item, 'name'), member(item, 'displayName'), member(item, 'label'), member(item, 'title')) || id,
        gateway: firstText(member(item, 'gateway')),
        currency: firstText(member(item, 'currency'), Array.isArray(supported) ? supported[0] : undefined),
        isDefault: member(item, 'default') === true,
        publishableKey: firstText(member(item, 'public'), member(item, 'publishableKey')),
      },
    ];
  });
}

export function merchantLabel(account: MerchantAccount, host: CollectionHost): string {
  return `${account.name} · ${account.gateway || (host === 'form' ? 'Merchant' : '')}`;
}

export function isStripeMerchant(account: MerchantAccount | null | undefined): boolean {
  return Boolean(account) && account!.gateway.toLowerCase() === 'stripe' && account!.publishableKey !== '';
}

/** The card type a card transaction carries: the detail matches "stripe" anywhere, the form exactly. */
export function cardTransactionType(account: MerchantAccount | null | undefined, host: CollectionHost): 'stripe' | 'paypal' {
  const gateway = (account?.gateway ?? '').toLowerCase();
  const stripe = host === 'detail' ? gateway.includes('stripe') : gateway === 'stripe';
  return stripe ? 'stripe' : 'paypal';
}

// ---- Saved cards ----

export interface SavedCard {
  id: string;
  brand: string;
  last4: string;
  expMonth: number | null;
  expYear: number | null;
  isDefault: boolean;
}

export function normaliseSavedCards(items: readonly unknown[]): SavedCard[] {
  return items.flatMap((item) => {
    const card = member(item, 'card');
    const id = firstText(member(item, 'merchantPaymentMethodId'), member(item, 'paymentMethodId'), member(item, 'id'), member(item, 'docId'));
    if (!id) return [];
    return [
      {
        id,
        brand: firstText(member(item, 'brand'), member(card, 'brand')),
        last4: firstText(member(item, 'last4'), member(card, 'last4')),
        expMonth: numberOrNull(member(item, 'expMonth') ?? member(item, 'exp_month') ?? member(card, 'exp_month')),
        expYear: numberOrNull(member(item, 'expYear') ?? member(item, 'exp_year') ?? member(card, 'exp_year')),
        isDefault: member(item, 'default') === true || member(item, 'isDefault') === true,
      },
    ];
  });
}

const BRAND_NAMES: Record<string, string> = {
  amex: 'Amex',
  american_express: 'Amex',
  diners: 'Diners',
  diners_club: 'Diners',
  discover: 'Discover',
  jcb: 'JCB',
  mastercard: 'Mastercard',
  unionpay: 'UnionPay',
  visa: 'Visa',
};

export function cardBrandName(brand: string): string {
  const key = brand.trim().toLowerCase();
  if (!key) return 'Card';
  return BRAND_NAMES[key] ?? capitalizeWords(key);
}

/** "•••• 4242 · 03/27". */
export function savedCardCaption(card: SavedCard): string {
  const digits = card.last4 ? `•••• ${card.last4}` : '••••';
  if (card.expMonth === null || card.expYear === null) return digits;
  const month = String(card.expMonth).padStart(2, '0');
  const year = String(card.expYear).slice(-2).padStart(2, '0');
  return `${digits} · ${month}/${year}`;
}

/** The choice kept after the cards load: the current one, else the default, else the first, else "new". */
export function chooseSavedCard(current: string, cards: readonly SavedCard[]): string {
  if (current && cards.some((card) => card.id === current)) return current;
  return (cards.find((card) => card.isDefault) ?? cards[0])?.id ?? NEW_CARD;
}

// ---- Card entry ----

export interface CardEntryConditions {
  panelShown: boolean;
  method: PaymentMethod | '';
  cardChoice: string;
  merchant: MerchantAccount | null;
}

export function cardEntryWanted(conditions: CardEntryConditions): boolean {
  return conditions.panelShown && conditions.method === 'credit-card' && conditions.cardChoice === NEW_CARD && isStripeMerchant(conditions.merchant);
}

/** What the detail says instead of the card entry, when it cannot be shown. */
export function cardEntryNotice(merchant: MerchantAccount | null): string {
  if (!merchant) return 'Choose a merchant account to enter a new card.';
  return isStripeMerchant(merchant) ? '' : 'New cards can only be entered with a Stripe merchant account.';
}

export interface CardElementStyle {
  base: { color: string; iconColor: string; fontFamily: string; fontSize: string; '::placeholder': { color: string } };
  invalid: { color: string; iconColor: string };
}

export function cardElementStyle(dark: boolean, host: CollectionHost): CardElementStyle {
  return {
    base: {
      color: dark ? '#edf1f3' : '#28313a',
      iconColor: dark ? '#83b5df' : '#3e719f',
      fontFamily: 'Inter, sans-serif',
      fontSize: host === 'form' ? '14px' : '16px',
      '::placeholder': { color: dark ? '#8f9ca5' : '#9aa3aa' },
    },
    invalid: { color: dark ? '#ffb4ab' : '#b3261e', iconColor: dark ? '#ffb4ab' : '#b3261e' },
  };
}

/** Billing details for a new card, empty values left out. */
export function billingDetails(name: string, postalCode: string, line1: string): Members {
  const address: Members = {};
  if (postalCode.trim()) address['postal_code'] = postalCode.trim();
  if (line1.trim()) address['line1'] = line1.trim();
  const details: Members = {};
  if (name.trim()) details['name'] = name.trim();
  if (Object.keys(address).length > 0) details['address'] = address;
  return details;
}

// ---- Collect requests ----

export interface CollectChoice {
  host: CollectionHost;
  amount: number;
  currency: string;
  method: PaymentMethod;
  merchant: MerchantAccount | null;
  cardChoice: string;
  check: CheckFields;
  invoice: InvoiceFields;
}

function cardPaymentMethodId(choice: CollectChoice): string | null {
  if (choice.method !== 'credit-card') return null;
  return choice.cardChoice && choice.cardChoice !== NEW_CARD ? choice.cardChoice : null;
}

/** The `transaction` of a collect request. */
export function collectTransaction(choice: CollectChoice): Members {
  const card = choice.method === 'credit-card';
  const transaction: Members = {
    amount: choice.amount,
    currency: choice.currency,
    action: 'collect',
    type: card ? cardTransactionType(choice.merchant, choice.host) : choice.method,
    paymentMethod: choice.method,
  };
  if (card || choice.host === 'detail') transaction['paymentMethodId'] = cardPaymentMethodId(choice);
  if (choice.method === 'check') Object.assign(transaction, choice.check);
  if (choice.method === 'invoice') Object.assign(transaction, choice.invoice);
  return transaction;
}

/** The `paymentData` of a collect request. */
export function collectPaymentData(choice: CollectChoice): Members {
  const card = choice.method === 'credit-card';
  const data: Members = {
    collect: true,
    currency: choice.currency,
    merchantAccount: choice.merchant?.id ?? null,
    gateway: choice.host === 'detail' && !card ? '' : (choice.merchant?.gateway ?? ''),
    paymentMethod: choice.method,
    paymentMethodId: cardPaymentMethodId(choice),
    cash: { paidAmount: choice.amount },
    check: { ...choice.check },
    invoice: { ...choice.invoice },
  };
  if (choice.host === 'detail') data['paidAmount'] = choice.amount;
  return data;
}

export interface CollectContext {
  uid: string;
  creator: unknown;
  reservation: Members & { id: string };
  targetPrice: number;
  netPaid: number;
}

export function submitPaymentBody(choice: CollectChoice, context: CollectContext): Members {
  return {
    user: context.uid,
    creator: context.creator,
    resId: context.reservation.id,
    reservation: context.reservation,
    transaction: collectTransaction(choice),
    merchantId: choice.merchant?.id ?? null,
    paymentData: collectPaymentData(choice),
    targetPrice: context.targetPrice,
    totalTransactionsPaidAmount: context.netPaid,
    sendNotifications: false,
  };
}

/** Why "Submit payment" is disabled in the detail, or null when it is enabled. */
export function detailSubmitBlocked(choice: Pick<CollectChoice, 'amount' | 'method' | 'merchant' | 'cardChoice'>, busy: boolean): boolean {
  if (busy || !(Number(choice.amount) > 0)) return true;
  return choice.method === 'credit-card' && (!choice.merchant || !choice.cardChoice);
}

// ---- Positions, delete and refund ----

/** The list each host gives the payment history: the form hides deleted transactions. */
export function historyTransactions(transactions: unknown, host: CollectionHost): TransactionRecord[] {
  const all = (Array.isArray(transactions) ? transactions : []).filter(
    (entry): entry is TransactionRecord => Boolean(entry) && typeof entry === 'object',
  );
  return host === 'form' ? all.filter((transaction) => transaction.deleted !== true) : all;
}

/** The transaction's own id, else its position among the listed transactions, from 1. */
export function deletedTransactionId(transaction: TransactionRecord, position: number): string {
  return firstText(transaction.id) || `TR-${position + 1}`;
}

export function deletePaymentBody(transaction: TransactionRecord, position: number, context: Omit<CollectContext, 'reservation'> & { reservationId: string }): Members {
  return {
    user: context.uid,
    creator: context.creator,
    resId: context.reservationId,
    deletedId: deletedTransactionId(transaction, position),
    deletedTransaction: transaction,
    totalTransactionsPaidAmount: context.netPaid,
    targetPrice: context.targetPrice,
  };
}

/** The form's own refund limit: the paid amount less what its refunds say, with its message. */
export function formRefundCheck(transaction: TransactionRecord, amount: number, fallbackCurrency: string): { maximum: number } | { error: string } {
  const refunded = Array.isArray(transaction.refunds)
    ? transaction.refunds.reduce<number>((sum, value) => sum + (numberOrNull(value) ?? 0), 0)
    : (numberOrNull(transaction.refundAmount) ?? numberOrNull(transaction.refundedAmount) ?? 0);
  const paid = numberOrNull(transaction.amount) ?? numberOrNull(transaction.paidAmount) ?? 0;
  const maximum = Math.max(toCents(paid - refunded), 0);
  if (!(amount > 0) || amount > maximum) {
    return { error: `Refund amount must be between 0.01 and ${formatAmount(maximum)} ${transaction.currency || fallbackCurrency}.` };
  }
  return { maximum };
}
