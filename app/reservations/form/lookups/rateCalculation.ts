/**
 * The form's automatic fare. A change of the inputs schedules one silent calculation 350 ms
 * later; a signature that already has a fare, or a calculation in flight, is never priced again.
 * Only the latest calculation counts: an answer is applied while its number is the latest,
 * pricing is still automatic and the signature has not moved.
 */
import { ref, type Ref } from 'vue';
import { errorMessage } from '../../../core/errorMessage';
import { chooseCandidate, isBag, normaliseFare, withCandidateLists, type NormalisedFare } from './fare';
import type { LookupFormState, PricingContext } from './formState';
import { rateSignature } from './rateSignature';
import type { RouteOutcome } from './useRouteLookup';

export const RATE_DEBOUNCE_MS = 350;
export const RATE_NOT_READY_MESSAGE = 'Complete the required trip fields before calculating the rate.';
export const ROUTE_FIRST_MESSAGE = 'Calculate the route first.';
export const NO_RATE_MESSAGE = 'No calculated rate is available for this trip.';
export const INVALID_RATE_MESSAGE = 'The calculated rate has an invalid format.';
export const RATE_FAILED_MESSAGE = 'Unable to calculate rate.';

/** What a rate calculation reports; `fare` null and `error` null means a dropped answer. */
export interface RateOutcome {
  fare: NormalisedFare | null;
  error: string | null;
  /** "Rate calculated: 120.50 USD" for a calculation run by hand. */
  success: string | null;
}

export interface RateCalculationOptions {
  form: () => LookupFormState;
  context: () => PricingContext;
  ready: () => boolean;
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
  /** Calculates the route and stores it in the form. */
  ensureRoute: () => Promise<RouteOutcome>;
  /** Stores the fare as `rateData` and its price as the amount to collect. */
  apply: (fare: NormalisedFare) => void;
  /** Drops the fare (manual pricing). */
  clear: () => void;
}

export interface RateCalculator {
  calculating: Ref<boolean>;
  /** The signature of the fare in hand (set from `restoredFareSignature` on opening). */
  fareSignature: Ref<string | null>;
  /** Silent when scheduled; `calculate(false)` is "Recalculate now". */
  calculate: (silent: boolean) => Promise<RateOutcome>;
  /** What a change of pricing mode, loading, readiness or signature does. */
  schedule: () => void;
  /** Cancels the pending calculation. */
  stop: () => void;
}

export interface RateCalculatorPlatform {
  post: (path: string, body: unknown) => Promise<unknown>;
  setTimer: (run: () => void, milliseconds: number) => unknown;
  clearTimer: (timer: unknown) => void;
}

const DROPPED: RateOutcome = { fare: null, error: null, success: null };

function hasRoute(form: LookupFormState): boolean {
  const route = form.route;
  return isBag(route) && isBag(route.pu) && isBag(route.destination) && typeof route.distanceMeters === 'number';
}

function storedVehicleTypeId(stored: Record<string, unknown>): unknown {
  const embedded = stored['vehicleType'];
  return (isBag(embedded) ? embedded['id'] : undefined) ?? stored['vehicleTypeId'];
}

export function createRateCalculator(options: RateCalculationOptions, platform: RateCalculatorPlatform): RateCalculator {
  const calculating = ref(false);
  const fareSignature = ref<string | null>(null);
  let latest = 0;
  let inFlightSignature: string | null = null;
  let timer: unknown = null;

  const currentSignature = () => rateSignature(options.form(), options.context());

  function stop(): void {
    if (timer !== null) platform.clearTimer(timer);
    timer = null;
  }

  function schedule(): void {
    stop();
    const form = options.form();
    if (!form.autoRate) {
      latest += 1;
      inFlightSignature = null;
      calculating.value = false;
      fareSignature.value = null;
      options.clear();
      return;
    }
    if (!options.ready()) return;
    const signature = currentSignature();
    if (form.rateData && fareSignature.value === signature) return;
    if (inFlightSignature === signature) return;
    timer = platform.setTimer(() => {
      timer = null;
      void calculate(true);
    }, RATE_DEBOUNCE_MS);
  }

  function successText(fare: NormalisedFare, silent: boolean): string | null {
    return silent ? null : `Rate calculated: ${fare.price.toFixed(2)} ${options.currency()}`;
  }

  async function calculate(silent: boolean): Promise<RateOutcome> {
    if (!options.ready()) return { ...DROPPED, error: RATE_NOT_READY_MESSAGE };
    if (!hasRoute(options.form())) {
      const routed = await options.ensureRoute();
      if (!routed.route) return { ...DROPPED, error: routed.error ?? ROUTE_FIRST_MESSAGE };
    }
    const form = options.form();
    const signature = currentSignature();
    if (form.rateData && fareSignature.value === signature) {
      return { fare: form.rateData, error: null, success: successText(form.rateData, silent) };
    }
    latest += 1;
    const number = latest;
    inFlightSignature = signature;
    calculating.value = true;
    const isLatest = () => number === latest;
    try {
      const stored = options.storedRecord();
      const oldRate =
        stored !== null &&
        options.storedServiceTypeId() === form.serviceTypeId &&
        storedVehicleTypeId(stored) === form.vehicleTypeId;
      const reservation = withCandidateLists(options.buildRecord(), form.rateData, stored);
      const body: Record<string, unknown> = { reservation, oldRate };
      if (oldRate) body['vehicleIdForOld'] = form.vehicleTypeId;
      const answer = await platform.post(`widget/${options.uid() ?? ''}/${form.companyProfileId}/vehicle-rates`, body);
      const candidate = chooseCandidate(answer, form.vehicleTypeId);
      if (!isLatest() || !options.form().autoRate || currentSignature() !== signature) return DROPPED;
      if (!candidate || candidate['fare'] === undefined || candidate['fare'] === null) throw new Error(NO_RATE_MESSAGE);
      const fare = normaliseFare(candidate['fare'], options.vehicleRates());
      if (!fare) throw new Error(INVALID_RATE_MESSAGE);
      fare.calculationSignature = signature;
      fareSignature.value = signature;
      options.apply(fare);
      return { fare, error: null, success: successText(fare, silent) };
    } catch (error) {
      if (!isLatest()) return DROPPED;
      return { ...DROPPED, error: errorMessage(error, RATE_FAILED_MESSAGE) };
    } finally {
      if (isLatest()) {
        inFlightSignature = null;
        calculating.value = false;
      }
    }
  }

  return { calculating, fareSignature, calculate, schedule, stop };
}
