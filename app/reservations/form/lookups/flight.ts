/**
 * The flight an airport trip serves, from the company API's flight schedules. The search window
 * follows the trip's direction: a ride to the airport meets a departure after pickup, any other
 * ride an arrival before it. Windows too far ahead are not asked about: schedules there are not
 * known yet.
 */
import { ref, type Ref } from 'vue';
import { errorMessage } from '../../../core/errorMessage';
import { isBag } from './fare';
import type { LookupFormState, LookupJob, PricingContext } from './formState';
import { formPickupInstant } from './rateSignature';
import { text } from './route';

export const FLIGHT_FAILED_MESSAGE = 'Flight lookup failed.';
export const FLIGHT_DEBOUNCE_MS = 450;
const HOUR_MS = 3_600_000;
const DAY_LIMIT_MS = 36 * HOUR_MS;

export type FlightForm = Pick<
  LookupFormState,
  'date' | 'time' | 'pickup' | 'dropoff' | 'flightNumber' | 'flightIata' | 'flightIcao'
>;
export type FlightContext = Pick<PricingContext, 'timeZone' | 'job' | 'places' | 'storedInstant'>;

const compactNumber = (number: string) => number.replace(/\s+/g, '');

/** The look-up window in milliseconds: "to airport" p − 2 h … p + 12 h, else p − 24 h … p. */
export function flightWindow(pickupSeconds: number, job: LookupJob | null): { start: number; end: number } {
  const pickup = pickupSeconds * 1000;
  const kind = (text(job?.name) || text(job?.type)).toLowerCase();
  return kind.includes('to airport')
    ? { start: pickup - 2 * HOUR_MS, end: pickup + 12 * HOUR_MS }
    : { start: pickup - 24 * HOUR_MS, end: pickup };
}

/** A flight can be looked up once the pickup, the flight, the places and the job are known. */
export function canLookUpFlight(form: FlightForm, context: FlightContext): boolean {
  return (
    formPickupInstant(form, context) !== null &&
    compactNumber(form.flightNumber ?? '') !== '' &&
    (text(form.flightIata) !== '' || text(form.flightIcao) !== '') &&
    text(form.pickup) !== '' &&
    text(form.dropoff) !== '' &&
    context.job !== null
  );
}

const orNullText = (value: string) => (text(value) === '' ? 'null' : text(value));

/** The flight-schedules path, every segment encoded. */
export function flightSchedulePath(form: FlightForm, context: FlightContext, pickupSeconds: number): string {
  const window = flightWindow(pickupSeconds, context.job);
  const iata = text(form.flightIata);
  const icao = text(form.flightIcao);
  const segments = [
    new Date(window.start).toISOString(),
    new Date(window.end).toISOString(),
    iata || icao,
    orNullText(icao),
    orNullText(iata),
    compactNumber(form.flightNumber),
    '100',
    String(pickupSeconds),
    text(context.places.pickup?.formatted_address) || form.pickup,
    text(context.places.dropoff?.formatted_address) || form.dropoff,
  ];
  return `flights-schedules/${segments.map(encodeURIComponent).join('/')}`;
}

/** The flight match the form stores: the answer's flight, or why there is none. */
function markedPack(mark: 'noMatch' | 'dayLimitExceeded', form: FlightForm): Record<string, unknown> {
  return { [mark]: true, number: compactNumber(form.flightNumber), iata: text(form.flightIata) || null, icao: text(form.flightIcao) || null };
}

export interface FlightLookupOptions {
  form: () => FlightForm;
  context: () => FlightContext;
  /** Stores the match as `flightPack` (null when forgotten). */
  store: (flightPack: Record<string, unknown> | null) => void;
  now?: () => number;
}

export interface FlightLookupPlatform {
  get: (path: string, query: Record<string, string | null>) => Promise<unknown>;
  setTimer: (run: () => void, milliseconds: number) => unknown;
  clearTimer: (timer: unknown) => void;
}

export interface FlightLookup {
  checking: Ref<boolean>;
  /** The latest lookup's failure ("Flight lookup failed." or the server's message). */
  error: Ref<string | null>;
  /** Cancels the pending lookup and, when one is possible, looks up 450 ms later. */
  schedule: () => void;
  /** Looks up now ("Retry"). */
  lookUp: () => Promise<void>;
  /** Clears the match and ignores the lookup in flight. */
  forget: () => void;
  stop: () => void;
}

export function createFlightLookup(options: FlightLookupOptions, platform: FlightLookupPlatform): FlightLookup {
  const checking = ref(false);
  const error = ref<string | null>(null);
  const now = options.now ?? Date.now;
  let latest = 0;
  let timer: unknown = null;

  function stop(): void {
    if (timer !== null) platform.clearTimer(timer);
    timer = null;
  }

  function schedule(): void {
    stop();
    if (!canLookUpFlight(options.form(), options.context())) return;
    timer = platform.setTimer(() => {
      timer = null;
      void lookUp();
    }, FLIGHT_DEBOUNCE_MS);
  }

  function forget(): void {
    latest += 1;
    checking.value = false;
    options.store(null);
  }

  async function lookUp(): Promise<void> {
    const form = options.form();
    const context = options.context();
    const pickup = formPickupInstant(form, context);
    if (pickup === null || !canLookUpFlight(form, context)) return;
    latest += 1;
    const number = latest;
    checking.value = true;
    error.value = null;
    try {
      if (flightWindow(pickup, context.job).start - now() > DAY_LIMIT_MS) {
        options.store(markedPack('dayLimitExceeded', form));
        return;
      }
      const job = context.job ?? {};
      const answer = await platform.get(flightSchedulePath(form, context, pickup), {
        jobType: text(job.jobType) || text(job.type) || null,
      });
      if (number !== latest) return;
      const body = isBag(answer) ? answer : {};
      const flight = isBag(body['flight']) ? body['flight'] : isBag(body['data']) && isBag(body['data']['flight']) ? body['data']['flight'] : null;
      options.store(flight ?? markedPack('noMatch', form));
    } catch (failure) {
      if (number === latest) error.value = errorMessage(failure, FLIGHT_FAILED_MESSAGE);
    } finally {
      if (number === latest) checking.value = false;
    }
  }

  return { checking, error, schedule, lookUp, forget, stop };
}
