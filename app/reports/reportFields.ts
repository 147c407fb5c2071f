/**
 * The report field catalog: every field a report column or filter rule can name, written once
 * as data, and the generic code that looks fields up and computes their values.
 */
import { applyParseRule, type FieldType, type ParseRule } from './reportFormat';
import {
  airportText,
  baseLicenseNumber,
  chargeSum,
  clientLabel,
  driverTlcLicenseNumber,
  extraPrice,
  flightText,
  isObject,
  latestPaymentMethod,
  numberOf,
  offerName,
  offerVehiclePlate,
  orElse,
  personLabel,
  readPath,
  reservationPrice,
  resolvePath,
  statusLabel,
  totalPaid,
  transactionIds,
  transactionMethod,
  transactionsOf,
  type Members,
  type ReportContext,
  type ReportReservation,
} from './reportValues';
import { TLC_COLUMNS, tlcColumnValue, type TlcColumn } from './tlcTripRecord';
import { clockText, dateText, wallClockAt } from './reportTime';
import { reservationTimeZone } from './reportFormat';

export type ValueRule = (reservation: ReportReservation, context: ReportContext) => unknown;

export interface ReportField {
  path: string;
  label: string;
  type: FieldType;
  collection: boolean;
  derived: boolean;
  fillable: boolean;
  category?: string;
  parseWith?: ParseRule;
  value?: ValueRule;
}

// ---- The report field list (all derived) ----

function scheduledWall(reservation: ReportReservation, context: ReportContext) {
  const day = reservation.day;
  if (typeof day !== 'number' || !day) return undefined;
  return wallClockAt(day * 1000, reservationTimeZone(reservation, context));
}

const TLC_PATHS: Record<TlcColumn, string> = {
  dispatching_base_number: 'report.tlcDispatchingBaseNumber',
  pickup_date: 'report.tlcPickupDate',
  pickup_time: 'report.tlcPickupTime',
  TLC_drivers_license_number: 'report.tlcDriverLicenseNumber',
  license_plate: 'report.tlcVehiclePlate',
  affiliated_base_number: 'report.tlcAffiliatedBaseNumber',
  pickup_location_type: 'report.tlcPickupLocationType',
  pickup_location_name: 'report.tlcPickupLocationName',
  pickup_longitude: 'report.tlcPickupLongitude',
  pickup_latitude: 'report.tlcPickupLatitude',
  dropoff_date: 'report.tlcDropoffDate',
  dropoff_time: 'report.tlcDropoffTime',
  dropoff_location_type: 'report.tlcDropoffLocationType',
  dropoff_location_name: 'report.tlcDropoffLocationName',
  dropoff_longitude: 'report.tlcDropoffLongitude',
  dropoff_latitude: 'report.tlcDropoffLatitude',
  congestion_zone_flag: 'report.tlcCongestionZoneFlag',
  shared_request_flag: 'report.tlcSharedRequestFlag',
  shared_match_flag: 'report.tlcSharedMatchFlag',
  access_a_ride_flag: 'report.tlcAccessARideFlag',
  WAV_request_flag: 'report.tlcWavRequestFlag',
  request_date: 'report.tlcRequestDate',
  request_time: 'report.tlcRequestTime',
  originating_base_number: 'report.tlcOriginatingBaseNumber',
  on_scene_date: 'report.tlcOnSceneDate',
  on_scene_time: 'report.tlcOnSceneTime',
};

/** The 26 TLC fields in catalog order, each path with its TLC column name. */
export const TLC_FIELDS: ReadonlyArray<{ path: string; column: TlcColumn }> = TLC_COLUMNS.map((column) => ({
  path: TLC_PATHS[column],
  column,
}));
const TLC_COLUMN_OF_PATH = new Map(TLC_FIELDS.map(({ path, column }) => [path, column]));

type Row = [path: string, label: string, type: FieldType, rule: ValueRule, parseWith?: ParseRule];

const scheduledRows: Row[] = [
  ['report.readableId', 'Reservation #', 'number', (r) => r.readableId],
  [
    'report.scheduledAt',
    'Scheduled at',
    'date',
    (r, c) => {
      const wall = scheduledWall(r, c);
      return wall && `${dateText(wall)} ${clockText(wall)}`;
    },
    'timezone-day',
  ],
  ['report.scheduledDate', 'Scheduled date', 'date', (r, c) => { const wall = scheduledWall(r, c); return wall && dateText(wall); }, 'timezone-day'],
  ['report.scheduledTime', 'Scheduled time', 'string', (r, c) => { const wall = scheduledWall(r, c); return wall && clockText(wall); }, 'timezone-day'],
];

const tlcRows: Row[] = TLC_FIELDS.map(({ path, column }) => [path, column, 'string', (r) => tlcColumnValue(r, column)]);

const otherReportRows: Row[] = [
  ['report.clientName', 'Client', 'string', (r) => clientLabel(r)],
  ['report.companyProfileName', 'Company profile', 'string', (r) => readPath(r, 'companyProfile.name')],
  [
    'report.vehicleTypeName',
    'Vehicle type',
    'string',
    (r) => orElse(readPath(r, 'vehicleType.type'), readPath(r, 'vehicleType.description'), readPath(r, 'vehicleType.name')),
  ],
  [
    'report.jobTypeName',
    'Job type',
    'string',
    (r) => orElse(readPath(r, 'jobType.name'), readPath(r, 'jobType.type'), readPath(r, 'jobType.jobTypeConstName')),
  ],
  ['report.reservationStatus', 'Reservation status', 'string', (r, c) => statusLabel(r.reservationStatus, 'reservation', c)],
  ['report.driverStatus', 'Driver status', 'string', (r, c) => statusLabel(r.driverStatus, 'driver', c)],
  ['report.tripStatus', 'Trip status', 'string', (r, c) => statusLabel(r.tripStatus, 'trip', c)],
  ['report.paymentStatus', 'Payment status', 'string', (r, c) => statusLabel(r.paymentStatus, 'payment', c)],
  ['report.pickupAddress', 'Pickup address', 'string', (r) => orElse(readPath(r, 'pu.formatted_address'), readPath(r, 'pu.description'))],
  ['report.dropoffAddress', 'Dropoff address', 'string', (r) => orElse(readPath(r, 'do.formatted_address'), readPath(r, 'do.description'))],
  ['report.flight', 'Flight', 'string', (r) => flightText(r)],
  ['report.originAirport', 'Origin airport', 'string', (r) => airportText(r, 'origin')],
  ['report.destinationAirport', 'Destination airport', 'string', (r) => airportText(r, 'destination')],
  ['report.assignedDriver', 'Assigned driver', 'string', (r) => personLabel(r.assignedDriver)],
  ['report.dispatcher', 'Dispatcher', 'string', (r) => personLabel(r.dispatcher)],
  ['report.price', 'Price', 'number', (r) => reservationPrice(r)],
  ['report.totalPaid', 'Total paid', 'number', (r) => totalPaid(r)],
  [
    'report.passengerQty',
    'Passenger qty',
    'number',
    (r) => orElse(readPath(r, 'passenger.qty'), Array.isArray(r.passengers) ? r.passengers.length : undefined),
  ],
  ['report.luggageQty', 'Luggage qty', 'number', (r) => readPath(r, 'passenger.luggage')],
  ['report.timezone', 'Company timezone', 'string', (r) => readPath(r, 'companyProfile.timeZone')],
];

function reportFieldOf([path, label, type, value, parseWith]: Row): ReportField {
  return {
    path,
    label,
    type,
    collection: false,
    derived: true,
    fillable: true,
    ...(TLC_COLUMN_OF_PATH.has(path) ? { category: 'tlc' } : {}),
    ...(parseWith ? { parseWith } : {}),
    value,
  };
}

export const REPORT_FIELD_LIST: readonly ReportField[] = [...scheduledRows, ...tlcRows, ...otherReportRows].map(reportFieldOf);

// ---- The reservation field list ----

const offerOf = (r: ReportReservation): Members | undefined => (isObject(r.reportAssignedOffer) ? r.reportAssignedOffer : undefined);
const fromOffer = (path: string): ValueRule => (r) => {
  const offer = offerOf(r);
  return offer ? readPath(offer, path) : undefined;
};
const numberAt = (path: string): ValueRule => (r) => numberOf(readPath(r, path));
const hasAny = (name: string, words: string[]) => words.some((word) => name.includes(word));

const DERIVED_RULES: Record<string, ValueRule> = {
  'report.flight': (r) => flightText(r),
  'report.originAirport': (r) => airportText(r, 'origin'),
  'report.destinationAirport': (r) => airportText(r, 'destination'),
  'report.assignedOfferName': (r) => offerName(offerOf(r)),
  'report.assignedOfferEmail': fromOffer('email'),
  'report.assignedOfferRole': (r) => {
    const offer = offerOf(r);
    if (!offer) return undefined;
    const parts = [offer.subrole, offer.role].filter((part) => typeof part === 'string' && part.trim() !== '');
    return parts.length ? parts.join(' ') : undefined;
  },
  'report.assignedOfferPhone': (r) => {
    const offer = offerOf(r);
    if (!offer) return undefined;
    const phones = Array.isArray(offer.phones) ? offer.phones : [];
    return orElse(phones.find((phone) => typeof phone === 'string' ? phone.trim() !== '' : Boolean(phone)), offer.phone);
  },
  'report.assignedOfferVehiclePlate': (r) => offerVehiclePlate(r),
  'report.assignedOfferDmvNumber': fromOffer('dmv.number'),
  'report.assignedOfferDmvExpiration': fromOffer('dmv.expiration'),
  'report.assignedOfferTlcNumber': (r) => driverTlcLicenseNumber(r),
  'report.assignedOfferTlcHolder': (r) => {
    const offer = offerOf(r);
    if (!offer?.tlc) return undefined;
    return orElse(readPath(offer, 'tlc.check.name'), offerName(offer));
  },
  'report.assignedOfferTlcType': fromOffer('tlc.check.type'),
  'report.assignedOfferTlcExpiration': (r) => {
    const offer = offerOf(r);
    if (!offer?.tlc) return undefined;
    return orElse(readPath(offer, 'tlc.check.expiration_date'), readPath(offer, 'tlc.expiration'));
  },
  'report.assignedOfferTlcWheelchairTrained': (r) => {
    const check = readPath(offerOf(r), 'tlc.check');
    return isObject(check) ? Boolean(check.wheelchair_accessible_trained) : undefined;
  },
  'report.rateStopsCount': (r) => {
    const list = resolvePath(r, 'ratesPack.stops');
    return Array.isArray(list) && list.length > 0 ? list.length : undefined;
  },
  'report.rateStopUnitPrice': numberAt('ratesPack.rates.stop'),
  'report.rateStopsAmount': numberAt('ratesPack.subtotals.stops'),
  'report.rateWaitingTimeMinutes': numberAt('ratesPack.subtotals.waitingTimeMinutesTotal'),
  'report.rateWaitingTimeUnitPrice': (r) => {
    const perHour = numberOf(readPath(r, 'ratesPack.rates.waitingTime'));
    return perHour === undefined ? undefined : perHour / 60;
  },
  'report.rateWaitingTimeAmount': numberAt('ratesPack.subtotals.waitingTimePriceTotal'),
  'report.accessibleExtraPrice': (r) => extraPrice(r, 'accessible'),
  'report.childSeatExtraPrice': (r) => extraPrice(r, 'childSeat'),
  'report.meetAndGreetExtraPrice': (r) => extraPrice(r, 'meetAndGreet'),
  'report.petFriendlyExtraPrice': (r) => extraPrice(r, 'petFriendly'),
  'report.saleTaxPercent': numberAt('companyProfile.saleTax'),
  'report.saleTaxAmount': numberAt('ratesPack.subtotals.afterSaleTaxUnit'),
  'report.creditCardFeePercent': numberAt('companyProfile.creditCardFee'),
  'report.creditCardFeeNoTaxableAmount': numberAt('ratesPack.subtotals.creditCardFeeUnitNoTaxable'),
  'report.creditCardFeeTaxableAmount': numberAt('ratesPack.subtotals.creditCardFeeUnitTaxable'),
  'report.latestPaymentMethod': (r) => latestPaymentMethod(r),
  'report.tlcTripType': () => 'No compartido',
  'report.sharedRideFlag': () => 'N',
  'report.dispatchingBaseNumber': (r) => baseLicenseNumber(r),
  'report.airportFare': (r) => chargeSum(r, (name) => hasAny(name, ['airport', 'jfk', 'lga', 'ewr', 'port authority'])),
  'report.congestionFee': (r) => chargeSum(r, (name) => name.includes('congest')),
  'transactions[].paymentMethod': (r) => transactionsOf(r).map(transactionMethod).filter((method) => method !== undefined),
  'report.transactionIds': (r) => transactionIds(r),
};

// Each line: path, label, type (text is "string"), flags ("list", "derived"), parse rule, group.
const RESERVATION_ROWS = `
id|Reservation UID|string|||schedule
readableId|Reservation #|number|||schedule
date|Created at|date||iso-datetime|schedule
day|Scheduled day|date||timezone-day|schedule
report.flight|Flight|string|derived||flight
report.originAirport|Origin airport|string|derived||computed
report.destinationAirport|Destination airport|string|derived||computed
time|Scheduled time|string|||schedule
reservationStatus|Reservation status ID|string|||status
driverStatus|Driver status ID|string|||status
tripStatus|Trip status ID|string|||status
paymentStatus|Payment status ID|string|||status
client.type|Client type|string|||client
client.name|Client name|string|||client
client.lastName|Client last name|string|||client
client.email|Client email|string|||client
client.phone|Client phone|string|||client
companyProfile.name|Company profile|string|||company
companyProfile.timeZone|Company timezone|string|||company
vehicleType.type|Vehicle type|string|||service
vehicleType.description|Vehicle description|string|||service
jobType.name|Job type|string|||service
jobType.jobTypeConstName|Job type const|string|||service
pu.formatted_address|Pickup address|string|||route
do.formatted_address|Dropoff address|string|||route
flightAirline|Flight airline|string|||flight
flightNumber|Flight number|number|||flight
flightIata|Flight IATA|string|||flight
flightIcao|Flight ICAO|string|||flight
offerComment|Offer comment|string|||other
driverAmount|Driver amount|number|||other
report.assignedOfferName|Assigned offer name|string|derived||dispatchment
report.assignedOfferEmail|Assigned offer email|string|derived||dispatchment
report.assignedOfferRole|Assigned offer role|string|derived||dispatchment
report.assignedOfferPhone|Assigned offer phone|string|derived||dispatchment
report.assignedOfferVehiclePlate|Assigned offer vehicle plate|string|derived||dispatchment
report.assignedOfferDmvNumber|Assigned offer DMV number|string|derived||dispatchment
report.assignedOfferDmvExpiration|Assigned offer DMV expiration|date|derived|calendar-date|dispatchment
report.assignedOfferTlcNumber|Assigned offer TLC number|string|derived||dispatchment
report.assignedOfferTlcHolder|Assigned offer TLC holder|string|derived||dispatchment
report.assignedOfferTlcType|Assigned offer TLC type|string|derived||dispatchment
report.assignedOfferTlcExpiration|Assigned offer TLC expiration|date|derived|calendar-date|dispatchment
report.assignedOfferTlcWheelchairTrained|Assigned offer TLC wheelchair trained|boolean|derived||dispatchment
ratesPack.activeFlatRate.name|Flat rate name|string|||rates
ratesPack.activeFlatRate.price|Flat rate price|number|||rates
ratesPack.rates.miniumRate|Minimum rate amount|number|||rates
ratesPack.rateSpread[].base|Rate rows: base segment|boolean|list||rates
ratesPack.rateSpread[].milesQty|Rate rows: quantity|number|list||rates
ratesPack.rateSpread[].ratePerMile|Rate rows: unit price|number|list||rates
ratesPack.rateSpread[].rate|Rate rows: line total|number|list||rates
report.rateStopsCount|Stops row: count|number|derived||rates
report.rateStopUnitPrice|Stops row: unit price|number|derived||rates
report.rateStopsAmount|Stops row: amount|number|derived||rates
report.rateWaitingTimeMinutes|Waiting time row: minutes|number|derived||rates
report.rateWaitingTimeUnitPrice|Waiting time row: unit price|number|derived||rates
report.rateWaitingTimeAmount|Waiting time row: amount|number|derived||rates
ratesPack.validOverrides[].name|Overrides: name|string|list||rates
ratesPack.validOverrides[].type|Overrides: type|string|list||rates
ratesPack.validOverrides[].value|Overrides: value|number|list||rates
ratesPack.validOverrides[].unitValue|Overrides: line amount|number|list||rates
ratesPack.validPromoCodes[].name|Promo codes: name|string|list||rates
ratesPack.validPromoCodes[].code|Promo codes: code|string|list||rates
ratesPack.validPromoCodes[].type|Promo codes: type|string|list||rates
ratesPack.validPromoCodes[].value|Promo codes: value|number|list||rates
ratesPack.validPromoCodes[].unitValue|Promo codes: line amount|number|list||rates
ratesPack.subtotals.onBaseTaxList[].name|Applied on base taxes: name|string|list||rates
ratesPack.subtotals.onBaseTaxList[].value|Applied on base taxes: value|number|list||rates
ratesPack.subtotals.onBaseTaxList[].type|Applied on base taxes: type|string|list||rates
ratesPack.subtotals.onBaseTaxList[].percentageType|Applied on base taxes: percentage type|string|list||rates
ratesPack.subtotals.onBaseTaxList[].taxable|Applied on base taxes: taxable|boolean|list||rates
ratesPack.addons[].name|Add-ons: name|string|list||rates
ratesPack.addons[].price|Add-ons: unit price|number|list||rates
ratesPack.addons[].qty|Add-ons: quantity|number|list||rates
report.accessibleExtraPrice|Accessible extra price|number|derived||rates
report.childSeatExtraPrice|Child seat extra price|number|derived||rates
report.meetAndGreetExtraPrice|Meet and greet extra price|number|derived||rates
report.petFriendlyExtraPrice|Pet friendly extra price|number|derived||rates
ratesPack.taxes[].name|Taxes and fees: name|string|list||rates
ratesPack.taxes[].value|Taxes and fees: value|number|list||rates
ratesPack.taxes[].type|Taxes and fees: type|string|list||rates
ratesPack.taxes[].taxable|Taxes and fees: taxable|boolean|list||rates
report.saleTaxPercent|Sale tax percent|number|derived||rates
report.saleTaxAmount|Sale tax amount|number|derived||rates
report.creditCardFeePercent|Credit card fee percent|number|derived||rates
report.creditCardFeeNoTaxableAmount|Credit card fee no taxable amount|number|derived||rates
report.creditCardFeeTaxableAmount|Credit card fee taxable amount|number|derived||rates
ratesPack.tip|Tip|number|||rates
report.latestPaymentMethod|Latest payment method|string|derived||transactions
report.tlcTripType|Trip type|string|derived||service
report.sharedRideFlag|Shared ride flag|string|derived||service
report.dispatchingBaseNumber|Dispatching base number|string|derived||company
report.airportFare|Airport fare|number|derived||rates
report.congestionFee|Congestion fee|number|derived||rates
miles|Miles|number|||pricing
roundTrip|Round trip|boolean|||other
meetAndGreet|Meet and greet|boolean|||other
accessible|Accessible|boolean|||other
childSeat|Child seat|boolean|||other
petFriendly|Pet friendly|boolean|||other
passenger.qty|Passenger qty|number|||passengers
passenger.luggage|Luggage qty|number|||passengers
passengers[].firstName|Passengers: first name|string|list||passengers
passengers[].lastName|Passengers: last name|string|list||passengers
passengers[].email|Passengers: email|string|list||passengers
passengers[].phone|Passengers: phone|string|list||passengers
ratesPack.roundedPrice|Rounded price|number|||pricing
ratesPack.price|Raw price|number|||pricing
transactions[].paymentMethod|Transaction payment methods|string|list derived||transactions
transactions[].status|Transaction statuses|string|list||transactions
report.transactionIds|Transaction IDs|string|list derived||transactions
transactions[].amount|Transaction amounts|number|list||pricing
transactions[].datetime|Transaction datetimes|number|list|unix-milliseconds|transactions
`;

function reservationFieldOf(line: string): ReportField {
  const [path = '', label = '', type = 'string', flags = '', parseWith = '', category = ''] = line.split('|');
  const derived = flags.includes('derived');
  const rule = DERIVED_RULES[path];
  if (derived && !rule) throw new Error(`The report field ${path} has no value rule.`);
  return {
    path,
    label,
    type: type as FieldType,
    collection: flags.includes('list'),
    derived,
    fillable: true,
    category,
    ...(parseWith ? { parseWith: parseWith as ParseRule } : {}),
    ...(derived ? { value: rule } : {}),
  };
}

export const RESERVATION_FIELD_LIST: readonly ReportField[] = RESERVATION_ROWS.trim().split('\n').map(reservationFieldOf);

/** Path to field; the reservation field list is entered last, so its entries win. */
export const REPORT_FIELD_LOOKUP: ReadonlyMap<string, ReportField> = new Map(
  [...REPORT_FIELD_LIST, ...RESERVATION_FIELD_LIST].map((field) => [field.path, field]),
);

export function reportField(path: string): ReportField | undefined {
  return REPORT_FIELD_LOOKUP.get(path);
}

/** The value of a field for one report reservation, with the field's parse rule applied. */
export function fieldValue(reservation: ReportReservation | null | undefined, path: string, context: ReportContext): unknown {
  if (!reservation || !path) return undefined;
  const field = REPORT_FIELD_LOOKUP.get(path);
  let value: unknown;
  const tlcColumn = TLC_COLUMN_OF_PATH.get(path);
  if (tlcColumn && isObject(reservation.reportTlcRow)) value = reservation.reportTlcRow[tlcColumn];
  else if (field?.value) value = field.value(reservation, context);
  else value = resolvePath(reservation, path);
  return applyParseRule(value, field?.parseWith, reservation, context);
}

