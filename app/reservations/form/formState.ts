/**
 * The reservation form's editable state, the company data it is entered against, and the
 * selections and totals derived from the two. Everything here is plain data: the view owns
 * the reactivity.
 */
import type { PaymentMethod } from '../../payments/paymentCollection';
import { paymentTotals, type PaymentTotals } from '../../payments/paymentTotals';
import { finiteNumber, reservationFormCurrency } from '../reservationDerived';
import type { PlaceRecord, ReservationRecord, StatusRecord, StopRecord } from '../reservationRecord';
import { AIRPORT_JOB_TYPE_IDS, DRIVER_STATUS_NAMES, findStatusByName } from '../reservationStatuses';

export type Members = Record<string, unknown>;
export type FormRecord = Members & { id: string };

export interface FormStop {
  key: string;
  address: string;
  waitingTime: number | string | null;
  [member: string]: unknown;
}

export interface FormRateRow {
  key: string;
  reference: string;
  units: number | string | null;
  unitPrice: number | string | null;
  taxable: boolean;
  requested?: boolean;
  requestedKey?: string;
}

export interface FormPassenger extends Members {
  key: string;
}

export interface FormAddOn extends Members {
  id?: string;
  qty: number;
}

export interface NewClientFields {
  type: 'individual' | 'corporate';
  name: string;
  firstName: string;
  lastName: string;
  email: string;
  phone: string;
  additionalPhone: string;
}

/** The four notification switches of one medium (e-mail or SMS). */
export interface NotificationSwitches {
  confirmation: boolean;
  receipt: boolean;
  driverNotice: boolean;
  quote: boolean;
}

export interface CalculatedRoute {
  pu: PlaceRecord | null;
  destination: PlaceRecord | null;
  stops: StopRecord[];
  path: { lat: number; lng: number }[];
  distanceMeters: number | null;
  miles: number | null;
}

export interface ReservationFormState {
  readableId: string;
  companyProfileId: string;
  serviceTypeId: string;
  vehicleTypeId: string;
  date: string;
  time: string;
  pickup: string;
  dropoff: string;
  waypoints: FormStop[];
  route: CalculatedRoute | null;
  minutesQty: number | null;
  flightAirline: string;
  flightNumber: string;
  flightIata: string;
  flightIcao: string;
  flightPack: Members | null;
  promoCodes: string[];
  geofenceIds: string[];
  passengerQty: number | string | null;
  luggageQty: number | string | null;
  passengerNote: string;
  driverNote: string;
  allNote: string;
  childSeat: boolean;
  accessible: boolean;
  meetAndGreet: boolean;
  petFriendly: boolean;
  dispatcherId: string;
  publishAnticipation: number | string | null;
  driverStatus: string;
  assignedDriver: string;
  driverAmount: number | string | null;
  reservationStatus: string;
  tripStatus: string | null;
  selectedAddons: FormAddOn[];
  autoRate: boolean;
  rateData: Members | null;
  manualRates: FormRateRow[];
  saleTax: number | string | null;
  creditCardFee: number | string | null;
  requestQuote: boolean;
  quoteRequest: boolean;
  quoteSentAt: number | null;
  clientId: string;
  newClient: NewClientFields;
  passengers: FormPassenger[];
  merchantId: string;
  paymentStatus: string;
  paymentMethod: PaymentMethod | '';
  collectAmount: number | string | null;
  paymentMethodId: string;
  cardName: string;
  billingZip: string;
  billingAddress: string;
  check: { companyName: string; address: string; routing: string; account: string };
  invoice: { companyName: string; address: string; ein: string; email: string };
  emailChoices: NotificationSwitches;
  smsChoices: NotificationSwitches;
}

/** The company data the form is entered against, loaded when it opens. */
export interface FormResources {
  companyProfiles: FormRecord[];
  clients: FormRecord[];
  vehicleTypes: FormRecord[];
  serviceTypes: FormRecord[];
  addOns: FormRecord[];
  geofences: FormRecord[];
  jobTypes: FormRecord[];
  statuses: StatusRecord[];
  merchantAccounts: FormRecord[];
  drivers: Members[];
  dispatchers: Members[];
}

export const NEW_CLIENT_ID = '__new';

export function emptyResources(): FormResources {
  return {
    companyProfiles: [],
    clients: [],
    vehicleTypes: [],
    serviceTypes: [],
    addOns: [],
    geofences: [],
    jobTypes: [],
    statuses: [],
    merchantAccounts: [],
    drivers: [],
    dispatchers: [],
  };
}

// Local keys of stops, rate rows and passengers (never saved) come from the lookups' helper.
export { localKey } from './lookups';

// ---- Small readers ----

export function textOf(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return '';
}

export function memberOf(value: unknown, name: string): unknown {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return undefined;
  return (value as Members)[name];
}

export function isMembers(value: unknown): value is Members {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** The id of an embedded record (`id`, else `uid`) or the text itself. */
export function idOf(value: unknown): string {
  if (isMembers(value)) return textOf(value['id']).trim() || textOf(value['uid']).trim();
  return textOf(value).trim();
}

/** A record's display name: the first non-empty of the usual naming members, else "Record". */
export function recordDisplayName(record: unknown): string {
  if (!isMembers(record)) return 'Record';
  for (const name of ['displayName', 'companyName', 'name', 'type']) {
    const text = textOf(record[name]).trim();
    if (text) return text;
  }
  const person = [record['firstName'], record['lastName']].map((part) => textOf(part).trim()).filter(Boolean).join(' ');
  if (person) return person;
  return textOf(record['email']).trim() || textOf(record['id']).trim() || 'Record';
}

export function findById<T extends Members>(list: readonly T[], id: string): T | null {
  if (!id) return null;
  return list.find((record) => idOf(record) === id) ?? null;
}

/** Upper-case codes without duplicates or empties, in their order. */
export function normalisedPromoCodes(codes: readonly unknown[]): string[] {
  const seen = new Set<string>();
  for (const code of codes) {
    const text = textOf(code).trim().toUpperCase();
    if (text) seen.add(text);
  }
  return [...seen];
}

// ---- The initial state ----

function defaultOf(records: readonly Members[]): string {
  return idOf(records.find((record) => record['default'] === true) ?? records[0]);
}

export function unassignedDriverStatus(statuses: readonly StatusRecord[]): string {
  const driverStatuses = statuses.filter((status) => status.type === 'driver');
  const named = findStatusByName(driverStatuses, DRIVER_STATUS_NAMES.unassigned);
  return (named ?? driverStatuses[0])?.id ?? '';
}

export function initialFormState(resources: FormResources): ReservationFormState {
  return {
    readableId: '',
    companyProfileId: defaultOf(resources.companyProfiles),
    serviceTypeId: '',
    vehicleTypeId: '',
    date: '',
    time: '',
    pickup: '',
    dropoff: '',
    waypoints: [],
    route: null,
    minutesQty: 60,
    flightAirline: '',
    flightNumber: '',
    flightIata: '',
    flightIcao: '',
    flightPack: null,
    promoCodes: [],
    geofenceIds: [],
    passengerQty: null,
    luggageQty: 0,
    passengerNote: '',
    driverNote: '',
    allNote: '',
    childSeat: false,
    accessible: false,
    meetAndGreet: false,
    petFriendly: false,
    dispatcherId: '',
    publishAnticipation: 0,
    driverStatus: unassignedDriverStatus(resources.statuses),
    assignedDriver: '',
    driverAmount: null,
    reservationStatus: '',
    tripStatus: null,
    selectedAddons: [],
    autoRate: true,
    rateData: null,
    manualRates: [],
    saleTax: 0,
    creditCardFee: 0,
    requestQuote: false,
    quoteRequest: false,
    quoteSentAt: null,
    clientId: '',
    newClient: { type: 'individual', name: '', firstName: '', lastName: '', email: '', phone: '', additionalPhone: '' },
    passengers: [],
    merchantId: defaultOf(resources.merchantAccounts),
    paymentStatus: '',
    paymentMethod: 'credit-card',
    collectAmount: 0,
    paymentMethodId: '',
    cardName: '',
    billingZip: '',
    billingAddress: '',
    check: { companyName: '', address: '', routing: '', account: '' },
    invoice: { companyName: '', address: '', ein: '', email: '' },
    emailChoices: { confirmation: true, receipt: true, driverNotice: true, quote: false },
    smsChoices: { confirmation: false, receipt: false, driverNotice: false, quote: false },
  };
}

// ---- Derived selections ----

export interface FormSelections {
  companyProfile: FormRecord | null;
  serviceType: FormRecord | null;
  vehicleType: FormRecord | null;
  merchantAccount: FormRecord | null;
  /** The service type merged over its job type, or null without a service type. */
  job: Members | null;
  timeZone: string;
  hourly: boolean;
  airport: boolean;
  currency: string;
}

/** The service type merged over its job type (Part of the record as `jobType`). */
export function jobOf(serviceType: Members | null, jobTypes: readonly Members[]): Members | null {
  if (!serviceType) return null;
  const reference = serviceType['jobType'];
  const jobTypeId = idOf(reference);
  const jobType = findById(jobTypes as Members[], jobTypeId) ?? (isMembers(reference) ? reference : null);
  const type = textOf(serviceType['type']).trim() || textOf(jobType?.['type']).trim() || null;
  return { ...(jobType ?? {}), ...serviceType, id: idOf(serviceType), jobType: jobTypeId || idOf(jobType), type };
}

function lower(value: unknown): string {
  return textOf(value).toLowerCase();
}

export function isAirportJob(serviceType: Members | null, job: Members | null): boolean {
  if (!serviceType || !job) return false;
  const ids = [idOf(serviceType), idOf(job), idOf(serviceType['jobType'])];
  if (ids.some((id) => AIRPORT_JOB_TYPE_IDS.includes(id))) return true;
  const name = lower(job['name']) || lower(serviceType['name']);
  const type = lower(job['type']) || lower(serviceType['type']);
  return name.includes('airport') || type.includes('airport');
}

export function isHourlyJob(serviceType: Members | null, job: Members | null): boolean {
  const type = textOf(job?.['type']).trim() || textOf(serviceType?.['type']).trim();
  return type.toLowerCase() === 'hourly';
}

/** The vehicle types a service offers: those its `vehicleType` list names, or all. */
export function offeredVehicleTypes(serviceType: Members | null, vehicleTypes: readonly FormRecord[]): FormRecord[] {
  const listed = serviceType && Array.isArray(serviceType['vehicleType']) ? (serviceType['vehicleType'] as unknown[]).map(idOf).filter(Boolean) : [];
  return listed.length === 0 ? [...vehicleTypes] : vehicleTypes.filter((vehicle) => listed.includes(idOf(vehicle)));
}

export function formTimeZone(state: ReservationFormState, profile: Members | null, loaded: ReservationRecord | null): string {
  const own = textOf(profile?.['timeZone']).trim();
  if (own) return own;
  const embedded = loaded && isMembers(loaded.companyProfile) ? loaded.companyProfile : null;
  if (embedded && idOf(embedded) === state.companyProfileId) return textOf(embedded['timeZone']).trim();
  return '';
}

export function formSelections(state: ReservationFormState, resources: FormResources, loaded: ReservationRecord | null): FormSelections {
  const companyProfile = findById(resources.companyProfiles, state.companyProfileId);
  const serviceType = findById(resources.serviceTypes, state.serviceTypeId);
  const vehicleType = findById(resources.vehicleTypes, state.vehicleTypeId);
  const merchantAccount = findById(resources.merchantAccounts, state.merchantId);
  const job = jobOf(serviceType, resources.jobTypes);
  return {
    companyProfile,
    serviceType,
    vehicleType,
    merchantAccount,
    job,
    timeZone: formTimeZone(state, companyProfile, loaded),
    hourly: isHourlyJob(serviceType, job),
    airport: isAirportJob(serviceType, job),
    currency: reservationFormCurrency({
      merchantAccount: merchantAccount as { currency?: unknown } | null,
      companyProfile: companyProfile as { commerce?: unknown } | null,
      stored: loaded,
    }),
  };
}

// ---- Price and balance ----

export interface ManualTotals {
  subtotal: number;
  tax: number;
  cardFee: number;
  total: number;
}

const numberOrZero = (value: unknown) => finiteNumber(value) ?? 0;

export function manualTotals(rows: readonly Pick<FormRateRow, 'units' | 'unitPrice' | 'taxable'>[], saleTax: unknown, creditCardFee: unknown): ManualTotals {
  const amountOf = (row: Pick<FormRateRow, 'units' | 'unitPrice'>) => numberOrZero(row.units) * numberOrZero(row.unitPrice);
  const subtotal = rows.reduce((sum, row) => sum + amountOf(row), 0);
  const taxableSum = rows.filter((row) => row.taxable).reduce((sum, row) => sum + amountOf(row), 0);
  const tax = (taxableSum * numberOrZero(saleTax)) / 100;
  const cardFee = ((subtotal + tax) * numberOrZero(creditCardFee)) / 100;
  return { subtotal, tax, cardFee, total: subtotal + tax + cardFee };
}

/** What the reservation costs as entered: the fare's price, or the manual total. */
export function formPrice(state: Pick<ReservationFormState, 'autoRate' | 'rateData' | 'manualRates' | 'saleTax' | 'creditCardFee'>, loaded: ReservationRecord | null): number {
  if (!state.autoRate) return manualTotals(state.manualRates, state.saleTax, state.creditCardFee).total;
  const fare = state.rateData;
  return finiteNumber(fare?.['price']) ?? finiteNumber(fare?.['roundedPrice']) ?? finiteNumber(loaded?.generatedPrice) ?? 0;
}

export function formPaymentTotals(price: number, loaded: ReservationRecord | null): PaymentTotals {
  return paymentTotals(loaded?.transactions ?? [], price);
}
