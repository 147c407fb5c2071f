/**
 * Fares as the form keeps them: whatever shape the rate calculation or an older stored record
 * gives, the form reads one with every list present, subtotals filled and the price a number.
 */
import type { FareBreakdown, FareRates } from '../../reservationRecord';
import { EXTRA_KEYS, type ExtraKey, type LookupFormState } from './formState';

/** The fare as the form keeps it: every list present, subtotals filled, price a number. */
export interface NormalisedFare extends FareBreakdown {
  price: number;
  roundedPrice: number;
  rateSpread: NonNullable<FareBreakdown['rateSpread']>;
  stops: unknown[];
  validOverrides: NonNullable<FareBreakdown['validOverrides']>;
  validPromoCodes: NonNullable<FareBreakdown['validPromoCodes']>;
  taxes: NonNullable<FareBreakdown['taxes']>;
  addons: NonNullable<FareBreakdown['addons']>;
  extras: Record<ExtraKey, boolean>;
  activeFlatRate: { name?: string; price?: number } | null;
  miniumRate: number;
  subtotals: Record<string, unknown>;
  rates: FareRates;
}

type Bag = Record<string, unknown>;

export const isBag = (value: unknown): value is Bag => value !== null && typeof value === 'object' && !Array.isArray(value);

/** A finite number, or a numeric text; else undefined. */
export function numberIn(value: unknown): number | undefined {
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (typeof value === 'string' && value.trim() !== '') {
    const read = Number(value);
    return Number.isFinite(read) ? read : undefined;
  }
  return undefined;
}

const listIn = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

function fareBag(raw: unknown): Bag | null {
  if (!isBag(raw)) return null;
  return isBag(raw['fare']) ? raw['fare'] : raw;
}

function farePrice(fare: Bag): number {
  return numberIn(fare['price']) ?? numberIn(fare['roundedPrice']) ?? numberIn(fare['fare']) ?? 0;
}

function subtotalDefaults(price: number): Record<string, unknown> {
  return {
    stops: 0,
    waitingTimeMinutesTotal: 0,
    waitingTimePriceTotal: 0,
    afterRideDetails: price,
    afterOverrides: price,
    afterDiscount: price,
    appliedOnBase: false,
    afterAppliedOnBaseNoTaxable: 0,
    afterAppliedOnBaseTaxable: price,
    afterAddonsNoTaxable: 0,
    afterAddonsTaxable: price,
    fixedTaxes: 0,
    afterFixedTaxesNoTaxable: 0,
    afterFixedTaxesTaxable: price,
    saleTax: 0,
    afterSaleTaxUnit: 0,
    afterSaleTaxNoTaxable: 0,
    afterSaleTaxTaxable: price,
    creditCardFeeUnitNoTaxable: 0,
    creditCardFeeUnitTaxable: 0,
    lastNoTaxable: 0,
    lastTaxable: price,
    onBaseTaxList: [],
  };
}

const RATE_EXTRAS = ['childSeat', 'accessible', 'meetAndGreet', 'petFriendly'] as const;

/** A rate model with every member the rate table and the quote rows read. */
export function normaliseRates(raw: unknown): FareRates {
  const rates = isBag(raw) ? raw : {};
  const storedExtras = isBag(rates['extras']) ? rates['extras'] : {};
  const extras = Object.fromEntries(
    RATE_EXTRAS.map((key) => [key, { enabled: false, price: 0, ...(isBag(storedExtras[key]) ? storedExtras[key] : {}) }]),
  );
  return {
    ...rates,
    miniumRate: numberIn(rates['miniumRate']) ?? numberIn(rates['minimumRate']) ?? 0,
    base: isBag(rates['base']) ? (rates['base'] as FareRates['base']) : { price: 0, includedMiles: 0 },
    distance: listIn(rates['distance']),
    hourly: listIn(rates['hourly']),
    flat: listIn(rates['flat']),
    addons: listIn(rates['addons']),
    hourlyEnabled: rates['hourlyEnabled'] === true,
    stop: numberIn(rates['stop']) ?? 0,
    waitingTime: numberIn(rates['waitingTime']) ?? 0,
    extras,
  };
}

/**
 * A calculated or stored fare normalised; `vehicleRates` stands in for a fare without `rates`.
 * Null when there is no fare object at all.
 */
export function normaliseFare(raw: unknown, vehicleRates?: unknown): NormalisedFare | null {
  const fare = fareBag(raw);
  if (!fare) return null;
  const price = farePrice(fare);
  const storedExtras = isBag(fare['extras']) ? fare['extras'] : {};
  const subtotals = { ...subtotalDefaults(price), ...(isBag(fare['subtotals']) ? fare['subtotals'] : {}) };
  if (!Array.isArray(subtotals['onBaseTaxList'])) subtotals['onBaseTaxList'] = [];
  return {
    ...fare,
    price,
    roundedPrice: numberIn(fare['roundedPrice']) ?? price,
    rateSpread: listIn(fare['rateSpread']),
    stops: listIn(fare['stops']),
    validOverrides: listIn(fare['validOverrides']),
    validPromoCodes: listIn(fare['validPromoCodes']),
    taxes: listIn(fare['taxes']),
    addons: listIn(fare['addons']),
    extras: Object.fromEntries(EXTRA_KEYS.map((key) => [key, storedExtras[key] === true])) as Record<ExtraKey, boolean>,
    activeFlatRate: isBag(fare['activeFlatRate']) ? (fare['activeFlatRate'] as NormalisedFare['activeFlatRate']) : null,
    miniumRate: numberIn(fare['miniumRate']) ?? 0,
    subtotals,
    rates: normaliseRates(isBag(fare['rates']) ? fare['rates'] : vehicleRates),
  };
}

/** The fares a stored `ratesPack` or `rateData` holds: a list of fares, or one fare. */
function storedFares(value: unknown): unknown[] {
  if (Array.isArray(value)) return value;
  return value === undefined || value === null ? [] : [value];
}

/**
 * The fare restored when a reservation opens with automatic pricing: the first fare priced
 * above 0 in `ratesPack`, then in `rateData`; else whichever of them is stored.
 */
export function restoreFare(record: unknown, vehicleRates?: unknown): NormalisedFare | null {
  const stored = isBag(record) ? record : {};
  for (const member of ['ratesPack', 'rateData']) {
    for (const candidate of storedFares(stored[member])) {
      const fare = fareBag(candidate);
      if (fare && farePrice(fare) > 0) return normaliseFare(fare, vehicleRates);
    }
  }
  const fallback = storedFares(stored['ratesPack'])[0] ?? storedFares(stored['rateData'])[0];
  return normaliseFare(fallback, vehicleRates);
}

/**
 * The signature a restored fare stands for: its `calculationSignature`; else the current
 * signature when its priced extras are the form's four extras (so opening recalculates
 * nothing); else null, and the fare is recalculated.
 */
export function restoredFareSignature(
  fare: NormalisedFare | null,
  form: Pick<LookupFormState, ExtraKey>,
  currentSignature: string,
): string | null {
  if (!fare) return null;
  if (typeof fare.calculationSignature === 'string' && fare.calculationSignature !== '') return fare.calculationSignature;
  return EXTRA_KEYS.every((key) => fare.extras[key] === form[key]) ? currentSignature : null;
}

/** The candidate lists a pricing request carries for the server to recheck. */
export const CANDIDATE_LISTS = [
  'enabledOverrides',
  'validOverrides',
  'enabledPromoCodes',
  'validPromoCodes',
  'enabledTaxes',
  'taxesAll',
  'taxes',
] as const;

function storedList(storedRecord: Bag, name: string): unknown[] | undefined {
  let firstFound: unknown[] | undefined;
  for (const member of ['ratesPack', 'rateData']) {
    for (const fare of storedFares(storedRecord[member])) {
      const list = isBag(fare) ? fare[name] : undefined;
      if (!Array.isArray(list)) continue;
      if (list.length > 0) return list;
      firstFound ??= list;
    }
  }
  return firstFound;
}

/**
 * The pricing record with the candidate lists that the current fare lacks (all of them without
 * a fare) taken from the stored reservation's fares, on both `rateData` and `ratesPack`.
 */
export function withCandidateLists(
  record: Bag,
  currentFare: Bag | null,
  storedRecord: Bag | null,
): Bag {
  if (!storedRecord) return record;
  const carried: Bag = {};
  for (const name of CANDIDATE_LISTS) {
    if (currentFare && Array.isArray(currentFare[name])) continue;
    const list = storedList(storedRecord, name);
    if (list) carried[name] = list;
  }
  if (Object.keys(carried).length === 0) return record;
  const onto = (fare: unknown): Bag => ({ ...(isBag(fare) ? fare : {}), ...carried });
  return { ...record, rateData: onto(record['rateData']), ratesPack: onto(record['ratesPack']) };
}

const candidateVehicle = (candidate: Bag): unknown => {
  const vehicle = candidate['vehicle'];
  return isBag(vehicle) ? vehicle['id'] : vehicle;
};

/** The candidate for the chosen vehicle type among a rate answer's, else the first. */
export function chooseCandidate(answer: unknown, vehicleTypeId: string): Bag | null {
  const answerBag = isBag(answer) ? answer : {};
  const data = isBag(answerBag['data']) ? answerBag['data'] : {};
  const list = Array.isArray(answerBag['ratesPack'])
    ? answerBag['ratesPack']
    : Array.isArray(data['ratesPack'])
      ? data['ratesPack']
      : Array.isArray(answer)
        ? answer
        : [];
  const candidates = list.filter(isBag);
  return (
    candidates.find((candidate) => candidateVehicle(candidate) === vehicleTypeId || candidate['vehicleTypeId'] === vehicleTypeId) ??
    candidates[0] ??
    null
  );
}
