/**
 * Quote mode: a vehicle type priced by hand. The form switches to manual rows generated from
 * the trip ("requested" rows whose unit prices the operator fills in) and keeps the operator's
 * prices when the trip changes and the rows are generated again.
 */
import type { PlaceRecord } from '../../reservationRecord';
import { isBag, numberIn } from './fare';
import { localKey, type FormManualRate, type LookupFormState, type LookupJob, type ResolvedPlaces } from './formState';
import { activeStops, text, waitingMinutes, type DistanceUnit } from './route';

export interface QuoteContext {
  job: LookupJob | null;
  hourly: boolean;
  vehicleType: Record<string, unknown> | null;
  distanceUnit: DistanceUnit;
  statuses: readonly { id: string; name?: unknown; type?: unknown }[];
  companyProfile: Record<string, unknown> | null;
  places: ResolvedPlaces;
}

export interface QuoteDetail {
  label: string;
  value: string;
}

export const QUOTE_REQUESTED_FALLBACK = 'quoteRequested';

/** The extras as the quote lists them, in order. */
export const EXTRA_LABELS = [
  ['childSeat', 'Child seat'],
  ['accessible', 'Accessible'],
  ['meetAndGreet', 'Meet & greet'],
  ['petFriendly', 'Pet friendly'],
] as const;

/** A record's name as the form shows it. */
export function displayName(record: unknown): string {
  const bag = isBag(record) ? record : {};
  for (const member of ['displayName', 'companyName', 'name', 'type']) {
    const value = text(bag[member]);
    if (value) return value;
  }
  const person = [text(bag['firstName']), text(bag['lastName'])].filter(Boolean).join(' ');
  return person || text(bag['email']) || text(bag['id']) || 'Record';
}

export function requiresQuote(vehicleType: unknown): boolean {
  const rates = isBag(vehicleType) && isBag(vehicleType['rates']) ? vehicleType['rates'] : {};
  return rates['requestQuoteEnabled'] === true || rates['requestQuoteMode'] === true;
}

/** The status a quote request starts in: the reservation status named "Quote Requested". */
export function quoteRequestedStatus(statuses: QuoteContext['statuses']): string {
  const named = statuses.find(
    (status) => text(status.name) === 'Quote Requested' && (status.type === undefined || status.type === 'reservation'),
  );
  return named?.id ?? QUOTE_REQUESTED_FALLBACK;
}

function routeDistance(form: LookupFormState): number {
  return numberIn(form.route?.miles) ?? 0;
}

function hourlyMinutes(form: LookupFormState, context: Pick<QuoteContext, 'hourly'>): number {
  return context.hourly ? (numberIn(form.minutesQty) ?? 0) : 0;
}

const chosenAddons = (form: LookupFormState) => form.selectedAddons.filter((addon) => (numberIn(addon.qty) ?? 0) > 0);

const stopText = (stop: { address: string; waitingTime?: unknown }): string => {
  const wait = waitingMinutes(stop as { waitingTime?: number | string | null });
  return wait > 0 ? `${stop.address} (${wait} min wait)` : stop.address;
};

const distanceLabel = (unit: DistanceUnit) => (unit === 'km' ? 'kilometers' : 'miles');

function generatedRow(reference: string, units: number, requestedKey: string): FormManualRate {
  return { key: localKey('quote-rate'), reference, units, unitPrice: null, taxable: false, requested: true, requestedKey };
}

/** The rows a quote request lists, with empty unit prices. */
export function generateQuoteRows(form: LookupFormState, context: QuoteContext): FormManualRate[] {
  const rows = [generatedRow(`${displayName(context.job)} - ${displayName(context.vehicleType)}`, 1, 'ride')];
  const distance = routeDistance(form);
  if (distance > 0) rows.push(generatedRow(`Requested ${distanceLabel(context.distanceUnit)}`, Number(distance.toFixed(2)), 'distance'));
  const minutes = hourlyMinutes(form, context);
  if (minutes > 0) rows.push(generatedRow('Requested hourly duration', minutes / 60, 'hourly-duration'));
  activeStops(form.waypoints).forEach((stop, index) => rows.push(generatedRow(stopText(stop), 1, `stop-${index}`)));
  for (const addon of chosenAddons(form)) {
    rows.push(generatedRow(displayName(addon), numberIn(addon.qty)!, `addon-${addon.id || displayName(addon)}`));
  }
  for (const [key, label] of EXTRA_LABELS) if (form[key]) rows.push(generatedRow(label, 1, `extra-${key}`));
  return rows;
}

/**
 * The manual rows with the generated ones rewritten: each keeps the unit price, taxable flag
 * and row key of the earlier generated row with the same key (else the same reference); the
 * operator's own rows follow unchanged.
 */
export function regenerateQuoteRows(form: LookupFormState, context: QuoteContext): FormManualRate[] {
  const earlier = form.manualRates.filter((row) => row.requested);
  const byOwnRows = form.manualRates.filter((row) => !row.requested);
  const generated = generateQuoteRows(form, context).map((row) => {
    const previous =
      earlier.find((candidate) => candidate.requestedKey === row.requestedKey) ??
      earlier.find((candidate) => candidate.reference === row.reference);
    return previous ? { ...row, key: previous.key, unitPrice: previous.unitPrice, taxable: previous.taxable } : row;
  });
  return [...generated, ...byOwnRows];
}

/** Switches the form into quote mode (manual pricing without a fare) and generates the rows. */
export function enterQuoteMode(form: LookupFormState, context: QuoteContext): void {
  form.requestQuote = true;
  form.quoteRequest = true;
  form.quoteSentAt = null;
  form.autoRate = false;
  form.rateData = null;
  if (!form.reservationStatus) form.reservationStatus = quoteRequestedStatus(context.statuses);
  const profile = context.companyProfile ?? {};
  const saleTax = numberIn(profile['saleTax']) ?? 0;
  const cardFee = numberIn(profile['creditCardFee']) ?? 0;
  if (!form.saleTax && saleTax !== 0) form.saleTax = saleTax;
  if (!form.creditCardFee && cardFee !== 0) form.creditCardFee = cardFee;
  form.manualRates = regenerateQuoteRows(form, context);
}

/** Leaves quote mode: flags cleared, a "Quote Requested" status emptied, automatic pricing. */
export function leaveQuoteMode(form: LookupFormState, context: Pick<QuoteContext, 'statuses'>): void {
  form.requestQuote = false;
  form.quoteRequest = false;
  form.quoteSentAt = null;
  const quoteRequested = quoteRequestedStatus(context.statuses);
  if (form.reservationStatus === quoteRequested || form.reservationStatus === QUOTE_REQUESTED_FALLBACK) form.reservationStatus = '';
  form.autoRate = true;
}

/** The quote signature; a change of it while quoting with manual pricing regenerates the rows. */
export function quoteSignature(form: LookupFormState, context: Pick<QuoteContext, 'hourly'>): string {
  return JSON.stringify({
    active: form.requestQuote,
    autoRate: form.autoRate,
    jobType: form.serviceTypeId,
    vehicle: form.vehicleTypeId,
    distance: numberIn(form.route?.distanceMeters) ?? null,
    minutes: hourlyMinutes(form, context),
    waypoints: form.waypoints.map((stop) => ({ address: stop.address, waitingTime: waitingMinutes(stop) })),
    addons: form.selectedAddons.map((addon) => ({ id: addon.id ?? null, name: addon.name ?? null, qty: numberIn(addon.qty) ?? 0 })),
    extras: EXTRA_LABELS.map(([key]) => [key, form[key] === true]),
  });
}

const plural = (count: number, one: string, many: string) => `${count} ${count === 1 ? one : many}`;

/** "2h 30m", "2h" or "45m". */
export function hoursAndMinutes(minutes: number): string {
  const whole = Math.round(minutes);
  const hours = Math.floor(whole / 60);
  const rest = whole % 60;
  return [hours > 0 ? `${hours}h` : '', rest > 0 || hours === 0 ? `${rest}m` : ''].filter(Boolean).join(' ');
}

const placeText = (place: PlaceRecord | null | undefined, typed: string) => text(place?.formatted_address) || text(typed);

/** The quote request panel's details; a detail without a value is left out. */
export function quoteRequestDetails(form: LookupFormState, context: QuoteContext): QuoteDetail[] {
  const passengers = numberIn(form.passengerQty);
  const bags = numberIn(form.luggageQty) ?? 0;
  const distance = routeDistance(form);
  const minutes = hourlyMinutes(form, context);
  const details: QuoteDetail[] = [
    { label: 'Service type', value: context.job ? displayName(context.job) : '' },
    { label: 'Vehicle', value: context.vehicleType ? displayName(context.vehicleType) : '' },
    { label: 'Pickup', value: placeText(form.route?.pu ?? context.places.pickup, form.pickup) },
    { label: 'Drop-off', value: placeText(form.route?.destination ?? context.places.dropoff, form.dropoff) },
    {
      label: 'Passengers',
      value: passengers === undefined ? '' : `${plural(passengers, 'passenger', 'passengers')}, ${plural(bags, 'bag', 'bags')}`,
    },
    { label: context.distanceUnit === 'km' ? 'Kilometers' : 'Miles', value: distance > 0 ? distance.toFixed(2) : '' },
    { label: 'Hourly duration', value: minutes > 0 ? hoursAndMinutes(minutes) : '' },
    { label: 'Stops', value: activeStops(form.waypoints).map(stopText).join(' | ') },
    { label: 'Add-ons', value: chosenAddons(form).map((addon) => `${displayName(addon)} x ${numberIn(addon.qty)}`).join(', ') },
    { label: 'Extras', value: EXTRA_LABELS.filter(([key]) => form[key]).map(([, label]) => label).join(', ') },
  ];
  return details.filter((detail) => detail.value !== '');
}

/** The service's minimum hourly duration in minutes, rounded up to a quarter hour; 60 by default. */
export function minimumHourlyMinutes(serviceType: unknown): number {
  const bag = isBag(serviceType) ? serviceType : {};
  const hours = numberIn(bag['hourlyMinHours']) ?? numberIn(bag['hourlyMinimumHours']) ?? 1;
  return hours > 0 ? Math.ceil((hours * 60) / 15) * 15 : 60;
}
