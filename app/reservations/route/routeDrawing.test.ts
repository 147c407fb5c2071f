import { describe, expect, it } from 'vitest';
import { strictFake } from '../../core/testing/strictFake';
import type { DirectionsResult, DirectionsServiceInstance, GeocoderInstance } from '../../core/maps/mapsTypes';
import type { ReservationRecord } from '../reservationRecord';
import { directionsRequest, reduceDirections } from './drivingRoute';
import { createRouteDrawer, type RouteMapSurface } from './routeDrawing';
import type { RouteSummary } from './routePositions';

const latLng = (lat: number, lng: number) => ({ lat: () => lat, lng: () => lng });

const answer: DirectionsResult = {
  routes: [
    {
      overview_path: [latLng(40.64, -73.78), latLng(40.7, -73.9), latLng(40.76, -73.99)],
      legs: [
        { distance: { value: 1000 }, duration: { value: 60 }, end_location: latLng(40.7, -73.9) },
        { distance: { value: 2500 }, duration: { value: 300 }, end_location: latLng(40.76, -73.99) },
      ],
    },
  ],
};

describe('the Directions reduction', () => {
  it('sums the legs and places the stops at the ends of every leg but the last', () => {
    expect(reduceDirections(answer, 'OK')).toEqual({
      path: [[-73.78, 40.64], [-73.9, 40.7], [-73.99, 40.76]],
      stopPositions: [[-73.9, 40.7]],
      distanceMeters: 3500,
      durationSeconds: 360,
    });
  });

  it.each([
    [answer, 'ZERO_RESULTS', 'Driving route unavailable (ZERO_RESULTS).'],
    [{ routes: [] }, 'OK', 'Driving route unavailable (OK).'],
    [null, 'UNKNOWN_ERROR', 'Driving route unavailable (UNKNOWN_ERROR).'],
  ] as [DirectionsResult | null, string, string][])('refuses %j with status %s', (result, status, message) => {
    expect(() => reduceDirections(result, status)).toThrow(message);
  });

  it('asks for a driving route through the stops that can be named, in order', () => {
    const request = directionsRequest([-73.78, 40.64], [-73.99, 40.76], [
      { position: [-73.9, 40.7], query: '40.7,-73.9' },
      { position: null, query: null },
      { position: null, query: 'Penn Station' },
    ]);
    expect(request).toEqual({
      origin: { lat: 40.64, lng: -73.78 },
      destination: { lat: 40.76, lng: -73.99 },
      waypoints: [
        { location: '40.7,-73.9', stopover: true },
        { location: 'Penn Station', stopover: true },
      ],
      travelMode: 'DRIVING',
    });
  });
});

// A surface that records what each drawing did to the map.
function recordingSurface() {
  const calls: string[] = [];
  const surface: RouteMapSurface = {
    placeMarkers: (markers) => calls.push(`markers ${JSON.stringify(markers)}`),
    drawLine: (positions) => calls.push(`line ${positions.length}`),
    showMessage: (message) => calls.push(`message ${message}`),
    showRouting: (active) => calls.push(`routing ${active}`),
  };
  return { surface, calls };
}

function deferredDirections() {
  const pending: ((result: DirectionsResult | null, status: string) => void)[] = [];
  const service = strictFake<DirectionsServiceInstance>('directions', {
    route: (_request, callback) => {
      pending.push(callback);
      return undefined;
    },
  });
  return { service, pending };
}

const trip: ReservationRecord = {
  pu: { coordinates: { lat: 40.64, lng: -73.78 } },
  do: { coordinates: { lat: 40.76, lng: -73.99 } },
  waypoints: [{ formatted_address: 'Penn Station' }],
};

describe('drawing the trip', () => {
  it('draws the stored trip, then the driving route, and reports both summaries', async () => {
    const { surface, calls } = recordingSurface();
    const { service, pending } = deferredDirections();
    const summaries: RouteSummary[] = [];
    const drawer = createRouteDrawer(surface, { directions: async () => service, geocoder: async () => strictFake<GeocoderInstance>('geocoder', {}) }, (summary) => summaries.push(summary));
    const drawn = drawer.draw(trip, true);
    await Promise.resolve();
    await Promise.resolve();
    pending[0]!(answer, 'OK');
    await drawn;
    expect(calls).toEqual([
      'message ',
      'markers {"pickup":[-73.78,40.64],"stops":[],"dropoff":[-73.99,40.76]}',
      'line 2',
      'routing true',
      'markers {"pickup":[-73.78,40.64],"stops":[[-73.9,40.7]],"dropoff":[-73.99,40.76]}',
      'line 3',
      'routing false',
    ]);
    expect(summaries).toEqual([
      { distanceMeters: null, durationSeconds: null, source: 'direct', pending: true },
      { distanceMeters: 3500, durationSeconds: 360, source: 'google', pending: false },
    ]);
  });

  it('keeps the stored line and says so when Directions fails', async () => {
    const { surface, calls } = recordingSurface();
    const summaries: RouteSummary[] = [];
    const service = strictFake<DirectionsServiceInstance>('directions', { route: (_request, callback) => callback(null, 'ZERO_RESULTS') });
    const drawer = createRouteDrawer(surface, { directions: async () => service, geocoder: async () => strictFake<GeocoderInstance>('geocoder', {}) }, (summary) => summaries.push(summary));
    await drawer.draw({ ...trip, distanceMeters: 900 }, true);
    expect(calls.filter((call) => call.startsWith('line'))).toEqual(['line 2']);
    expect(calls).toContain('message Driving route unavailable (ZERO_RESULTS). Showing the stored route.');
    expect(summaries.at(-1)).toEqual({ distanceMeters: 900, durationSeconds: null, source: 'direct', pending: false });
  });

  it('says the Maps script failed when it could not be loaded', async () => {
    const { surface, calls } = recordingSurface();
    const drawer = createRouteDrawer(surface, {
      directions: () => Promise.reject(new Error('Google Maps could not be loaded.')),
      geocoder: async () => strictFake<GeocoderInstance>('geocoder', {}),
    }, () => undefined);
    await drawer.draw(trip, true);
    expect(calls).toContain('message Google Maps could not be loaded. Showing the stored route.');
  });

  it('drops the answer of an older drawing', async () => {
    const { surface, calls } = recordingSurface();
    const { service, pending } = deferredDirections();
    const summaries: RouteSummary[] = [];
    const drawer = createRouteDrawer(surface, { directions: async () => service, geocoder: async () => strictFake<GeocoderInstance>('geocoder', {}) }, (summary) => summaries.push(summary));
    const older = drawer.draw(trip, true);
    await Promise.resolve();
    await Promise.resolve();
    const newer = drawer.draw({ ...trip, waypoints: [] }, true);
    await Promise.resolve();
    await Promise.resolve();
    pending[1]!({ routes: [{ overview_path: [latLng(1, 1), latLng(2, 2)], legs: [{ distance: { value: 7 }, duration: { value: 8 } }] }] }, 'OK');
    await newer;
    const afterNewer = calls.length;
    pending[0]!(answer, 'OK');
    await older;
    expect(calls.length).toBe(afterNewer);
    expect(summaries.at(-1)).toEqual({ distanceMeters: 7, durationSeconds: 8, source: 'google', pending: false });
  });

  it('geocodes stops without a place when no driving route is asked for', async () => {
    const { surface, calls } = recordingSurface();
    const geocoder = strictFake<GeocoderInstance>('geocoder', {
      geocode: (request, callback) => callback(request.address === 'Penn Station' ? [{ geometry: { location: latLng(40.75, -73.99) } }] : [], 'OK'),
    });
    const drawer = createRouteDrawer(surface, { directions: () => Promise.reject(new Error('not asked')), geocoder: async () => geocoder }, () => undefined);
    await drawer.draw({ ...trip, waypoints: [{ formatted_address: 'Penn Station' }, { formatted_address: 'Nowhere' }] }, false);
    expect(calls.at(-1)).toBe('markers {"pickup":[-73.78,40.64],"stops":[[-73.99,40.75]],"dropoff":[-73.99,40.76]}');
  });

  it('shows no line and asks nothing for a trip without ends', async () => {
    const { surface, calls } = recordingSurface();
    const summaries: RouteSummary[] = [];
    const drawer = createRouteDrawer(surface, { directions: () => Promise.reject(new Error('not asked')), geocoder: () => Promise.reject(new Error('not asked')) }, (summary) => summaries.push(summary));
    await drawer.draw({ pu: { formatted_address: 'JFK' } }, true);
    expect(calls).toContain('line 0');
    expect(summaries).toEqual([{ distanceMeters: null, durationSeconds: null, source: 'direct', pending: false }]);
  });
});
