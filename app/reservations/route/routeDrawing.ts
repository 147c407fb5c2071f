/**
 * Drawing a reservation's trip on a route map, step by step: the stored trip at once, then,
 * where asked, the driving route. Every drawing takes a number and only the newest drawing may
 * change the map, so a slow Directions or Geocoder answer for an older state is dropped.
 */
import type { DirectionsServiceInstance, GeocoderInstance } from '../../core/maps/mapsTypes';
import type { ReservationRecord } from '../reservationRecord';
import { DRIVING_ROUTE_UNAVAILABLE, placeStops, requestDrivingRoute } from './drivingRoute';
import { readTrip, storedRouteSummary, type Position, type RouteSummary } from './routePositions';

export interface RouteMarkers {
  pickup: Position | null;
  stops: Position[];
  dropoff: Position | null;
}

/** What a drawing may do to the map view. */
export interface RouteMapSurface {
  placeMarkers(markers: RouteMarkers): void;
  drawLine(positions: Position[]): void;
  /** The overlay message; the empty text clears it. */
  showMessage(message: string): void;
  /** The "Calculating driving route…" notice. */
  showRouting(active: boolean): void;
}

export interface RouteServices {
  directions(): Promise<DirectionsServiceInstance>;
  geocoder(): Promise<GeocoderInstance>;
}

export const STORED_ROUTE_SUFFIX = ' Showing the stored route.';

function errorMessage(error: unknown): string {
  return error instanceof Error && error.message.trim() ? error.message.trim() : '';
}

export function createRouteDrawer(surface: RouteMapSurface, services: RouteServices, report: (summary: RouteSummary) => void) {
  let latestDrawing = 0;

  async function draw(reservation: ReservationRecord, calculateDrivingRoute: boolean): Promise<void> {
    const drawing = ++latestDrawing;
    const isLatest = () => drawing === latestDrawing;

    surface.showMessage('');
    const trip = readTrip(reservation);
    const placedStops = trip.stops.flatMap((stop) => (stop.position ? [stop.position] : []));
    surface.placeMarkers({ pickup: trip.pickup, stops: placedStops, dropoff: trip.dropoff });
    surface.drawLine(trip.line);
    const stored = storedRouteSummary(reservation, trip, calculateDrivingRoute);
    report(stored);

    if (!stored.pending) {
      surface.showRouting(false);
      if (!trip.stops.some((stop) => stop.position === null)) return;
      try {
        const stops = await placeStops(await services.geocoder(), trip.stops);
        if (isLatest()) surface.placeMarkers({ pickup: trip.pickup, stops, dropoff: trip.dropoff });
      } catch (error) {
        // The stored markers stay; a stop without a place is simply not shown.
        console.warn('[route-map] stops could not be geocoded', error);
      }
      return;
    }

    surface.showRouting(true);
    try {
      const route = await requestDrivingRoute(await services.directions(), trip);
      if (!isLatest()) return;
      surface.placeMarkers({ pickup: trip.pickup, stops: route.stopPositions, dropoff: trip.dropoff });
      if (route.path.length > 1) surface.drawLine(route.path);
      report({ distanceMeters: route.distanceMeters, durationSeconds: route.durationSeconds, source: 'google', pending: false });
    } catch (error) {
      if (!isLatest()) return;
      const message = errorMessage(error);
      surface.showMessage(message ? `${message}${STORED_ROUTE_SUFFIX}` : `${DRIVING_ROUTE_UNAVAILABLE}${STORED_ROUTE_SUFFIX}`);
      report({ ...stored, pending: false });
    } finally {
      if (isLatest()) surface.showRouting(false);
    }
  }

  return {
    draw,
    /** Drops whatever drawing is still waiting for an answer (the view is closing). */
    cancel() {
      latestDrawing += 1;
    },
  };
}
