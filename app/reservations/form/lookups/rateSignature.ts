/**
 * The rate signature: a text naming every input of a fare. A fare stores the signature it was
 * calculated under, so the form recalculates only when an input really changed.
 */
import type { PlaceRecord } from '../../reservationRecord';
import { EXTRA_KEYS, type LookupFormState, type PricingContext } from './formState';
import { isValidTimeZone, pickupInstant } from './localTime';
import { activeStops, text, waitingMinutes } from './route';
import { numberIn } from './fare';

/** A number from a field, null when the field is empty or not numeric. */
export function fieldNumber(value: unknown): number | null {
  return numberIn(value) ?? null;
}

const firstText = (...values: unknown[]): string | null => {
  for (const value of values) if (typeof value === 'string' && value !== '') return value;
  return null;
};

function placeKey(routePlace: PlaceRecord | undefined, resolved: PlaceRecord | null, typed: string): string | null {
  return firstText(routePlace?.reference, resolved?.reference, routePlace?.formatted_address, typed);
}

/** The promo codes as the fare sees them: upper case, each once, sorted. */
export function normalisedPromoCodes(codes: readonly unknown[]): string[] {
  const upper = codes.map((code) => (typeof code === 'string' ? code.trim().toUpperCase() : '')).filter((code) => code !== '');
  return [...new Set(upper)].sort();
}

/** The pickup instant the form stands for, or null while date, time or zone are not valid. */
export function formPickupInstant(form: Pick<LookupFormState, 'date' | 'time'>, context: Pick<PricingContext, 'timeZone' | 'storedInstant'>): number | null {
  const instant = pickupInstant(form.date, form.time, context.timeZone, context.storedInstant);
  return instant.ok ? instant.value : null;
}

export function rateSignature(form: LookupFormState, context: PricingContext): string {
  const route = form.route ?? {};
  const routeStops = route.stops ?? [];
  return JSON.stringify({
    companyProfile: form.companyProfileId,
    jobType: context.job?.id ?? (form.serviceTypeId || null),
    vehicleType: form.vehicleTypeId,
    day: formPickupInstant(form, context),
    time: context.legacyTime ?? null,
    minutesQty: context.hourly ? fieldNumber(form.minutesQty) : null,
    miles: numberIn(route.miles) ?? null,
    pu: placeKey(route.pu, context.places.pickup, form.pickup),
    do: placeKey(route.destination, context.places.dropoff, form.dropoff),
    passengers: fieldNumber(form.passengerQty),
    luggage: fieldNumber(form.luggageQty),
    extras: Object.fromEntries(EXTRA_KEYS.map((key) => [key, form[key] === true])),
    addOns: form.selectedAddons.map((addon) => ({ id: addon.id ?? null, qty: numberIn(addon.qty) ?? 0 })),
    promoCodes: normalisedPromoCodes(form.promoCodes),
    waypoints: activeStops(form.waypoints).map((stop, index) => {
      const place = routeStops[index] ?? context.places.stops[stop.key] ?? null;
      return {
        ref: firstText(place?.reference),
        addr: firstText(place?.formatted_address, stop.address),
        waitingTime: waitingMinutes(stop),
      };
    }),
  });
}

/** The trip can be priced automatically (the form also needs a session and not be loading). */
export function isReadyForPricing(
  form: LookupFormState,
  context: PricingContext & { loading: boolean; hasSession: boolean },
): boolean {
  return (
    !context.loading &&
    form.autoRate &&
    context.hasSession &&
    form.companyProfileId !== '' &&
    isValidTimeZone(context.timeZone) &&
    context.job !== null &&
    form.vehicleTypeId !== '' &&
    formPickupInstant(form, context) !== null &&
    text(form.pickup) !== '' &&
    text(form.dropoff) !== ''
  );
}
