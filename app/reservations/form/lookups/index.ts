/**
 * The lookups behind the reservation form: pickup time in the company's zone, the driving
 * route, the automatic fare and its signature, quote mode, the flight match and the airline
 * table. Each takes the members of the form state it reads (same names as the form state) and
 * hands back what the form stores; nothing here touches the form's banners or steps.
 *
 * Import from this file only; the modules behind it may move.
 */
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

// Flight: the window, the path, whether a lookup is possible; useFlightLookup is the form's
// lookup with its 450 ms schedule, day limit and counter.
export * from './flight';
export * from './useFlightLookup';

// Airlines: the bundled table loaded on first use and its matching. The field itself is
// app/reservations/form/AirlineAutocomplete.vue (props `modelValue` (name text), `iata`, `icao`,
// `label`, `placeholder`, `disabled`, `required`, `error`; emits `update:modelValue` with the
// text and `select` with the record, or null when no airline is chosen). The quote request
// panel is ./QuoteRequestPanel.vue (prop `details` from quoteRequestDetails).
export * from './airlines';
