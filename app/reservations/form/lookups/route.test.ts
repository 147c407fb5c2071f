import { describe, expect, it } from 'vitest';
import type { DirectionsRequest, DirectionsResult, GeocoderResult } from '../../../core/maps/mapsTypes';
import type { ResolvedPlaces } from './formState';
import { computeRoute, routeInputsKey, type RouteServices } from './route';
import { useRouteLookup } from './useRouteLookup';

const GEOCODED: Record<string, GeocoderResult> = {
  'JFK Terminal 4': {
    place_id: 'jfk',
    formatted_address: 'JFK Terminal 4, Queens, NY 11430, USA',
    address_components: [{ long_name: '11430', types: ['postal_code'] }],
    geometry: { location: { lat: 40.6441, lng: -73.7822 } },
  },
  'Brooklyn Museum': {
    place_id: 'museum',
    formatted_address: '200 Eastern Pkwy, Brooklyn, NY, USA',
    geometry: { location: { lat: () => 40.6712, lng: () => -73.9636 } },
  },
};

const placed = (reference: string, address: string, lat: number, lng: number) => ({
  reference,
  formatted_address: address,
  description: address,
  coordinates: { lat, lng },
});

/** Answers only the addresses it knows; records every request. */
function fakeServices(status = 'OK') {
  const geocoded: string[] = [];
  const requests: DirectionsRequest[] = [];
  const services: RouteServices = {
    geocoder: {
      geocode({ address }, callback) {
        geocoded.push(address);
        const result = GEOCODED[address];
        callback(result ? [result] : [], result ? 'OK' : 'ZERO_RESULTS');
      },
    },
    directions: {
      route(request, callback) {
        requests.push(request);
        const legs = [{ distance: { value: 16_000 } }, { distance: { value: 3312 } }];
        const result: DirectionsResult = { routes: [{ legs, overview_path: [{ lat: 1, lng: 2 }, { lat: () => 3, lng: () => 4 }] }] };
        callback(status === 'OK' ? result : null, status);
      },
    },
  };
  return { services, geocoded, requests };
}

const timesSquare = placed('ts', 'Times Square, New York', 40.758, -73.9855);
const places = (over: Partial<ResolvedPlaces> = {}): ResolvedPlaces => ({ pickup: timesSquare, dropoff: null, stops: {}, ...over });

describe('route calculation', () => {
  it('uses a chosen place while its address is the typed text, geocodes the rest and drives through the stops', async () => {
    const { services, geocoded, requests } = fakeServices();
    const form = {
      pickup: 'Times Square, New York',
      dropoff: 'JFK Terminal 4',
      waypoints: [
        { key: 's1', address: 'Brooklyn Museum', waitingTime: '15' },
        { key: 's2', address: '  ' },
      ],
    };
    const route = await computeRoute(form, places(), services, 'mi');
    expect(geocoded).toEqual(['JFK Terminal 4', 'Brooklyn Museum']);
    expect(requests[0]).toMatchObject({
      origin: { lat: 40.758, lng: -73.9855 },
      destination: { lat: 40.6441, lng: -73.7822 },
      waypoints: [{ location: '40.6712,-73.9636', stopover: true }],
    });
    expect(route).toEqual({
      pu: timesSquare,
      destination: {
        reference: 'jfk',
        formatted_address: 'JFK Terminal 4, Queens, NY 11430, USA',
        description: 'JFK Terminal 4, Queens, NY 11430, USA',
        postalCode: '11430',
        coordinates: { lat: 40.6441, lng: -73.7822 },
      },
      stops: [expect.objectContaining({ reference: 'museum', postalCode: null, waitingTime: 15 })],
      distanceMeters: 19_312,
      miles: 19_312 / 1609.344,
      path: [{ lat: 1, lng: 2 }, { lat: 3, lng: 4 }],
    });
    expect((await computeRoute(form, places(), services, 'km')).miles).toBe(19.312);
  });

  it.each([
    ['an address the Geocoder does not know', 'Nowhere at all', 'OK', 'Address not found: Nowhere at all'],
    ['a place field whose text was edited afterwards', 'Times Square', 'OK', 'Address not found: Times Square'],
    ['Directions refusing', 'JFK Terminal 4', 'ZERO_RESULTS', 'Route calculation failed (ZERO_RESULTS).'],
  ])('fails on %s', async (_, pickup, status, message) => {
    const { services } = fakeServices(status);
    await expect(computeRoute({ pickup, dropoff: 'JFK Terminal 4', waypoints: [] }, places(), services, 'mi')).rejects.toThrow(message);
  });

  it('changes its input snapshot with the texts, the chosen places and the waits', () => {
    const form = { pickup: 'A', dropoff: 'B', waypoints: [{ key: 's1', address: 'C', waitingTime: 5 }] };
    const base = routeInputsKey(form, places());
    expect(routeInputsKey({ ...form, waypoints: [{ key: 's1', address: 'C', waitingTime: '5' }] }, places())).toBe(base);
    expect(routeInputsKey({ ...form, waypoints: [{ key: 's1', address: 'C', waitingTime: 10 }] }, places())).not.toBe(base);
    expect(routeInputsKey(form, places({ pickup: null }))).not.toBe(base);
    expect(routeInputsKey({ ...form, dropoff: 'B2' }, places())).not.toBe(base);
  });
});

describe('route lookup', () => {
  it('reports the distance, the validation issue, and drops a route whose inputs changed meanwhile', async () => {
    const { services } = fakeServices();
    const form = { pickup: 'Times Square, New York', dropoff: 'JFK Terminal 4', waypoints: [] };
    let issue: string | null = null;
    const lookup = useRouteLookup({
      form: () => form,
      places: () => places(),
      distanceUnit: () => 'km',
      validate: () => issue,
      services: async () => services,
    });
    const outcome = await lookup.calculate();
    expect(outcome.success).toBe('Route calculated: 19.31 km');
    expect(lookup.calculating.value).toBe(false);

    issue = 'Enter the pickup location.';
    expect(await lookup.calculate()).toEqual({ route: null, error: 'Enter the pickup location.', success: null });
    issue = null;

    const pending = lookup.calculate();
    form.dropoff = 'Brooklyn Museum';
    expect(await pending).toEqual({ route: null, error: null, success: null });
  });
});
