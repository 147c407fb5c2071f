/**
 * Income figures of a pickup period, computed from the reservation documents and the
 * payment transactions stored inside them. Each currency is summed on its own; cancelled
 * reservations count nowhere.
 */
import type { ReservationRecord, StatusRecord, TransactionRecord } from '../reservations/reservationRecord';
import {
  finiteNumber,
  reservationIncomeCurrency,
  reservationIncomePrice,
} from '../reservations/reservationDerived';
import { localDateOfSeconds, parseDateText } from './incomeDates';

export interface IncomeRow {
  id: string;
  readableId: string;
  day: number;
  currency: string;
  client: string;
  company: string;
  status: string;
  booked: number;
  collected: number;
  refunded: number;
  outstanding: number;
  driverCost: number;
  margin: number;
  transactions: number;
}

export interface IncomeDayBucket {
  day: string;
  label: string;
  booked: number;
  collected: number;
  refunded: number;
}

export interface CurrencySummary {
  currency: string;
  reservations: number;
  booked: number;
  collected: number;
  refunded: number;
  outstanding: number;
  driverCosts: number;
  projectedMargin: number;
  netCollected: number;
  collectionRate: number;
  days: IncomeDayBucket[];
  rows: IncomeRow[];
}

export interface IncomeSummary {
  from: number;
  to: number;
  reservations: ReservationRecord[];
  currencies: CurrencySummary[];
}

export const NOT_SPECIFIED = 'Not specified';

/** Removes binary floating-point noise from sums (0.1 + 0.2) without rounding real amounts. */
export function roundMoney(value: number): number {
  return Math.round(value * 1e6) / 1e6;
}

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

function recordMember(value: unknown, name: string): unknown {
  return value !== null && typeof value === 'object' ? (value as Record<string, unknown>)[name] : undefined;
}

/** The name of a client, passenger or company: a text is itself, an object its best name. */
export function incomeName(value: unknown, fallback = NOT_SPECIFIED): string {
  if (value === null || value === undefined || value === '') return fallback;
  if (typeof value !== 'object') return String(value);
  const record = value as Record<string, unknown>;
  for (const member of ['displayName', 'companyName', 'name']) {
    const candidate = text(record[member]).trim();
    if (candidate) return candidate;
  }
  const fullName = [text(record['firstName']).trim(), text(record['lastName'] ?? record['lastname']).trim()]
    .filter(Boolean)
    .join(' ');
  if (fullName) return fullName;
  for (const member of ['email', 'id']) {
    const candidate = text(record[member]).trim();
    if (candidate) return candidate;
  }
  return fallback;
}

/** Pickup day in Unix seconds from the forms `day` takes in stored records. */
export function pickupDaySeconds(value: unknown): number {
  if (value !== null && typeof value === 'object') {
    const seconds = finiteNumber(recordMember(value, 'seconds') ?? recordMember(value, '_seconds'));
    return seconds ?? 0;
  }
  const numeric = finiteNumber(value);
  if (numeric !== null) return numeric > 10_000_000_000 ? Math.floor(numeric / 1000) : numeric;
  if (typeof value === 'string') {
    const parsed = Date.parse(value);
    return Number.isFinite(parsed) ? Math.floor(parsed / 1000) : 0;
  }
  return 0;
}

export function incomeStatusLabel(reservation: ReservationRecord, statuses: readonly StatusRecord[]): string {
  const status = reservation.reservationStatus;
  if (status === null || status === undefined || status === '') return 'Unknown';
  if (typeof status === 'object') return incomeName(status);
  const id = String(status);
  return statuses.find((candidate) => candidate.id === id)?.name ?? id;
}

function typeOrStatus(transaction: TransactionRecord): string {
  const value = transaction.type ?? transaction.status;
  return text(value).toLowerCase();
}

function absoluteAmount(value: unknown): number {
  return Math.abs(finiteNumber(value) ?? 0);
}

const SKIPPED_STATUS_WORDS = ['delete', 'void', 'failed', 'declined'];

export interface TransactionTotals {
  collected: number;
  refunded: number;
  count: number;
}

/** Collected and refunded amounts, counting a refund recorded twice (flag and entry) once. */
export function incomeTransactionTotals(transactions: unknown): TransactionTotals {
  const totals: TransactionTotals = { collected: 0, refunded: 0, count: 0 };
  if (!Array.isArray(transactions)) return totals;
  const entries = transactions as (TransactionRecord | null | undefined)[];
  const refundedIds = new Set<string>();
  for (const transaction of entries) {
    if (!transaction || typeof transaction !== 'object' || !typeOrStatus(transaction).includes('refund')) continue;
    const id = text(transaction.refundedId ?? transaction.originalTransactionId);
    if (id) refundedIds.add(id);
  }
  for (const transaction of entries) {
    if (!transaction || typeof transaction !== 'object') continue;
    if (transaction.deleted || transaction.voided) continue;
    const status = text(transaction.status).toLowerCase();
    if (SKIPPED_STATUS_WORDS.some((word) => status.includes(word))) continue;
    const signedAmount = finiteNumber(transaction.amount ?? transaction.paidAmount ?? transaction.value) ?? 0;
    const amount = Math.abs(signedAmount);
    const refund = absoluteAmount(transaction.refundAmount ?? transaction.refundedAmount);
    if (typeOrStatus(transaction).includes('refund') || signedAmount < 0) {
      totals.refunded += amount;
    } else {
      totals.collected += amount;
      if (transaction.refunded === true && !refundedIds.has(text(transaction.id))) {
        totals.refunded += refund || amount;
      }
    }
    totals.count += 1;
  }
  totals.collected = roundMoney(totals.collected);
  totals.refunded = roundMoney(totals.refunded);
  return totals;
}

export function buildIncomeRow(reservation: ReservationRecord, statuses: readonly StatusRecord[]): IncomeRow {
  const id = text(reservation.id);
  const readable = text(reservation.readableId);
  const client = reservation.client;
  const booked = reservationIncomePrice(reservation);
  const { collected, refunded, count } = incomeTransactionTotals(reservation.transactions);
  const driverCost = finiteNumber(reservation.driverAmount) ?? 0;
  return {
    id,
    readableId: readable || id,
    day: pickupDaySeconds(reservation.day),
    currency: reservationIncomeCurrency(reservation),
    client: incomeName(client === null || client === undefined || client === '' ? reservation.passenger : client),
    company: incomeName(reservation.companyProfile),
    status: incomeStatusLabel(reservation, statuses),
    booked,
    collected,
    refunded,
    outstanding: roundMoney(Math.max(0, booked - collected + refunded)),
    driverCost,
    margin: roundMoney(booked - driverCost - refunded),
    transactions: count,
  };
}

const dayLabelFormat = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric' });

/** One empty bucket per local calendar day from the date of `from` to the date of `to`. */
export function emptyDayBuckets(from: number, to: number): IncomeDayBucket[] {
  const first = parseDateText(localDateOfSeconds(from));
  const last = parseDateText(localDateOfSeconds(to));
  if (!first || !last) return [];
  const buckets: IncomeDayBucket[] = [];
  for (let date = first; date.getTime() <= last.getTime(); date = new Date(date.getFullYear(), date.getMonth(), date.getDate() + 1)) {
    buckets.push({ day: localDateOfSeconds(date.getTime() / 1000), label: dayLabelFormat.format(date), booked: 0, collected: 0, refunded: 0 });
  }
  return buckets;
}

function summarizeCurrency(currency: string, rows: IncomeRow[], from: number, to: number): CurrencySummary {
  const days = emptyDayBuckets(from, to);
  const byDay = new Map(days.map((bucket) => [bucket.day, bucket]));
  const sum = (pick: (row: IncomeRow) => number) => roundMoney(rows.reduce((total, row) => total + pick(row), 0));
  for (const row of rows) {
    const day = localDateOfSeconds(row.day);
    let bucket = byDay.get(day);
    if (!bucket) {
      bucket = { day, label: day, booked: 0, collected: 0, refunded: 0 };
      byDay.set(day, bucket);
      days.push(bucket);
    }
    bucket.booked = roundMoney(bucket.booked + row.booked);
    bucket.collected = roundMoney(bucket.collected + row.collected);
    bucket.refunded = roundMoney(bucket.refunded + row.refunded);
  }
  const booked = sum((row) => row.booked);
  const collected = sum((row) => row.collected);
  const refunded = sum((row) => row.refunded);
  const netCollected = roundMoney(collected - refunded);
  return {
    currency,
    reservations: rows.length,
    booked,
    collected,
    refunded,
    outstanding: sum((row) => row.outstanding),
    driverCosts: sum((row) => row.driverCost),
    projectedMargin: sum((row) => row.margin),
    netCollected,
    collectionRate: booked === 0 ? 0 : Math.min(100, Math.max(0, (netCollected / booked) * 100)),
    days,
    rows,
  };
}

/**
 * The income summary of a pickup period. Pure: the statuses (from the company resources
 * store) only name status ids; without them a status id is its own label.
 */
export function summarizeIncome(
  reservations: readonly ReservationRecord[],
  from: number,
  to: number,
  statuses: readonly StatusRecord[] = [],
): IncomeSummary {
  const kept: ReservationRecord[] = [];
  const rowsByCurrency = new Map<string, IncomeRow[]>();
  for (const reservation of reservations) {
    if (!reservation || typeof reservation !== 'object') continue;
    const row = buildIncomeRow(reservation, statuses);
    if (row.status.toLowerCase().includes('cancel')) continue;
    kept.push(reservation);
    const rows = rowsByCurrency.get(row.currency) ?? [];
    rows.push(row);
    rowsByCurrency.set(row.currency, rows);
  }
  const codes = [...rowsByCurrency.keys()].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  return {
    from,
    to,
    reservations: kept,
    currencies: codes.map((code) => summarizeCurrency(code, rowsByCurrency.get(code) ?? [], from, to)),
  };
}

/** The company profile id of a reservation: the last path segment of `companyProfile`. */
export function reservationCompanyProfileId(reservation: ReservationRecord): string {
  const profile = reservation.companyProfile as unknown;
  let reference = '';
  if (typeof profile === 'string') reference = profile;
  else if (profile && typeof profile === 'object') {
    const record = profile as Record<string, unknown>;
    reference = text(record['id'] || record['uid'] || record['path']);
  }
  const segments = reference.split('/').filter(Boolean);
  return segments[segments.length - 1] ?? '';
}

/** Keeps the reservations of one company profile; an empty id keeps all. */
export function filterByCompanyProfile(
  reservations: readonly ReservationRecord[],
  companyProfileId: string,
): ReservationRecord[] {
  if (!companyProfileId) return [...reservations];
  return reservations.filter(
    (reservation) =>
      reservationCompanyProfileId(reservation) === companyProfileId ||
      reservation.companyProfileId === companyProfileId,
  );
}

/** The client id of a reservation, however the client is named in it. */
export function incomeClientId(reservation: ReservationRecord): string {
  const client = reservation.client as unknown;
  if (typeof client === 'string' && client) return client;
  if (client && typeof client === 'object') {
    const record = client as Record<string, unknown>;
    const id = text(record['id'] || record['uid']);
    if (id) return id;
  }
  return text(
    reservation.clientId ||
      reservation.clientUid ||
      recordMember(reservation.passenger, 'clientId') ||
      recordMember(reservation.passenger, 'uid'),
  );
}

/**
 * The summary of the default company profile's currency, else the first one. The profiles
 * come from the company resources store.
 */
export function primaryCurrencySummary(
  summary: IncomeSummary | null | undefined,
  companyProfiles: readonly Record<string, unknown>[],
): CurrencySummary | undefined {
  if (!summary) return undefined;
  const profile = companyProfiles.find((candidate) => Boolean(candidate['default'] || candidate['isDefault']));
  const code = text(recordMember(profile?.['commerce'], 'currency') || profile?.['currency']).toUpperCase();
  return summary.currencies.find((candidate) => code !== '' && candidate.currency === code) ?? summary.currencies[0];
}
