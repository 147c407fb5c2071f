// The rate model a vehicle type carries in `rates`: its normal form, the merge with the
// company's add-ons, the validation report and completeness score, and the form it is stored in.
// The local cloud's fare engine reads exactly these members, so their names and shapes are fixed.

export type DistanceUnit = 'mi' | 'km';

export interface DistanceBand {
  rate: unknown;
  till: unknown;
  remaining: boolean;
}

export interface HourlyTier {
  upto: number;
  minutes: number;
  price: unknown;
}

export interface FlatRate {
  code: unknown;
  name: unknown;
  pu: unknown;
  do: unknown;
  price: unknown;
}

export interface RateAddon extends Record<string, unknown> {
  id: string;
  enabled: boolean;
  price: unknown;
}

export interface ExtraService {
  enabled: boolean;
  price: unknown;
}

export const EXTRA_SERVICES = ['childSeat', 'accessible', 'meetAndGreet', 'petFriendly'] as const;
export type ExtraServiceKey = (typeof EXTRA_SERVICES)[number];

export interface RateModel {
  requestQuoteEnabled: boolean;
  requestQuoteMode: boolean;
  distanceUnit: DistanceUnit;
  miniumRate: unknown;
  base: { price: unknown; includedMiles: unknown };
  distance: DistanceBand[];
  hourly: HourlyTier[];
  hourlyEnabled: boolean;
  flat: FlatRate[];
  addons: RateAddon[];
  time: unknown;
  traffic: unknown;
  waitingTime: unknown;
  stop: unknown;
  extras: Record<ExtraServiceKey, ExtraService>;
}

type PlainRecord = Record<string, unknown>;

const isRecord = (value: unknown): value is PlainRecord =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** Absent, null, the empty text or not-a-number. */
export function isBlank(value: unknown): boolean {
  return value === undefined || value === null || value === '' || (typeof value === 'number' && Number.isNaN(value));
}

const freshTiers = (): HourlyTier[] =>
  Array.from({ length: 12 }, (_, index) => ({ upto: index + 1, minutes: (index + 1) * 60, price: null }));

const freshExtras = (): Record<ExtraServiceKey, ExtraService> =>
  Object.fromEntries(EXTRA_SERVICES.map((key) => [key, { enabled: false, price: null }])) as Record<
    ExtraServiceKey,
    ExtraService
  >;

export function freshRateModel(): RateModel {
  return {
    requestQuoteEnabled: false,
    requestQuoteMode: false,
    distanceUnit: 'mi',
    miniumRate: null,
    base: { price: null, includedMiles: null },
    distance: [],
    hourly: freshTiers(),
    hourlyEnabled: false,
    flat: [],
    addons: [],
    time: null,
    traffic: null,
    waitingTime: null,
    stop: null,
    extras: freshExtras(),
  };
}

const orNull = (value: unknown): unknown => (value === undefined ? null : value);

function positiveNumberOr(value: unknown, fallback: number): number {
  const number = Number(value);
  return Number.isFinite(number) && number !== 0 ? number : fallback;
}

export function normaliseAddon(addon: unknown): RateAddon {
  const source = isRecord(addon) ? addon : {};
  return {
    ...source,
    id: source.id === undefined || source.id === null ? '' : String(source.id),
    enabled: source.enabled === true,
    price: isBlank(source.price) ? null : source.price,
  };
}

/** A complete rate model from whatever is stored; never rejects a shape. */
export function normaliseRates(stored: unknown): RateModel {
  const source = isRecord(stored) ? stored : {};
  const model: RateModel = { ...freshRateModel(), ...(source as Partial<RateModel>) };
  const quote = source.requestQuoteEnabled === true || source.requestQuoteMode === true;
  model.requestQuoteEnabled = quote;
  model.requestQuoteMode = quote;
  model.distanceUnit = source.distanceUnit === 'km' ? 'km' : 'mi';
  model.base = { price: null, includedMiles: null, ...(isRecord(source.base) ? source.base : {}) };
  model.distance = (Array.isArray(source.distance) ? source.distance : []).map((band) => {
    const entry = isRecord(band) ? band : {};
    return { rate: orNull(entry.rate), till: orNull(entry.till), remaining: entry.remaining === true };
  });
  const tiers = Array.isArray(source.hourly) && source.hourly.length > 0 ? source.hourly : freshTiers();
  model.hourly = tiers.map((tier, index) => {
    const entry = isRecord(tier) ? tier : {};
    return {
      upto: positiveNumberOr(entry.upto, index + 1),
      minutes: positiveNumberOr(entry.minutes, (index + 1) * 60),
      price: orNull(entry.price),
    };
  });
  model.hourlyEnabled = source.hourlyEnabled === true;
  model.flat = (Array.isArray(source.flat) ? source.flat : []).map((row) => {
    const entry = isRecord(row) ? row : {};
    return {
      code: orNull(entry.code),
      name: orNull(entry.name),
      pu: orNull(entry.pu),
      do: orNull(entry.do),
      price: orNull(entry.price),
    };
  });
  model.addons = (Array.isArray(source.addons) ? source.addons : []).map(normaliseAddon);
  const storedExtras = isRecord(source.extras) ? source.extras : {};
  model.extras = freshExtras();
  for (const key of EXTRA_SERVICES) {
    const stored = storedExtras[key];
    model.extras[key] = { enabled: false, price: null, ...(isRecord(stored) ? (stored as Partial<ExtraService>) : {}) };
  }
  for (const key of ['miniumRate', 'time', 'traffic', 'waitingTime', 'stop'] as const) {
    model[key] = orNull(model[key]);
  }
  return model;
}

/** The stored add-ons followed by every company add-on the model does not have yet. */
export function mergeAddons(storedAddons: unknown, companyAddons: readonly unknown[]): RateAddon[] {
  const merged = (Array.isArray(storedAddons) ? storedAddons : []).map(normaliseAddon);
  const known = new Set(merged.map((addon) => addon.id));
  for (const companyAddon of companyAddons) {
    const addon = normaliseAddon(companyAddon);
    addon.enabled = false;
    addon.price = null;
    if (!known.has(addon.id)) {
      merged.push(addon);
      known.add(addon.id);
    }
  }
  return merged;
}

export function markLastBandRemaining(bands: readonly DistanceBand[]): DistanceBand[] {
  return bands.map((band, index) => ({ ...band, remaining: index === bands.length - 1 }));
}

export interface RateValidationReport {
  invalidCount: number;
  totalCount: number;
  blockingInvalidCount: number;
  tabErrors: { distance: number; hourly: number; flatRate: number; addons: number; extras: number };
  blockingTabErrors: { hourly: number; 'flat-rate': number; addons: number; extras: number };
  baseErrors: { miniumRate: boolean; basePrice: boolean; includedMiles: boolean };
  distanceRowErrors: Record<number, { rate: boolean; till: boolean }>;
  distanceMissingRemaining: boolean;
  hourlyMissingPrice: boolean;
  flatRateErrors: Record<number, Partial<Record<keyof FlatRate, boolean>>>;
  extrasErrors: { waitingTime: boolean; stop: boolean };
  extrasPriceErrors: Partial<Record<ExtraServiceKey, boolean>>;
}

function emptyReport(): RateValidationReport {
  return {
    invalidCount: 0,
    totalCount: 0,
    blockingInvalidCount: 0,
    tabErrors: { distance: 0, hourly: 0, flatRate: 0, addons: 0, extras: 0 },
    blockingTabErrors: { hourly: 0, 'flat-rate': 0, addons: 0, extras: 0 },
    baseErrors: { miniumRate: false, basePrice: false, includedMiles: false },
    distanceRowErrors: {},
    distanceMissingRemaining: false,
    hourlyMissingPrice: false,
    flatRateErrors: {},
    extrasErrors: { waitingTime: false, stop: false },
    extrasPriceErrors: {},
  };
}

type Tab = keyof RateValidationReport['tabErrors'];
type BlockingTab = keyof RateValidationReport['blockingTabErrors'];

export function validateRates(vehicleType: unknown): RateValidationReport {
  const report = emptyReport();
  if (!isRecord(vehicleType) || !isRecord(vehicleType.rates)) return report;
  const rates = normaliseRates(vehicleType.rates);
  if (rates.requestQuoteEnabled) return report;

  // Each check adds to the total; a failure to the invalid count and its tab, and a blocking
  // failure also to the blocking counts.
  const check = (valid: boolean, tab: Tab, blockingTab?: BlockingTab): boolean => {
    report.totalCount += 1;
    if (valid) return true;
    report.invalidCount += 1;
    report.tabErrors[tab] += 1;
    if (blockingTab) {
      report.blockingInvalidCount += 1;
      report.blockingTabErrors[blockingTab] += 1;
    }
    return false;
  };

  report.baseErrors.miniumRate = !check(!isBlank(rates.miniumRate), 'distance');
  report.baseErrors.basePrice = !check(!isBlank(rates.base.price), 'distance');
  report.baseErrors.includedMiles = !check(!isBlank(rates.base.includedMiles), 'distance');
  rates.distance.forEach((band, index) => {
    const rate = !check(!isBlank(band.rate), 'distance');
    const till = !band.remaining && !check(!isBlank(band.till), 'distance');
    if (rate || till) report.distanceRowErrors[index] = { rate, till };
  });
  if (rates.distance.length > 0) {
    report.distanceMissingRemaining = !check(
      rates.distance.some((band) => band.remaining),
      'distance',
    );
  }

  if (rates.hourlyEnabled) {
    report.totalCount += rates.hourly.length;
    if (!rates.hourly.some((tier) => !isBlank(tier.price))) {
      report.invalidCount += 1;
      report.tabErrors.hourly += 1;
      report.blockingInvalidCount += 1;
      report.blockingTabErrors.hourly += 1;
      report.hourlyMissingPrice = true;
    }
  }

  rates.flat.forEach((row, index) => {
    const flags: Partial<Record<keyof FlatRate, boolean>> = {};
    for (const member of ['code', 'name', 'pu', 'do', 'price'] as const) {
      if (!check(!isBlank(row[member]), 'flatRate', 'flat-rate')) flags[member] = true;
    }
    if (Object.keys(flags).length > 0) report.flatRateErrors[index] = flags;
  });

  for (const addon of rates.addons) {
    if (addon.enabled) check(!isBlank(addon.price), 'addons', 'addons');
  }

  report.extrasErrors.waitingTime = !check(!isBlank(rates.waitingTime), 'extras');
  report.extrasErrors.stop = !check(!isBlank(rates.stop), 'extras');
  for (const key of EXTRA_SERVICES) {
    const extra = rates.extras[key];
    if (extra.enabled && !check(!isBlank(extra.price), 'extras', 'extras')) {
      report.extrasPriceErrors[key] = true;
    }
  }
  return report;
}

/** A whole percentage: 100 when nothing is checked. */
export function rateCompleteness(vehicleType: unknown): number {
  const { totalCount, invalidCount } = validateRates(vehicleType);
  if (totalCount === 0) return 100;
  return Math.round((Math.max(0, totalCount - invalidCount) / totalCount) * 100);
}

/** The empty text becomes null, numeric text its number; anything else stays as it is. */
function toStoredNumber(value: unknown): unknown {
  if (value === '') return null;
  if (typeof value === 'string' && value.trim() !== '' && Number.isFinite(Number(value))) return Number(value);
  return value;
}

export function prepareRatesForSave(rates: unknown): RateModel {
  const model = normaliseRates(structuredClone(rates ?? {}));
  model.requestQuoteMode = model.requestQuoteEnabled;
  model.miniumRate = toStoredNumber(model.miniumRate);
  model.base = {
    ...model.base,
    price: toStoredNumber(model.base.price),
    includedMiles: toStoredNumber(model.base.includedMiles),
  };
  model.distance = model.distance.map((band) => ({
    ...band,
    rate: toStoredNumber(band.rate),
    till: toStoredNumber(band.till),
  }));
  model.hourly = model.hourly.map((tier) => ({
    ...tier,
    price: toStoredNumber(tier.price),
    minutes: toStoredNumber(tier.minutes) as number,
  }));
  model.flat = model.flat.map((row) => ({ ...row, price: toStoredNumber(row.price) }));
  model.addons = model.addons.map((addon) => ({ ...addon, price: toStoredNumber(addon.price) }));
  model.waitingTime = toStoredNumber(model.waitingTime);
  model.stop = toStoredNumber(model.stop);
  for (const key of EXTRA_SERVICES) {
    model.extras[key] = { ...model.extras[key], price: toStoredNumber(model.extras[key].price) };
  }
  return model;
}
