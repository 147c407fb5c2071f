/**
 * The form's route calculation: one at a time counts. Each run takes the next number and a
 * snapshot of the route inputs; an answer is applied only while both are still current.
 */
import { ref, type Ref } from 'vue';
import { loadGoogleMaps } from '../../../core/maps/googleMapsLoader';
import { directionsService, geocoder } from '../../../core/maps/mapsServices';
import { errorMessage } from '../../../core/errorMessage';
import type { ResolvedPlaces } from './formState';
import { computeRoute, distanceText, routeInputsKey, type CalculatedRoute, type DistanceUnit, type RouteForm, type RouteServices } from './route';

/** What the route calculation reports: a route, an error message, or neither (a stale answer). */
export interface RouteOutcome {
  route: CalculatedRoute | null;
  error: string | null;
  /** "Route calculated: 12.34 mi" on success. */
  success: string | null;
}

export const ROUTE_FAILED_MESSAGE = 'Unable to calculate route.';

export async function loadRouteServices(): Promise<RouteServices> {
  const maps = await loadGoogleMaps();
  const [directions, geocoding] = await Promise.all([directionsService(maps), geocoder(maps)]);
  return { directions, geocoder: geocoding };
}

export function useRouteLookup(options: {
  form: () => RouteForm;
  places: () => ResolvedPlaces;
  distanceUnit: () => DistanceUnit;
  /** Step 1's validation without the flight rules: the first issue's message, or null. */
  validate: () => string | null;
  services?: () => Promise<RouteServices>;
}): { calculating: Ref<boolean>; calculate: () => Promise<RouteOutcome> } {
  const calculating = ref(false);
  let latest = 0;

  async function calculate(): Promise<RouteOutcome> {
    latest += 1;
    const number = latest;
    const snapshot = routeInputsKey(options.form(), options.places());
    const current = () => number === latest && routeInputsKey(options.form(), options.places()) === snapshot;
    calculating.value = true;
    try {
      const issue = options.validate();
      if (issue) throw new Error(issue);
      const services = await (options.services ?? loadRouteServices)();
      const unit = options.distanceUnit();
      const route = await computeRoute(options.form(), options.places(), services, unit);
      if (!current()) return { route: null, error: null, success: null };
      return { route, error: null, success: `Route calculated: ${distanceText(route.miles, unit)}` };
    } catch (error) {
      if (number !== latest) return { route: null, error: null, success: null };
      return { route: null, error: errorMessage(error, ROUTE_FAILED_MESSAGE), success: null };
    } finally {
      if (number === latest) calculating.value = false;
    }
  }

  return { calculating, calculate };
}
