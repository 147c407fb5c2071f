/**
 * The lookups behind the reservation form: pickup time in the company's zone, the driving
 * route, the automatic fare and its signature, quote mode, the flight match and the airline
 * table. Each takes the members of the form state it reads (same names as the form state) and
 * hands back what the form stores; nothing here touches the form's banners or steps.
 *
 * Import from this file only; the modules behind it may move.
 */
import type { Ref } from 'vue';
import type { LookupFormState, LookupJob, PricingContext } from './formState';

const notBuilt = (): never => {
  throw new Error('not built yet');
};

export type { LookupResult } from './lookupResult';

// Local date and time: parseLocalDate, parseLocalTime, isValidTimeZone, pickupInstant (with the
// keep-stored-instant rule), pickupWallClock, and their messages.
export * from './localTime';

// The form state slices the lookups read, and the local keys of rows and stops.
export * from './formState';

// Route: computeRoute over the Maps services, the input snapshot, distance unit and text;
// useRouteLookup is the form's calculation with its counter.
export * from './route';
export * from './useRouteLookup';

// Rate: the signature and readiness, fare normalisation and restoration, the calculator with
// its 350 ms schedule; useRateCalculation is the form's automatic fare.
export * from './rateSignature';
export * from './fare';
export * from './rateCalculation';
export * from './useRateCalculation';

// Quote mode: requiresQuote, enterQuoteMode, leaveQuoteMode, the generated rows, the quote
// signature, the request panel's details and the minimum hourly duration.
export * from './quote';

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
