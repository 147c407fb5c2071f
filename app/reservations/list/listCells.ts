/** What the reservations list shows in its cells, read from a reservation record. */
import { finiteNumber, paymentStatusLabel, reservationCurrency, reservationListPrice } from '../reservationDerived';
import type { ReservationRecord, StatusRecord, TransactionRecord } from '../reservationRecord';
import { statusDisplayName } from '../reservationStatuses';

type Members = Record<string, unknown>;

export function member(value: unknown, name: string): unknown {
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Members)[name] : undefined;
}

function path(value: unknown, dotted: string): unknown {
  return dotted.split('.').reduce<unknown>((current, name) => member(current, name), value);
}

function text(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

function firstText(...values: unknown[]): string {
  for (const value of values) {
    const found = text(value);
    if (found) return found;
  }
  return '';
}

const PLACE_TEXT_PATHS = [
  'formatted_address',
  'formattedAddress',
  'address',
  'place_name',
  'description',
  'name',
  'address.formatted_address',
  'address.formattedAddress',
  'address.address',
  'location.formatted_address',
  'location.formattedAddress',
  'location.address',
];

/** A location as text: trimmed text, or an object's first non-empty address member. */
export function locationText(location: unknown): string {
  if (typeof location === 'string') return location.trim();
  if (!location || typeof location !== 'object') return '';
  for (const name of PLACE_TEXT_PATHS) {
    const found = text(path(location, name));
    if (found) return found;
  }
  return '';
}

function firstLocation(record: ReservationRecord, paths: readonly string[]): string {
  for (const name of paths) {
    const found = locationText(path(record, name));
    if (found) return found;
  }
  return '';
}

export function pickupText(record: ReservationRecord): string {
  return firstLocation(record, ['pu', 'pickup', 'locations.pu', 'locations.pickup', 'pickupLocation']) || 'Pickup not specified';
}

export function dropoffText(record: ReservationRecord): string {
  return firstLocation(record, ['do', 'dropoff', 'locations.do', 'locations.dropoff', 'dropoffLocation']) || 'Drop-off not specified';
}

export function stopTexts(record: ReservationRecord): string[] {
  for (const name of ['waypoints', 'stops', 'locations.waypoints', 'locations.stops']) {
    const list = path(record, name);
    if (Array.isArray(list)) return list.map((stop) => locationText(stop) || 'Location not specified');
  }
  return [];
}

export interface LocationLine {
  prefix: string;
  text: string;
}

/** "PU", "ST1" … "DO" lines of the route cell and the route preview. */
export function locationLines(record: ReservationRecord): LocationLine[] {
  return [
    { prefix: 'PU', text: pickupText(record) },
    ...stopTexts(record).map((stop, index) => ({ prefix: `ST${index + 1}`, text: stop })),
    { prefix: 'DO', text: dropoffText(record) },
  ];
}

function fullName(value: unknown): string {
  return [text(member(value, 'firstName')), text(member(value, 'lastName'))].filter(Boolean).join(' ');
}

export function passengerCell(record: ReservationRecord): { name: string; contact: string } {
  const first = Array.isArray(record.passengers) ? record.passengers[0] : undefined;
  const passenger = first && typeof first === 'object' ? first : record.passenger;
  const client = record.client;
  const name =
    firstText(member(passenger, 'name')) ||
    fullName(passenger) ||
    firstText(member(client, 'name')) ||
    fullName(client) ||
    'Passenger not specified';
  const contact =
    firstText(member(passenger, 'phone'), member(passenger, 'email'), member(client, 'phone'), member(client, 'email')) || '—';
  return { name, contact };
}

/** A record's display name; a text is used as it stands. */
export function recordDisplayName(value: unknown): string {
  if (typeof value === 'string') return value;
  return (
    firstText(member(value, 'displayName'), member(value, 'companyName'), member(value, 'name')) ||
    fullName(value) ||
    firstText(member(value, 'email'), member(value, 'id')) ||
    '—'
  );
}

function lastSegment(value: unknown): string {
  const raw = typeof value === 'string' ? value : firstText(member(value, 'id'), member(value, 'uid'), member(value, 'path'));
  return raw.split('/').filter(Boolean).pop() ?? '';
}

function catalogName(
  value: unknown,
  catalog: readonly Members[],
  names: readonly string[],
  fallback: string,
): string {
  if (value && typeof value === 'object') {
    const own = firstText(...names.map((name) => member(value, name)));
    if (own) return own;
  }
  const id = lastSegment(value);
  const found = id ? catalog.find((entry) => entry['id'] === id) : undefined;
  return (found && firstText(...names.map((name) => found[name]))) || fallback;
}

export function vehicleName(record: ReservationRecord, vehicleTypes: readonly Members[]): string {
  return catalogName(record.vehicleType ?? record.vehicleTypeId, vehicleTypes, ['type', 'name', 'displayName'], 'Unavailable vehicle type');
}

export function jobName(record: ReservationRecord, jobTypes: readonly Members[]): string {
  return catalogName(record.jobType, jobTypes, ['name', 'type', 'displayName'], 'Unavailable job type');
}

/** "1,234.50", "—" without a price. */
export function priceText(record: ReservationRecord): string {
  const price = reservationListPrice(record);
  if (price === null) return '—';
  return price.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
}

export function priceCurrency(record: ReservationRecord): string {
  return reservationCurrency(record);
}

export type PaymentClass = 'paid' | 'partially-paid' | 'unpaid' | 'neutral';

export function paymentClass(label: string): PaymentClass {
  const folded = label.toLowerCase().replace(/[-_]/g, ' ').trim();
  if (folded === 'paid') return 'paid';
  if (folded === 'partially paid' || folded === 'partial' || folded === 'partiallypaid') return 'partially-paid';
  if (folded === 'unpaid') return 'unpaid';
  return 'neutral';
}

/** The payment label of the row: the derived label, with a stored status id read through the catalog. */
export function paymentLabel(record: ReservationRecord, statuses: readonly StatusRecord[]): string {
  const label = paymentStatusLabel(record);
  return statusDisplayName(label, statuses) || label;
}

const SKIPPED_STATUS = /failed|declined|error|void|deleted|pending|cancelled/i;

export function transactionSummary(record: ReservationRecord): string {
  const transactions = Array.isArray(record.transactions) ? (record.transactions as TransactionRecord[]) : [];
  if (transactions.length === 0) return 'No transactions';
  let cents = 0;
  for (const transaction of transactions) {
    if (!transaction || typeof transaction !== 'object') continue;
    if (transaction.deleted === true || transaction.voided === true) continue;
    if (typeof transaction.status === 'string' && SKIPPED_STATUS.test(transaction.status)) continue;
    const amount = finiteNumber(transaction.amount ?? transaction.paidAmount ?? transaction.value);
    if (amount !== null) cents += Math.round(amount * 100);
  }
  const count = transactions.length;
  return `${count} ${count === 1 ? 'transaction' : 'transactions'} · ${(cents / 100).toFixed(2)}`;
}

export type StatusTone = 'danger' | 'warning' | 'success' | 'neutral';

export function statusTone(label: string): StatusTone {
  const folded = label.toLowerCase();
  if (/unassigned|cancel|declin|reject|late|block/.test(folded)) return 'danger';
  if (/offer|pre[ -]assigned|hold|quote|pending|not started/.test(folded)) return 'warning';
  if (/assigned|accepted|confirm|paid|complete|drop/.test(folded)) return 'success';
  return 'neutral';
}

export interface StatusOption {
  value: string;
  label: string;
}

function currentId(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'object') return firstText(member(value, 'id'));
  return String(value);
}

export function reservationStatusOptions(current: unknown, statuses: readonly StatusRecord[]): StatusOption[] {
  const options = statuses
    .filter((status) => status.type === 'reservation')
    .map((status) => ({ value: status.id, label: status.name || 'Unknown' }));
  const id = currentId(current);
  if (id && !options.some((option) => option.value === id)) {
    options.unshift({ value: id, label: statusDisplayName(current, statuses) || id });
  }
  return options;
}

export function tripStatusOptions(current: unknown, statuses: readonly StatusRecord[]): StatusOption[] {
  const options = statuses
    .filter((status) => status.type === 'trip')
    .map((status) => ({ value: status.id, label: status.name === 'Unassigned' ? 'Not started' : status.name || 'Unknown' }));
  const id = currentId(current);
  if (id && !options.some((option) => option.value === id)) {
    options.unshift({ value: id, label: statusDisplayName(current, statuses) || id });
  }
  return [{ value: '', label: 'Not started' }, ...options];
}

export function tripStatusText(current: unknown, statuses: readonly StatusRecord[]): string {
  const name = statusDisplayName(current, statuses);
  return !name || name === '—' || name === 'Unknown' || name === 'Unassigned' ? 'Not started' : name;
}

export function reservationNumber(record: ReservationRecord): string {
  const number = record.readableId;
  return number !== undefined && number !== null && String(number) !== '' ? String(number) : String(record.id ?? '');
}
