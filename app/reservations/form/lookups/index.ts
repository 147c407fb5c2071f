/**
 * The lookups behind the reservation form: pickup time in the company's zone, the driving
 * route, the automatic fare and its signature, quote mode, the flight match and the airline
 * table. Each takes the members of the form state it reads (same names as the form state) and
 * hands back what the form stores; nothing here touches the form's banners or steps.
 *
 * Import from this file only; the modules behind it may move.
 */
import type { Ref } from 'vue';
import type { FareBreakdown, PlaceRecord, StopRecord } from '../../reservationRecord';
import type { DirectionsServiceInstance, GeocoderInstance } from '../../../core/maps/mapsTypes';

const notBuilt = (): never => {
  throw new Error('not built yet');
};

/** Either a value or the message to show. */
export type LookupResult<T> = { ok: true; value: T } | { ok: false; message: string };

// ---------------------------------------------------------------- local date and time

export interface LocalDate {
  year: number;
  month: number;
  day: number;
}

export interface LocalTime {
  hour: number;
  minute: number;
  second: number;
}

export const INVALID_PICKUP_MESSAGE = 'Choose a valid pickup date and time.';
export const INVALID_TIME_ZONE_MESSAGE = 'The company profile needs a valid timezone.';
export const INVALID_STORED_PICKUP_MESSAGE = 'The reservation pickup time is invalid.';

/** "2025-3-9", "2025/03/09" or day first "9/3/2025"; null unless a real calendar date. */
export const parseLocalDate: (text: string | null | undefined) => LocalDate | null = notBuilt;
/** "14:30", "2:30 pm", "12:15am", "14:30:20"; "7.30 pm" and "13:00pm" are not times. */
export const parseLocalTime: (text: string | null | undefined) => LocalTime | null = notBuilt;
/** Non-empty after trimming and known to the time-zone database. */
export const isValidTimeZone: (zone: unknown) => boolean = notBuilt;
/**
 * The pickup instant (Unix seconds) of a local date and time in a zone. With a stored instant
 * whose wall clock shows the same date, hour and minute, the stored instant is kept (seconds too).
 * A time skipped by a clock change gives its message; a repeated one its first occurrence.
 */
export const pickupInstant: (
  date: string,
  time: string,
  timeZone: string,
  storedInstant?: number | null,
) => LookupResult<number> = notBuilt;
/** The "YYYY-MM-DD" date and "HH:mm" time an instant (Unix seconds) shows in a zone. */
export const pickupWallClock: (instant: unknown, timeZone: string) => LookupResult<{ date: string; time: string }> =
  notBuilt;

// ---------------------------------------------------------------- form state slices

/** A stop as the form keeps it. */
export interface FormStop {
  key: string;
  address: string;
  waitingTime?: number | string | null;
  [member: string]: unknown;
}

/** The calculated route (the form's `route`). */
export interface CalculatedRoute {
  pu: PlaceRecord;
  destination: PlaceRecord;
  stops: StopRecord[];
  distanceMeters: number;
  /** The distance in the company's unit (kilometres or miles). */
  miles: number;
  path: { lat: number; lng: number }[];
}

/** The places chosen in the place fields or geocoded, by field (stops by stop key). */
export interface ResolvedPlaces {
  pickup: PlaceRecord | null;
  dropoff: PlaceRecord | null;
  stops: Record<string, PlaceRecord | null | undefined>;
}

export interface SelectedAddon {
  id?: string | null;
  name?: string;
  qty?: number | string | null;
  [member: string]: unknown;
}

/** A manual rate row of the form; generated quote rows carry `requested` and `requestedKey`. */
export interface FormManualRate {
  key: string;
  reference: string;
  units: number | string;
  unitPrice: number | string | null;
  taxable: boolean;
  requested?: boolean;
  requestedKey?: string;
}

/** The members of the form state the lookups read (names as in the form state). */
export interface LookupFormState {
  companyProfileId: string;
  serviceTypeId: string;
  vehicleTypeId: string;
  date: string;
  time: string;
  pickup: string;
  dropoff: string;
  waypoints: FormStop[];
  route: Partial<CalculatedRoute> | null;
  minutesQty: number | string | null;
  flightAirline: string;
  flightNumber: string;
  flightIata: string;
  flightIcao: string;
  flightPack: Record<string, unknown> | null;
  promoCodes: string[];
  passengerQty: number | string | null;
  luggageQty: number | string | null;
  childSeat: boolean;
  accessible: boolean;
  meetAndGreet: boolean;
  petFriendly: boolean;
  selectedAddons: SelectedAddon[];
  autoRate: boolean;
  rateData: NormalisedFare | null;
  manualRates: FormManualRate[];
  saleTax: number;
  creditCardFee: number;
  requestQuote: boolean;
  quoteRequest: boolean;
  quoteSentAt: number | null;
  reservationStatus: string;
}

/** The job: the chosen service type merged over its job type (`id` = the service type's id). */
export interface LookupJob {
  id?: string;
  jobType?: string | null;
  type?: string | null;
  name?: string | null;
  displayName?: string | null;
  [member: string]: unknown;
}

// ---------------------------------------------------------------- route

export type DistanceUnit = 'km' | 'mi';

export interface RouteServices {
  geocoder: GeocoderInstance;
  directions: DirectionsServiceInstance;
}

/** What the route calculation reports: a route, an error message, or neither (a stale answer). */
export interface RouteOutcome {
  route: CalculatedRoute | null;
  error: string | null;
  /** "Route calculated: 12.34 mi" on success. */
  success: string | null;
}

/** "km" when the company profile's `commerce.distanceUnit` is "km", else "mi". */
export const distanceUnitOf: (companyProfile: unknown) => DistanceUnit = notBuilt;

/**
 * The route calculation with its counter and input snapshot. `validate` is step 1's validation
 * without the flight rules (first message or null); `services` loads the Maps services.
 */
export const useRouteLookup: (options: {
  form: () => Pick<LookupFormState, 'pickup' | 'dropoff' | 'waypoints'>;
  places: () => ResolvedPlaces;
  distanceUnit: () => DistanceUnit;
  validate: () => string | null;
  services?: () => Promise<RouteServices>;
}) => { calculating: Ref<boolean>; calculate: () => Promise<RouteOutcome> } = notBuilt;

// ---------------------------------------------------------------- rate signature and fare

/** What the signature and readiness need besides the form state. */
export interface PricingContext {
  timeZone: string;
  job: LookupJob | null;
  hourly: boolean;
  places: ResolvedPlaces;
  /** The loaded reservation's legacy `time`, when editing. */
  legacyTime?: unknown;
  /** The loaded reservation's `day`, when editing (the keep-stored-instant rule). */
  storedInstant?: number | null;
}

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
  extras: { petFriendly: boolean; meetAndGreet: boolean; childSeat: boolean; accessible: boolean };
  activeFlatRate: { name?: string; price?: number } | null;
  miniumRate: number;
  subtotals: Record<string, unknown>;
}

export const RATE_NOT_READY_MESSAGE = 'Complete the required trip fields before calculating the rate.';
export const ROUTE_FIRST_MESSAGE = 'Calculate the route first.';
export const NO_RATE_MESSAGE = 'No calculated rate is available for this trip.';
export const INVALID_RATE_MESSAGE = 'The calculated rate has an invalid format.';
export const RATE_FAILED_MESSAGE = 'Unable to calculate rate.';

/** The rate signature: the JSON text of the fare's inputs. */
export const rateSignature: (form: LookupFormState, context: PricingContext) => string = notBuilt;
/** Ready for automatic pricing (the session, loading and company profile checks included). */
export const isReadyForPricing: (
  form: LookupFormState,
  context: PricingContext & { loading: boolean; hasSession: boolean },
) => boolean = notBuilt;
/** A calculated or stored fare normalised; null when it is not an object. */
export const normaliseFare: (raw: unknown, vehicleRates?: unknown) => NormalisedFare | null = notBuilt;
/** The fare restored from a stored reservation (first priced fare of `ratesPack`, then `rateData`). */
export const restoreFare: (record: unknown, vehicleRates?: unknown) => NormalisedFare | null = notBuilt;
/**
 * The signature a restored fare stands for: its `calculationSignature`; else the current
 * signature when its priced extras equal the form's four extras (so opening recalculates
 * nothing); else null (the fare will be recalculated).
 */
export const restoredFareSignature: (
  fare: NormalisedFare | null,
  form: Pick<LookupFormState, 'childSeat' | 'accessible' | 'meetAndGreet' | 'petFriendly'>,
  currentSignature: string,
) => string | null = notBuilt;

/** What a rate calculation reports; `fare` null and `error` null means a dropped answer. */
export interface RateOutcome {
  fare: NormalisedFare | null;
  error: string | null;
  /** "Rate calculated: 120.50 USD" for a calculation run by hand. */
  success: string | null;
}

/**
 * The automatic fare: watches automatic pricing, loading, readiness and the signature (after
 * the view updates), schedules a silent calculation 350 ms later when no fare or calculation
 * exists for the signature, and never calculates twice for one signature. `calculate(false)` is
 * "Recalculate now" (the form moves to step 5 on its error). `apply` stores the fare and its
 * price as the amount to collect; `clear` drops the fare with manual pricing.
 */
export const useRateCalculation: (options: {
  form: () => LookupFormState;
  context: () => PricingContext;
  ready: () => boolean;
  loading: () => boolean;
  /** Session uid (path segment, not encoded). */
  uid: () => string | null;
  /** The reservation record built as for saving. */
  buildRecord: () => Record<string, unknown>;
  /** The loaded reservation when editing (old rate and candidate lists), else null. */
  storedRecord: () => Record<string, unknown> | null;
  /** The stored service type id as resolved on opening, for the old-rate rule. */
  storedServiceTypeId: () => string | null;
  vehicleRates: () => unknown;
  currency: () => string;
  ensureRoute: () => Promise<RouteOutcome>;
  apply: (fare: NormalisedFare) => void;
  clear: () => void;
}) => {
  calculating: Ref<boolean>;
  /** The signature of the fare in hand (set from `restoredFareSignature` on opening). */
  fareSignature: Ref<string | null>;
  calculate: (silent: boolean) => Promise<RateOutcome>;
  /** Cancels the pending calculation (the view calls it when it closes; also on unmount). */
  stop: () => void;
} = notBuilt;

// ---------------------------------------------------------------- quote mode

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

/** True when the vehicle type's `rates.requestQuoteEnabled` or `rates.requestQuoteMode` is true. */
export const requiresQuote: (vehicleType: unknown) => boolean = notBuilt;
/** Switches the form into quote mode (manual pricing, no fare, status, percentages, rows). */
export const enterQuoteMode: (form: LookupFormState, context: QuoteContext) => void = notBuilt;
/** Leaves quote mode: flags cleared, a "Quote Requested" status emptied, automatic pricing. */
export const leaveQuoteMode: (form: LookupFormState, context: Pick<QuoteContext, 'statuses'>) => void = notBuilt;
/** The quote signature; a change of it while quoting with manual pricing regenerates the rows. */
export const quoteSignature: (form: LookupFormState, context: QuoteContext) => string = notBuilt;
/** Rewrites the generated rows (keeping unit prices and taxable flags by key), hand rows after. */
export const regenerateQuoteRows: (form: LookupFormState, context: QuoteContext) => FormManualRate[] = notBuilt;
/** The quote request panel's details, empty ones left out. */
export const quoteRequestDetails: (form: LookupFormState, context: QuoteContext) => QuoteDetail[] = notBuilt;
/** The service's minimum hourly duration in minutes (multiple of 15, 60 by default). */
export const minimumHourlyMinutes: (serviceType: unknown) => number = notBuilt;

// ---------------------------------------------------------------- flight

export const FLIGHT_FAILED_MESSAGE = 'Flight lookup failed.';

/** The look-up window in milliseconds: "to airport" p − 2 h … p + 12 h, else p − 24 h … p. */
export const flightWindow: (pickupSeconds: number, job: LookupJob | null) => { start: number; end: number } =
  notBuilt;

/**
 * The flight match with its 450 ms schedule and counter. `schedule()` on changes of date, time,
 * service, places, airline and flight number; `forget()` clears `flightPack` (via `store`) and
 * invalidates the lookup in flight; `lookUp()` is "Retry".
 */
export const useFlightLookup: (options: {
  form: () => LookupFormState;
  context: () => PricingContext;
  store: (flightPack: Record<string, unknown> | null) => void;
  now?: () => number;
}) => {
  checking: Ref<boolean>;
  error: Ref<string | null>;
  schedule: () => void;
  lookUp: () => Promise<void>;
  forget: () => void;
  stop: () => void;
} = notBuilt;

// ---------------------------------------------------------------- airlines

/** One airline of the bundled table ("\N", "-" and "N/A" already emptied). */
export interface AirlineRecord {
  id: string;
  name: string;
  alias: string;
  iata: string;
  icao: string;
  callsign: string;
  country: string;
  active: boolean;
}

/** The airline table, loaded once on first use. */
export const loadAirlineTable: () => Promise<AirlineRecord[]> = notBuilt;
/** Up to 100 offers (10 for an empty query): name contains the query, or IATA/ICAO equals it. */
export const matchAirlines: (table: readonly AirlineRecord[], query: string) => AirlineRecord[] = notBuilt;
// The field itself: app/reservations/form/AirlineAutocomplete.vue (props `modelValue` (name
// text), `iata`, `icao`, `label`, `placeholder`, `disabled`, `required`, `error`; emits
// `update:modelValue` with the text and `select` with the record, or null when none is chosen).
// The quote request panel: app/reservations/form/lookups/QuoteRequestPanel.vue (prop `details`).
