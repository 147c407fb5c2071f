/**
 * The building blocks of report value rules: what counts as present, how numbers and times
 * are read, path resolution, and the value rules several report fields share.
 *
 * "A, else B" in the report rules skips 0 and false as well as absent and empty values,
 * which is what `orElse` does; other parts of the workspace use narrower fallbacks.
 */
import { readDateText } from './reportTime';

export type Members = Record<string, unknown>;

/** A reservation document with its id and the members loading adds. */
export type ReportReservation = Members & {
  id?: string;
  reportAssignedOffer?: Members | null;
  reportJobLogs?: Members[];
  reportTlcRow?: Record<string, unknown> | null;
};

export interface ReportContext {
  timezone: string;
  statusMap: Record<string, string>;
  statusMaps: Partial<Record<'reservation' | 'driver' | 'trip' | 'payment', Record<string, string>>>;
}

export function isObject(value: unknown): value is Members {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * A Firestore timestamp (the SDK's class, or its wire form {seconds, nanoseconds} /
 * {_seconds, _nanoseconds}) or a Date. Gives its milliseconds, or undefined.
 */
export function timestampMilliseconds(value: unknown): number | undefined {
  if (value instanceof Date) return Number.isFinite(value.getTime()) ? value.getTime() : undefined;
  if (!isObject(value)) return undefined;
  if (typeof (value as { toMillis?: unknown }).toMillis === 'function') {
    const millis = (value as unknown as { toMillis(): number }).toMillis();
    return Number.isFinite(millis) ? millis : undefined;
  }
  const keys = Object.keys(value);
  if (keys.length !== 2) return undefined;
  for (const [seconds, nanos] of [
    ['seconds', 'nanoseconds'],
    ['_seconds', '_nanoseconds'],
  ] as const) {
    if (typeof value[seconds] === 'number' && typeof value[nanos] === 'number') {
      return (value[seconds] as number) * 1000 + Math.floor((value[nanos] as number) / 1e6);
    }
  }
  return undefined;
}

export function isTimestamp(value: unknown): boolean {
  return timestampMilliseconds(value) !== undefined;
}

/** Absent, null or the empty text. */
export function isNothing(value: unknown): boolean {
  return value === undefined || value === null || value === '';
}

/** "A, else B": the first value that is not absent, null, the empty text, 0 or false. */
export function orElse(...values: unknown[]): unknown {
  for (const value of values) if (value) return value;
  return undefined;
}

const LEADING_NUMBER = /^\s*([-+]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][-+]?\d+)?)/;

/** "Number of X": the leading decimal number of its text; nothing when there is none. */
export function numberOf(value: unknown): number | undefined {
  if (isNothing(value)) return undefined;
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (typeof value !== 'string') return undefined;
  const match = LEADING_NUMBER.exec(value);
  if (!match) return undefined;
  const parsed = Number(match[1]);
  return Number.isFinite(parsed) ? parsed : undefined;
}

export const NUMERIC_TEXT = /^-?\d+(?:\.\d+)?$/;

/** A value that reads as a finite number: a number, or a numeric text. */
export function finiteOf(value: unknown): number | undefined {
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (typeof value === 'string' && NUMERIC_TEXT.test(value.trim())) return Number(value.trim());
  return undefined;
}

/** A trimmed text of a text or number; '' for anything else. */
export function textOf(value: unknown): string {
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

// ---- Paths ----

interface Segment {
  key: string;
  every: boolean;
  index: number | undefined;
}

const segmentCache = new Map<string, Segment[]>();

function segmentsOf(path: string): Segment[] {
  let segments = segmentCache.get(path);
  if (!segments) {
    segments = path.split('.').map((raw) => {
      if (raw.endsWith('[]')) return { key: raw.slice(0, -2), every: true, index: undefined };
      const indexed = /^(.*)\[(\d+)\]$/.exec(raw);
      if (indexed) return { key: indexed[1]!, every: false, index: Number(indexed[2]) };
      return { key: raw, every: false, index: undefined };
    });
    segmentCache.set(path, segments);
  }
  return segments;
}

function leafOf(value: unknown): unknown {
  const millis = timestampMilliseconds(value);
  return millis === undefined ? value : new Date(millis).toISOString();
}

/**
 * Path resolution: "a.b", "list[]" (every item) and "list[n]" (item n). Timestamps come back
 * as ISO texts. A path with "[]" gives the list of values, any other the first value.
 */
export function resolvePath(root: unknown, path: string): unknown {
  let current: unknown[] = [root];
  for (const segment of segmentsOf(path)) {
    const next: unknown[] = [];
    for (const value of current) {
      if (value === undefined || value === null || typeof value !== 'object') continue;
      const member = (value as Members)[segment.key];
      if (member === undefined || member === null) continue;
      if (segment.every) {
        if (Array.isArray(member)) next.push(...member);
      } else if (segment.index !== undefined) {
        if (Array.isArray(member) && segment.index < member.length) next.push(member[segment.index]);
      } else {
        next.push(member);
      }
    }
    current = next;
    if (current.length === 0) return undefined;
  }
  if (current.length === 0) return undefined;
  if (path.includes('[]')) return current.map(leafOf);
  return leafOf(current[0]);
}

/** A path read inside a value rule: a list gives its first item. */
export function readPath(root: unknown, path: string): unknown {
  const value = resolvePath(root, path);
  return Array.isArray(value) ? value[0] : value;
}

/** The raw member at a dotted path, timestamps untouched (for rules that read times). */
export function rawPath(root: unknown, path: string): unknown {
  let current: unknown = root;
  for (const key of path.split('.')) {
    if (!isObject(current)) return undefined;
    current = current[key];
  }
  return current;
}

// ---- Shared value rules ----

function joinPresent(values: unknown[], separator: string): string {
  return values
    .map((value) => (typeof value === 'string' ? value.trim() : typeof value === 'number' ? String(value) : ''))
    .filter(Boolean)
    .join(separator);
}

function passengerLabel(reservation: Members): string | undefined {
  const passengers = reservation.passengers;
  if (!Array.isArray(passengers) || passengers.length === 0) return undefined;
  const chosen = passengers.find((item) => isObject(item) && item.default) ?? passengers[0];
  if (!isObject(chosen)) return undefined;
  const name = joinPresent([chosen.name, chosen.firstName, chosen.lastName], ' ');
  return (orElse(name, chosen.email, chosen.phone) as string | undefined) ?? undefined;
}

export function clientLabel(reservation: Members): unknown {
  const client = reservation.client;
  if (isObject(client)) {
    if (client.type === 'corporate') return orElse(client.name, client.companyName, client.email, client.id);
    const name = joinPresent([client.name, client.firstName, client.lastName], ' ');
    if (name) return name;
  }
  return passengerLabel(reservation);
}

export function personLabel(value: unknown): unknown {
  if (typeof value === 'string') return value;
  if (!isObject(value)) return undefined;
  const name = joinPresent([value.displayName, value.name, value.firstName, value.lastName], ' ');
  return orElse(name, value.email, value.phone, value.id);
}

export function statusLabel(id: unknown, kind: keyof ReportContext['statusMaps'], context: ReportContext): unknown {
  if (isNothing(id)) return undefined;
  const key = String(id);
  return orElse(context.statusMaps[kind]?.[key], context.statusMap[key], id);
}

/** The first of the price members that reads as a number. */
export function reservationPrice(reservation: Members): number | undefined {
  for (const path of ['generatedPrice', 'price', 'ratesPack.roundedPrice', 'ratesPack.price']) {
    const value = numberOf(readPath(reservation, path));
    if (value !== undefined) return value;
  }
  return undefined;
}

export function totalPaid(reservation: Members): number | undefined {
  const transactions = reservation.transactions;
  if (!Array.isArray(transactions)) return undefined;
  let sum = 0;
  for (const item of transactions) {
    if (!isObject(item) || String(item.status ?? '').toUpperCase() !== 'SUCCESS') continue;
    const amount = numberOf(item.amount);
    if (amount !== undefined) sum += amount;
  }
  return sum > 0 ? sum : undefined;
}

/** The base license number of an object that may hold `dispatchingBaseSnapshot` and `companyProfile`. */
export function baseLicenseNumber(holder: unknown): string | undefined {
  const snapshot = textOf(readPath(holder, 'dispatchingBaseSnapshot.baseLicenseNumber'));
  if (snapshot) return snapshot;
  const licenses = readPath(holder, 'companyProfile') as Members | undefined;
  const list = isObject(licenses) ? licenses.licenses : undefined;
  if (!Array.isArray(list) || list.length === 0) return undefined;
  const tlc = list.find((license) => isObject(license) && String(license.name ?? '').toLowerCase().includes('tlc'));
  const chosen = (tlc ?? list[0]) as unknown;
  const number = isObject(chosen) ? chosen.number : undefined;
  return isNothing(number) ? undefined : String(number);
}

const CARD_METHODS = new Set(['stripe', 'paypal', 'paypal payflow pro', 'credit-card', 'credit card', 'card']);
const NAMED_METHODS: Record<string, string> = { cash: 'Cash', check: 'Check', invoice: 'Invoice' };

export function paymentMethodName(lowerCased: string): string {
  if (CARD_METHODS.has(lowerCased)) return 'Credit card';
  const named = NAMED_METHODS[lowerCased];
  if (named) return named;
  return lowerCased
    .split(/[\s_-]+/)
    .filter(Boolean)
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1))
    .join(' ');
}

export function transactionsOf(reservation: Members): Members[] {
  const list = reservation.transactions;
  if (Array.isArray(list)) return list.filter(isObject);
  const single = reservation.transaction;
  return isObject(single) && Object.keys(single).length > 0 ? [single] : [];
}

export function transactionMethod(transaction: Members): string | undefined {
  for (const candidate of [transaction.type, transaction.paymentMethod]) {
    const text = typeof candidate === 'string' ? candidate.trim().toLowerCase() : '';
    if (text) return paymentMethodName(text);
  }
  return undefined;
}

function callbackOf(transaction: Members): Members {
  const callback = transaction.callback;
  if (isObject(callback)) return callback;
  if (typeof callback === 'string') {
    try {
      const parsed: unknown = JSON.parse(callback);
      return isObject(parsed) ? parsed : {};
    } catch {
      return {};
    }
  }
  return {};
}

export function transactionIds(reservation: Members): string[] {
  return transactionsOf(reservation)
    .map((transaction) => {
      const callback = callbackOf(transaction);
      return orElse(
        transaction.transactionId,
        transaction.id,
        callback.transactionId,
        callback.id,
        callback.PNREF,
        callback.payment_intent,
      );
    })
    .filter((id) => !isNothing(id))
    .map((id) => (typeof id === 'string' ? id : JSON.stringify(id) ?? String(id)));
}

function transactionMilliseconds(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0;
  if (typeof value === 'string' && /^\d+$/.test(value.trim())) return Number(value.trim());
  const stamp = timestampMilliseconds(value);
  if (stamp !== undefined) return stamp;
  if (isObject(value) && typeof value.seconds === 'number') return value.seconds * 1000;
  return 0;
}

export function latestPaymentMethod(reservation: Members): string | undefined {
  const ordered = transactionsOf(reservation)
    .map((transaction, position) => ({ transaction, position, time: transactionMilliseconds(transaction.datetime) }))
    .sort((a, b) => b.time - a.time || a.position - b.position);
  for (const { transaction } of ordered) {
    const method = transactionMethod(transaction);
    if (method) return method;
  }
  return undefined;
}

export function flightText(reservation: Members): string | undefined {
  const codes = joinPresent([reservation.flightIcao, reservation.flightIata], ' / ');
  const text = joinPresent([codes, reservation.flightNumber], ' ');
  return text || undefined;
}

export function airportText(reservation: Members, side: 'origin' | 'destination'): string | undefined {
  const pack = reservation.flightPack;
  if (!isObject(pack)) return undefined;
  const schedule = readPath(pack, `schedule.${side}`);
  const codes = isObject(schedule) ? joinPresent([schedule.code_icao, schedule.code_iata], ' / ') : '';
  const airport = pack[`${side}Airport`];
  const place = isObject(airport) ? joinPresent([airport.city, airport.country], ' / ') : '';
  const name = isObject(airport) ? airport.name : undefined;
  const text = joinPresent([codes, name, place], ' - ');
  return text || undefined;
}

// ---- The assigned offer ----

export function offerName(offer: Members | undefined | null): unknown {
  if (!isObject(offer)) return undefined;
  const general = isObject(offer.general) ? offer.general : {};
  return orElse(
    joinPresent([general.name, general.lastname], ' '),
    joinPresent([general.name, general.lastName], ' '),
    joinPresent([offer.firstName, offer.lastName], ' '),
    offer.name,
    general.displayName,
    offer.email,
  );
}

function firstPresentOf(sources: Array<[unknown, string]>): unknown {
  for (const [root, path] of sources) {
    const value = readPath(root, path);
    if (!isNothing(value)) return value;
  }
  return undefined;
}

export function offerVehiclePlate(reservation: Members): unknown {
  const offer = reservation.reportAssignedOffer;
  return firstPresentOf([
    [reservation, 'tlcAssignmentSnapshot.vehiclePlate'],
    [offer, 'tlcAssignmentSnapshot.vehiclePlate'],
    [offer, 'requestedVehicle.mainInfo.plate'],
    [offer, 'requestedVehicle.mainInfo.licensePlate'],
    [offer, 'requestedVehicle.plate'],
    [offer, 'requestedVehicle.licensePlate'],
  ]);
}

export function driverTlcLicenseNumber(reservation: Members): unknown {
  const offer = reservation.reportAssignedOffer;
  return firstPresentOf([
    [reservation, 'tlcAssignmentSnapshot.driverTlcLicenseNumber'],
    [offer, 'tlcAssignmentSnapshot.driverTlcLicenseNumber'],
    [offer, 'tlc.check.license_number'],
    [offer, 'tlc.number'],
  ]);
}

export function affiliatedBaseNumber(reservation: Members): string | undefined {
  const offer = reservation.reportAssignedOffer;
  const candidates = [
    baseLicenseNumber({ companyProfile: readPath(offer, 'companyProfile') }),
    baseLicenseNumber({ companyProfile: readPath(reservation, 'assignedDriver.companyProfile') }),
    baseLicenseNumber(reservation),
  ];
  return candidates.map((value) => value?.trim()).find(Boolean);
}

// ---- Rates ----

export function extraPrice(reservation: Members, name: string): number | undefined {
  if (!readPath(reservation, `ratesPack.extras.${name}`)) return undefined;
  return numberOf(readPath(reservation, `ratesPack.rates.extras.${name}.price`));
}

function percentageBase(reservation: Members, percentageType: unknown): number | undefined {
  const subtotals = readPath(reservation, 'ratesPack.subtotals');
  const member = (name: string) => (isObject(subtotals) ? subtotals[name] : undefined);
  if (percentageType === 'base') return numberOf(member('afterRideDetails'));
  if (percentageType === 'total') {
    return numberOf(orElse(member('afterAddonsTaxable'), member('afterFixedTaxesTaxable'), member('afterRideDetails')));
  }
  return numberOf(orElse(member('afterRideDetails'), member('afterAddonsTaxable')));
}

export function chargeAmount(reservation: Members, item: Members): number | undefined {
  const unit = numberOf(item.unitValue);
  if (unit !== undefined) return unit;
  if (item.type === 'percentage') {
    const base = percentageBase(reservation, item.percentageType);
    const value = numberOf(item.value);
    return base === undefined || value === undefined ? undefined : (base * value) / 100;
  }
  return numberOf(item.value);
}

export function chargeItems(reservation: Members): Members[] {
  const seen = new Set<string>();
  const items: Members[] = [];
  for (const path of ['ratesPack.validOverrides', 'ratesPack.taxes', 'ratesPack.enabledTaxes', 'ratesPack.subtotals.onBaseTaxList']) {
    const list = resolvePath(reservation, path);
    if (!Array.isArray(list)) continue;
    list.forEach((item, position) => {
      if (!isObject(item)) return;
      const key = !isNothing(item.id) ? `id:${String(item.id)}` : `${String(orElse(item.name, 'item'))}-${position}`;
      if (seen.has(key)) return;
      seen.add(key);
      items.push(item);
    });
  }
  return items;
}

export function chargeSum(reservation: Members, nameTest: (lowerName: string) => boolean): number | undefined {
  let sum: number | undefined;
  for (const item of chargeItems(reservation)) {
    if (!nameTest(String(item.name ?? '').toLowerCase())) continue;
    const amount = chargeAmount(reservation, item);
    if (amount !== undefined) sum = (sum ?? 0) + amount;
  }
  return sum;
}

// ---- Times, as the TLC rules and the offer choice read them ----

/** Unix seconds or milliseconds (above 9 999 999 999), digit texts alike, timestamps and date texts. */
export function readInstant(value: unknown): number | undefined {
  const stamp = timestampMilliseconds(value);
  if (stamp !== undefined) return stamp;
  if (isObject(value)) {
    const seconds = typeof value.seconds === 'number' ? value.seconds : value._seconds;
    return typeof seconds === 'number' && Number.isFinite(seconds) ? seconds * 1000 : undefined;
  }
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return undefined;
    return value > 9_999_999_999 ? value : value * 1000;
  }
  if (typeof value === 'string') {
    const trimmed = value.trim();
    if (!trimmed) return undefined;
    if (/^\d+$/.test(trimmed)) return readInstant(Number(trimmed));
    return readDateText(trimmed);
  }
  return undefined;
}
