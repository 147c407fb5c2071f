/**
 * Values several views derive from a reservation record. The candidate chains differ per
 * consumer on purpose (each screen has always read its own members), so each chain is
 * written out once here and named after who uses it.
 */
import type { ReservationRecord, TransactionRecord } from './reservationRecord';

type Candidate = (record: ReservationRecord) => unknown;

function member(value: unknown, name: string): unknown {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return undefined;
  return (value as Record<string, unknown>)[name];
}

/** A fare member; a `rateData`/`ratesPack` holding a list of fares yields nothing. */
function fareMember(fare: unknown, name: string): unknown {
  return Array.isArray(fare) ? undefined : member(fare, name);
}

/** A finite number from a number or a numeric text; anything else gives null. */
export function finiteNumber(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : null;
  }
  return null;
}

const manualRoundedPrice: Candidate = (r) => member(r.manualRatesPack, 'roundedPrice');
const manualPrice: Candidate = (r) => member(r.manualRatesPack, 'price');
const rateDataPrice: Candidate = (r) => fareMember(r.rateData, 'price');
const rateDataRoundedPrice: Candidate = (r) => fareMember(r.rateData, 'roundedPrice');
const ratesPackPrice: Candidate = (r) => fareMember(r.ratesPack, 'price');
const ratesPackRoundedPrice: Candidate = (r) => fareMember(r.ratesPack, 'roundedPrice');
const generatedPrice: Candidate = (r) => r.generatedPrice;
const storedPrice: Candidate = (r) => r.price;
const fare: Candidate = (r) => r.fare;
const total: Candidate = (r) => r.total;

interface PriceChain {
  manual: readonly Candidate[];
  automatic: readonly Candidate[];
}

const DETAIL_PRICE: PriceChain = {
  manual: [manualRoundedPrice, manualPrice],
  automatic: [rateDataPrice, rateDataRoundedPrice, ratesPackPrice, generatedPrice, storedPrice],
};
const LIST_PRICE: PriceChain = {
  manual: [manualRoundedPrice, manualPrice],
  automatic: [rateDataPrice, rateDataRoundedPrice, ratesPackPrice, ratesPackRoundedPrice, generatedPrice, fare, total],
};
const INCOME_PRICE: PriceChain = {
  manual: [manualRoundedPrice, manualPrice, generatedPrice, storedPrice],
  automatic: [
    rateDataPrice,
    rateDataRoundedPrice,
    ratesPackPrice,
    ratesPackRoundedPrice,
    generatedPrice,
    storedPrice,
    total,
  ],
};

function chainFor(record: ReservationRecord, chain: PriceChain): readonly Candidate[] {
  // Absent `autoRate` counts as automatic pricing.
  return record.autoRate === false ? chain.manual : chain.automatic;
}

/** First present (non-null) candidate as a number; a non-numeric value gives 0. */
function firstPresentPrice(record: ReservationRecord, chain: PriceChain): number {
  for (const candidate of chainFor(record, chain)) {
    const value = candidate(record);
    if (value !== undefined && value !== null) return finiteNumber(value) ?? 0;
  }
  return 0;
}

/** Reservation price for the detail, its rate and payment tabs and the payment status label. */
export function reservationPrice(record: ReservationRecord): number {
  return firstPresentPrice(record, DETAIL_PRICE);
}

/** Reservation price for income figures. */
export function reservationIncomePrice(record: ReservationRecord): number {
  return firstPresentPrice(record, INCOME_PRICE);
}

/** Reservation price for the list column and CSV: the first finite candidate, or null (shown "—"). */
export function reservationListPrice(record: ReservationRecord): number | null {
  for (const candidate of chainFor(record, LIST_PRICE)) {
    const value = finiteNumber(candidate(record));
    if (value !== null) return value;
  }
  return null;
}

function firstNonEmptyText(values: readonly unknown[]): string | null {
  for (const value of values) {
    if (typeof value === 'string' && value.trim() !== '') return value.trim();
  }
  return null;
}

export const DEFAULT_CURRENCY = 'USD';

/** Currency of the formatted price in the list's CSV "Total". */
export function reservationCsvCurrency(record: ReservationRecord): string {
  return firstNonEmptyText([record.currency, member(record.companyProfile, 'currency')]) ?? DEFAULT_CURRENCY;
}

/** Currency caption of the list's price column, and the detail's currency. */
export function reservationCurrency(record: ReservationRecord): string {
  return (
    firstNonEmptyText([
      member(record.commerce, 'currency'),
      record.currency,
      member(record.companyProfile, 'currency'),
    ]) ?? DEFAULT_CURRENCY
  );
}

/** Currency of income figures, upper-cased. */
export function reservationIncomeCurrency(record: ReservationRecord): string {
  const profile = record.companyProfile;
  return (
    firstNonEmptyText([
      member(record.commerce, 'currency'),
      record.currency,
      member(member(profile, 'commerce'), 'currency'),
      member(profile, 'currency'),
    ]) ?? DEFAULT_CURRENCY
  ).toUpperCase();
}

/** The currency the reservation form works in, from what is chosen and what is stored. */
export function reservationFormCurrency(choices: {
  merchantAccount?: { currency?: unknown; supportedCurrencies?: unknown } | null;
  companyProfile?: { commerce?: unknown } | null;
  stored?: ReservationRecord | null;
}): string {
  const supported = choices.merchantAccount?.supportedCurrencies;
  return (
    firstNonEmptyText([
      choices.merchantAccount?.currency,
      Array.isArray(supported) ? supported[0] : undefined,
      member(choices.companyProfile?.commerce, 'currency'),
      member(choices.stored?.commerce, 'currency'),
    ]) ?? DEFAULT_CURRENCY
  );
}

export type PaymentStatusLabel = 'Paid' | 'Partially paid' | 'Unpaid' | string;

const SKIPPED_TRANSACTION_STATUSES = ['failed', 'declined', 'error', 'void', 'deleted', 'pending', 'cancelled'];

function storedPaymentStatusText(value: unknown): string {
  if (value === null || value === undefined || value === '') return 'Unknown';
  if (typeof value === 'object') {
    for (const name of ['name', 'label', 'status']) {
      const text = member(value, name);
      if (text !== undefined && text !== null && text !== '') return String(text);
    }
    return 'Unknown';
  }
  return String(value);
}

function transactionAmount(transaction: TransactionRecord): number | null {
  return finiteNumber(transaction.amount ?? transaction.paidAmount ?? transaction.value);
}

function isCounted(transaction: TransactionRecord | null | undefined): transaction is TransactionRecord {
  if (!transaction || typeof transaction !== 'object') return false;
  if (transaction.deleted === true || transaction.voided === true) return false;
  const status = typeof transaction.status === 'string' ? transaction.status.toLowerCase() : '';
  return !SKIPPED_TRANSACTION_STATUSES.some((word) => status.includes(word));
}

function toCents(amount: number): number {
  return Math.round(Math.abs(amount) * 100);
}

function isRefundEntry(transaction: TransactionRecord, amount: number): boolean {
  const action = typeof transaction.action === 'string' ? transaction.action.toLowerCase() : '';
  const type = typeof transaction.type === 'string' ? transaction.type.toLowerCase() : '';
  return action === 'refund' || type.includes('refund') || amount < 0;
}

/** Net amount paid in whole cents: collections less refunds, each refund counted once. */
export function netPaidCents(transactions: readonly (TransactionRecord | null | undefined)[]): number {
  // Only refunds that are themselves counted can stand in for a charge's refund flag.
  const refundedIds = new Set<string>();
  for (const transaction of transactions) {
    if (!isCounted(transaction)) continue;
    const amount = transactionAmount(transaction);
    if (amount !== null && isRefundEntry(transaction, amount) && transaction.refundedId) {
      refundedIds.add(String(transaction.refundedId));
    }
  }
  let cents = 0;
  transactions.forEach((transaction, index) => {
    if (!isCounted(transaction)) return;
    const amount = transactionAmount(transaction);
    if (amount === null) return;
    if (isRefundEntry(transaction, amount)) {
      cents -= toCents(amount);
      return;
    }
    cents += toCents(amount);
    const name = transaction.id ? String(transaction.id) : `TR-${index + 1}`;
    if (refundedIds.has(name)) return;
    const refunds = Array.isArray(transaction.refunds) ? transaction.refunds : [];
    const refundCents = refunds.reduce<number>((sum, value) => {
      const refund = finiteNumber(value);
      return refund === null ? sum : sum + toCents(refund);
    }, 0);
    if (transaction.refunded === true) {
      cents -= refunds.length > 0 ? refundCents : toCents(amount);
    } else if (refunds.length > 0) {
      cents -= refundCents;
    }
  });
  return cents;
}

/** "Paid", "Partially paid", "Unpaid", or the stored status text when there are no transactions. */
export function paymentStatusLabel(record: ReservationRecord): PaymentStatusLabel {
  const transactions = Array.isArray(record.transactions) ? record.transactions : [];
  if (transactions.length === 0) return storedPaymentStatusText(record.paymentStatus);
  const paid = netPaidCents(transactions);
  if (paid <= 0) return 'Unpaid';
  const target = Math.round(reservationPrice(record) * 100);
  return target > 0 && paid >= target ? 'Paid' : 'Partially paid';
}
