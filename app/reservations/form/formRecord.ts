/**
 * The two conversions between a stored reservation record and the form state: reading a
 * record into the form when an existing reservation is opened, and building the complete
 * record that a save sends. Time-zone arithmetic and fare restoration come from the lookups
 * through `FormConversions`, so these stay pure.
 */
import { toPlainRecord } from '../plainRecord';
import { finiteNumber } from '../reservationDerived';
import type {
  NotificationChoices,
  PassengerRecord,
  PlaceRecord,
  ReservationNote,
  ReservationRecord,
  StatusRecord,
  StopRecord,
} from '../reservationRecord';
import { quotedStatusId } from '../reservationStatuses';
import {
  findById,
  formPaymentTotals,
  formPrice,
  formSelections,
  idOf,
  initialFormState,
  isMembers,
  localKey,
  memberOf,
  NEW_CLIENT_ID,
  normalisedPromoCodes,
  offeredVehicleTypes,
  recordDisplayName,
  textOf,
  type CalculatedRoute,
  type FormResources,
  type FormStop,
  type Members,
  type NotificationSwitches,
  type ReservationFormState,
} from './formState';
import type { ResolvedPlaces } from './lookups';

export interface FormConversions {
  /** The wall-clock date "YYYY-MM-DD" and time "HH:mm" of an instant in a zone; null when it cannot be told. */
  wallClock(seconds: number, timeZone: string): { date: string; time: string } | null;
  /** The pickup instant in Unix seconds (a stored instant with the same wall clock is kept); null when invalid. */
  pickupInstant(date: string, time: string, timeZone: string, stored: number | null): number | null;
  /** The fare restored from a stored record, normalised with the vehicle type's rates; null without one. */
  restoreFare(record: ReservationRecord, vehicleRates: unknown): Members | null;
  /** The shortest hourly booking of a service, in minutes. */
  minimumHourlyMinutes(serviceType: Members | null): number;
}

/** The places the operator chose or that were geocoded, by field. */
export type { ResolvedPlaces } from './lookups';

export interface LoadedForm {
  state: ReservationFormState;
  places: ResolvedPlaces;
  /** The stored service and vehicle type ids as resolved on opening (for the old-rate request). */
  storedServiceTypeId: string;
  storedVehicleTypeId: string;
}

export const EXTRA_KEYS = ['childSeat', 'accessible', 'meetAndGreet', 'petFriendly'] as const;

function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

function placeText(place: unknown): string {
  return textOf(memberOf(place, 'formatted_address')).trim() || textOf(memberOf(place, 'description')).trim();
}

function placeOf(value: unknown): PlaceRecord | null {
  return isMembers(value) ? (toPlainRecord<PlaceRecord>(value)) : null;
}

function sendOf(group: unknown, recipient: string): boolean {
  return memberOf(memberOf(group, recipient), 'send') === true;
}

/** The four switches of one medium as the stored choices say them. */
export function readNotificationSwitches(stored: unknown, medium: 'email' | 'sms'): NotificationSwitches {
  const confirmation = memberOf(stored, 'confirmation');
  const assignation = memberOf(stored, 'driverAssignation');
  const confirmationRecipients = medium === 'email' ? ['passenger', 'owner', 'dispatcher'] : ['passenger', 'owner'];
  return {
    confirmation: confirmationRecipients.some((recipient) => sendOf(confirmation, recipient)),
    receipt: sendOf(memberOf(stored, 'receipt'), 'passenger'),
    driverNotice: ['passenger', 'owner', 'driver'].some((recipient) => sendOf(assignation, recipient)),
    quote: sendOf(memberOf(stored, 'quotation'), 'passenger'),
  };
}

/** The normalised choices written back on edit; a quote turns every other notice off. */
export function notificationChoices(switches: NotificationSwitches, medium: 'email' | 'sms', quote: boolean): NotificationChoices {
  const send = (value: boolean) => ({ send: value });
  const confirm = switches.confirmation && !quote;
  const assign = switches.driverNotice && !quote;
  return {
    send: true,
    confirmation: medium === 'email' ? { passenger: send(confirm), owner: send(confirm), dispatcher: send(confirm) } : { passenger: send(confirm), owner: send(confirm) },
    receipt: { passenger: send(switches.receipt && !quote) },
    cancellation: { passenger: send(false), owner: send(false), dispatcher: send(false), driver: send(false) },
    driverAssignation: { passenger: send(assign), owner: send(assign), driver: send(assign) },
    refund: { passenger: send(false), owner: send(false) },
    quotation: { passenger: send(quote || switches.quote) },
  };
}

/** The service type a stored record was booked under (ids first, then its job type, then its name). */
export function storedServiceType(record: ReservationRecord, resources: FormResources): string {
  const byId = [idOf(record.serviceType), textOf(record.serviceTypeId), idOf(record.jobType), textOf(record['jobTypeId'])].find(
    (id) => id && findById(resources.serviceTypes, id),
  );
  if (byId) return byId;
  const jobTypeIds = new Set(
    [memberOf(record.jobType, 'jobType'), memberOf(record.serviceType, 'jobType'), record.serviceTypeId, record['jobTypeId'], idOf(record.jobType), idOf(record.serviceType)]
      .map(idOf)
      .filter(Boolean),
  );
  const sameJob = resources.serviceTypes.filter((service) => jobTypeIds.has(idOf(service['jobType'])));
  const vehicleId = idOf(record.vehicleType) || textOf(record.vehicleTypeId);
  const offering = sameJob.find((service) => offeredVehicleTypes(service, resources.vehicleTypes).some((vehicle) => idOf(vehicle) === vehicleId));
  if (offering ?? sameJob[0]) return idOf(offering ?? sameJob[0]);
  const names = [memberOf(record.jobType, 'name'), memberOf(record.serviceType, 'name')].map((name) => textOf(name).trim().toLowerCase()).filter(Boolean);
  const named = resources.serviceTypes.find((service) => names.includes(recordDisplayName(service).trim().toLowerCase()));
  return named ? idOf(named) : '';
}

/** The stored hourly duration: minutes, or a small number of hours; a clock text gives none. */
export function storedDuration(record: ReservationRecord): number | null {
  const raw = record.minutesQty ?? record.time;
  if (typeof raw === 'string' && raw.includes(':')) return null;
  const value = finiteNumber(raw);
  if (value === null || value <= 0) return null;
  return value <= 12 ? value * 60 : value;
}

function noteOf(record: ReservationRecord, type: ReservationNote['type']): string {
  const entry = list(record.notes).find((note) => memberOf(note, 'type') === type);
  return textOf(memberOf(entry, 'text'));
}

function firstFlag(record: ReservationRecord, name: 'requestQuote' | 'quoteRequest'): boolean {
  return [record, record.rateData, record.ratesPack, record.manualRatesPack].some((holder) => memberOf(holder, name) === true);
}

function statusIdOf(value: unknown): string {
  return idOf(value);
}

/** Reads a stored reservation into the form state, with the places it resolved. */
export function recordToFormState(record: ReservationRecord, resources: FormResources, conversions: FormConversions): LoadedForm {
  const state = initialFormState(resources);
  state.readableId = textOf(record.readableId);
  const profileId = idOf(record.companyProfile) || textOf(record.companyProfileId).trim();
  if (profileId) state.companyProfileId = profileId;

  const selections = formSelections(state, resources, record);
  const day = finiteNumber(record.day);
  if (day !== null && day > 0 && selections.timeZone) {
    const clock = conversions.wallClock(day, selections.timeZone);
    if (clock) {
      state.date = clock.date;
      state.time = clock.time;
    }
  }

  state.serviceTypeId = storedServiceType(record, resources);
  state.vehicleTypeId = idOf(record.vehicleType) || textOf(record.vehicleTypeId).trim();

  state.pickup = placeText(record.pu);
  state.dropoff = placeText(record.do);
  const places: ResolvedPlaces & { stops: Record<string, PlaceRecord> } = { pickup: placeOf(record.pu), dropoff: placeOf(record.do), stops: {} };
  const stops: StopRecord[] = [];
  state.waypoints = list(record.waypoints)
    .filter(isMembers)
    .map((stored) => {
      const key = localKey('stop');
      const stop: FormStop = { ...toPlainRecord<Members>(stored), key, address: placeText(stored), waitingTime: finiteNumber(stored['waitingTime']) ?? 0 };
      places.stops[key] = toPlainRecord<PlaceRecord>(stored);
      stops.push(toPlainRecord<StopRecord>(stored));
      return stop;
    });
  const distanceMeters = finiteNumber(record.distanceMeters);
  if (places.pickup || places.dropoff || distanceMeters !== null) {
    const route: CalculatedRoute = {
      pu: places.pickup,
      destination: places.dropoff,
      stops,
      path: list(record.path).filter(isMembers) as { lat: number; lng: number }[],
      distanceMeters,
      miles: finiteNumber(record.miles),
    };
    state.route = route;
  }

  const after = formSelections(state, resources, record);
  if (after.hourly) {
    const minimum = conversions.minimumHourlyMinutes(after.serviceType);
    state.minutesQty = Math.max(storedDuration(record) ?? minimum, minimum);
  } else {
    state.minutesQty = null;
  }

  const pack = record.flightPack;
  state.flightAirline = textOf(record.flightAirline) || textOf(memberOf(pack, 'airline'));
  state.flightNumber = textOf(record.flightNumber) || textOf(memberOf(pack, 'number'));
  state.flightIata = textOf(record.flightIata) || textOf(memberOf(pack, 'iata'));
  state.flightIcao = textOf(record.flightIcao) || textOf(memberOf(pack, 'icao'));
  state.flightPack = isMembers(pack) ? toPlainRecord<Members>(pack) : null;

  state.promoCodes = normalisedPromoCodes(list(record.promoCodes));
  state.geofenceIds = list(record.geofences ?? record.fencesList).map(idOf).filter(Boolean);

  const lead = record.passenger;
  state.passengerQty = finiteNumber(memberOf(lead, 'qty'));
  state.luggageQty = finiteNumber(memberOf(lead, 'luggage')) ?? 0;
  state.passengerNote = noteOf(record, 'passenger');
  state.driverNote = textOf(record.notesForDriver) || noteOf(record, 'driver');
  state.allNote = textOf(record.notesForAll) || noteOf(record, 'all');
  for (const extra of EXTRA_KEYS) state[extra] = record[extra] === true;

  state.dispatcherId = textOf(record.dispatcher);
  state.publishAnticipation = finiteNumber(record.publishAnticipation) ?? 0;
  if (statusIdOf(record.driverStatus)) state.driverStatus = statusIdOf(record.driverStatus);
  const driver = record.assignedDriver;
  state.assignedDriver = isMembers(driver) ? textOf(driver['email']) || textOf(driver['uid']) : textOf(driver);
  state.driverAmount = finiteNumber(record.driverAmount);
  if (statusIdOf(record.reservationStatus)) state.reservationStatus = statusIdOf(record.reservationStatus);
  if (statusIdOf(record.tripStatus)) state.tripStatus = statusIdOf(record.tripStatus);

  state.selectedAddons = list(record.addOns)
    .filter(isMembers)
    .map((addOn) => ({ ...toPlainRecord<Members>(addOn), qty: finiteNumber(addOn['qty']) ?? 0 }));
  state.autoRate = record.autoRate !== false;
  const vehicle = findById(resources.vehicleTypes, state.vehicleTypeId);
  const vehicleRates = memberOf(vehicle, 'rates') ?? memberOf(record.vehicleType, 'rates');
  state.rateData = state.autoRate ? conversions.restoreFare(record, vehicleRates) : null;
  state.manualRates = list(memberOf(record.manualRatesPack, 'rateSpread'))
    .filter(isMembers)
    .map((row) => ({
      key: localKey(row['requested'] === true ? 'quote-rate' : 'rate'),
      reference: textOf(row['reference']),
      units: finiteNumber(row['units']) ?? 1,
      unitPrice: finiteNumber(row['unitPrice']),
      taxable: row['taxable'] === true,
      ...(row['requested'] === true ? { requested: true as const, requestedKey: textOf(row['requestedKey']) } : {}),
    }));
  state.saleTax = finiteNumber(memberOf(memberOf(record.manualTaxes, 'saleTax'), 'value')) ?? 0;
  state.creditCardFee = finiteNumber(memberOf(memberOf(record.manualTaxes, 'creditCardFee'), 'value')) ?? 0;

  state.requestQuote = firstFlag(record, 'requestQuote');
  state.quoteRequest = firstFlag(record, 'quoteRequest');
  state.quoteSentAt = finiteNumber(record.quoteSentAt);

  state.clientId = idOf(record.client);
  state.passengers = list(record.passengers)
    .filter(isMembers)
    .map((passenger) => ({ ...toPlainRecord<Members>(passenger), key: localKey(passenger['guest'] === true ? 'guest' : 'passenger') }));
  const merchant = textOf(memberOf(record.commerce, 'merchantAccountId')).trim();
  if (merchant) state.merchantId = merchant;
  state.paymentStatus = statusIdOf(record.paymentStatus);
  state.collectAmount = Math.max(formPaymentTotals(formPrice(state, record), record).balance, 0);

  state.emailChoices = readNotificationSwitches(record.confirmationEmails, 'email');
  state.smsChoices = readNotificationSwitches(record.confirmationSMS, 'sms');

  return {
    state,
    places,
    storedServiceTypeId: state.serviceTypeId,
    storedVehicleTypeId: state.vehicleTypeId,
  };
}

// ---- Building the saved record ----

export interface SaveContext {
  resources: FormResources;
  loaded: ReservationRecord | null;
  places: ResolvedPlaces;
  /** True when the save sends a quote. */
  quote: boolean;
  nowMilliseconds: number;
  conversions: Pick<FormConversions, 'pickupInstant'>;
}

function typedPlace(text: string): PlaceRecord {
  return { formatted_address: text, description: text, coordinates: { lat: null, lng: null } };
}

function withId(record: Members | null): Members | null {
  return record ? { ...toPlainRecord<Members>(record), id: idOf(record) } : null;
}

function emptyToNull(text: string): string | null {
  return text.trim() === '' ? null : text;
}

function isBlank(value: unknown): boolean {
  return value === null || value === undefined || (typeof value === 'string' && value.trim() === '');
}

/** Saved stops: each non-empty stop as the route placed it, else as resolved, with typed defaults. */
export function savedWaypoints(state: ReservationFormState, places: ResolvedPlaces): StopRecord[] {
  const filled = state.waypoints.filter((stop) => stop.address.trim() !== '');
  return filled.map((stop, position) => {
    const place = state.route?.stops[position] ?? places.stops[stop.key] ?? {};
    const saved: StopRecord = { ...toPlainRecord<StopRecord>(place) };
    saved.formatted_address = textOf(saved.formatted_address) || stop.address;
    saved.description = textOf(saved.description) || stop.address;
    saved.waitingTime = finiteNumber(stop.waitingTime) ?? 0;
    return saved;
  });
}

function savedClient(state: ReservationFormState, resources: FormResources, loaded: ReservationRecord | null, passengers: PassengerRecord[]): Members | null {
  if (state.clientId === NEW_CLIENT_ID) return { ...state.newClient, new: true, passengers };
  const chosen = findById(resources.clients, state.clientId);
  if (chosen) return withId(chosen);
  // A client that is no longer listed (removed, or beyond what loaded) stays as the record holds it.
  return isMembers(loaded?.client) && idOf(loaded.client) === state.clientId ? withId(loaded.client) : null;
}

function manualTaxValue(own: unknown, company: unknown): { enabled: boolean; value: number } {
  const formValue = finiteNumber(own) ?? 0;
  const value = formValue !== 0 ? formValue : (finiteNumber(company) ?? 0);
  return { enabled: value !== 0, value };
}

/** The complete record a save sends (without `id`), every member of the loaded record kept. */
export function formStateToRecord(state: ReservationFormState, context: SaveContext): ReservationRecord {
  const { resources, loaded, places, quote } = context;
  const selections = formSelections(state, resources, loaded);
  const record: ReservationRecord = loaded ? toPlainRecord<ReservationRecord>(loaded) : {};
  delete record.id;

  const storedDay = finiteNumber(loaded?.day);
  record.day = context.conversions.pickupInstant(state.date, state.time, selections.timeZone, storedDay) ?? undefined;
  if (record.day === undefined) delete record.day;
  record.time = loaded?.time ?? null;
  record.minutesQty = selections.hourly ? (finiteNumber(state.minutesQty) ?? null) : null;

  record.pu = state.route?.pu ?? loaded?.pu ?? typedPlace(state.pickup);
  record.do = state.route?.destination ?? loaded?.do ?? typedPlace(state.dropoff);
  record.waypoints = savedWaypoints(state, places);
  record.path = state.route?.path ?? loaded?.path ?? [];
  record.distanceMeters = state.route?.distanceMeters ?? loaded?.distanceMeters ?? null;
  record.miles = state.route?.miles ?? loaded?.miles ?? null;

  const profile = selections.companyProfile;
  record.companyProfile = profile ? { ...toPlainRecord<Members>(profile), timeZone: selections.timeZone, id: idOf(profile) } : null;
  record.companyProfileId = state.companyProfileId;
  record.serviceType = withId(selections.serviceType);
  record.serviceTypeId = state.serviceTypeId;
  record.jobType = selections.job ? toPlainRecord<Members>(selections.job) : null;
  record.vehicleType = withId(selections.vehicleType);
  record.vehicleTypeId = state.vehicleTypeId;

  record.flightAirline = emptyToNull(state.flightAirline);
  record.flightNumber = emptyToNull(state.flightNumber);
  record.flightIata = emptyToNull(state.flightIata);
  record.flightIcao = emptyToNull(state.flightIcao);
  record.flightCode = [state.flightIata, state.flightIcao, state.flightAirline].map((code) => code.trim()).find(Boolean) ?? null;
  record.flightPack = state.flightPack ? toPlainRecord<Members>(state.flightPack) : null;
  record.geofences = [...state.geofenceIds];

  const passengers = state.passengers.map(({ key: _key, ...passenger }) => toPlainRecord<PassengerRecord>(passenger));
  const client = savedClient(state, resources, loaded, passengers);
  record.client = client;
  record.passengers = passengers;
  const lead = passengers[0];
  record.passenger = {
    ...(lead ?? {}),
    id: textOf(lead?.id) || idOf(client) || undefined,
    qty: finiteNumber(state.passengerQty) ?? 1,
    luggage: finiteNumber(state.luggageQty) ?? 0,
  };
  if (!record.passenger.id) (record.passenger as Members)['id'] = null;

  record.dispatcher = emptyToNull(state.dispatcherId);
  record.publishAnticipation = finiteNumber(state.publishAnticipation) ?? 0;
  record.assignedDriver = emptyToNull(state.assignedDriver);
  record.driverAmount = typeof state.driverAmount === 'string' && state.driverAmount.trim() === '' ? null : (finiteNumber(state.driverAmount) ?? 0);
  record.driverStatus = state.driverStatus || null;
  record.tripStatus = state.tripStatus || null;
  record.reservationStatus = quote ? quotedStatusId(resources.statuses as StatusRecord[]) : state.reservationStatus || null;
  for (const extra of EXTRA_KEYS) record[extra] = state[extra] === true;
  record.addOns = state.selectedAddons.map((addOn) => toPlainRecord(addOn));
  record.promoCodes = normalisedPromoCodes(state.promoCodes);

  const quoteFlag = quote || state.requestQuote;
  const price = formPrice(state, loaded);
  record.autoRate = state.autoRate;
  const fare = state.autoRate && state.rateData ? { ...toPlainRecord<Members>(state.rateData), ...(quoteFlag ? { requestQuote: true, quoteRequest: state.quoteRequest && !quote } : {}) } : null;
  record.rateData = fare;
  record.ratesPack = fare ? toPlainRecord<Members>(fare) : null;
  record.manualRatesPack = {
    rateSpread: state.manualRates.map((row) => ({
      reference: row.reference,
      units: finiteNumber(row.units) ?? 0,
      unitPrice: isBlank(row.unitPrice) ? null : (finiteNumber(row.unitPrice) ?? null),
      taxable: row.taxable === true,
      ...(row.requested ? { requested: true as const, requestedKey: row.requestedKey ?? '' } : {}),
    })),
    roundedPrice: price,
    ...(quoteFlag ? { requestQuote: true, quoteRequest: state.quoteRequest && !quote } : {}),
  };
  record.requestQuote = quoteFlag;
  record.quoteRequest = quote ? false : state.quoteRequest;
  record.quoteSentAt = quote ? context.nowMilliseconds : (state.quoteSentAt ?? finiteNumber(loaded?.quoteSentAt) ?? null);
  record.manualTaxes = {
    saleTax: manualTaxValue(state.saleTax, profile?.['saleTax']),
    creditCardFee: manualTaxValue(state.creditCardFee, profile?.['creditCardFee']),
  };
  record.price = price;
  record.generatedPrice = price;
  record.commerce = {
    ...(isMembers(profile?.['commerce']) ? (toPlainRecord<Members>(profile['commerce'])) : {}),
    ...(isMembers(loaded?.commerce) ? toPlainRecord<Members>(loaded.commerce) : {}),
    currency: selections.currency,
    distanceUnit: textOf(memberOf(profile?.['commerce'], 'distanceUnit')).trim() || 'mi',
    merchantAccountId: state.merchantId || undefined,
  };
  if (!state.merchantId) (record.commerce as Members)['merchantAccountId'] = null;

  record.notesForAll = state.allNote || state.passengerNote;
  record.notesForDriver = state.driverNote;
  record.notes = [
    { type: 'passenger', label: 'Passenger', text: state.passengerNote },
    { type: 'driver', label: 'Driver', text: state.driverNote },
    { type: 'all', label: 'For all', text: state.allNote },
  ];
  if (loaded) {
    record.confirmationEmails = notificationChoices(state.emailChoices, 'email', quote);
    record.confirmationSMS = notificationChoices(state.smsChoices, 'sms', quote);
    record.paymentStatus = state.paymentStatus || (statusIdOf(loaded.paymentStatus) || null);
  } else {
    record.paymentStatus = null;
  }
  record.transactions = Array.isArray(loaded?.transactions) ? toPlainRecord(loaded.transactions) : [];
  return record;
}
