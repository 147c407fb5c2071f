import { describe, expect, it } from 'vitest';
import type { ReservationRecord } from '../reservationRecord';
import { readPosition, readStop, readTrip, storedRouteSummary } from './routePositions';

describe('reading a position', () => {
  it.each([
    ['a pair is longitude, latitude', [-73.78, 40.64], [-73.78, 40.64]],
    ['a latitude-first pair is swapped when only that reading fits', [34.05, -118.24], [-118.24, 34.05]],
    ['an ambiguous pair stays longitude first', [40.64, -73.78], [40.64, -73.78]],
    ['extra members of a pair are ignored', [1, 2, 3], [1, 2]],
    ['a pair with a text is nothing', ['1', 2], null],
    ['lat and lng', { lat: 40.7, lng: -74 }, [-74, 40.7]],
    ['latitude and longitude (a geo point)', { latitude: 40.7, longitude: -74 }, [-74, 40.7]],
    ['_lat and _long (a serialised geo point)', { _lat: 40.7, _long: -74 }, [-74, 40.7]],
    ['_latitude and _longitude', { _latitude: 1, _longitude: 2 }, [2, 1]],
    ['lat and lon', { lat: 1, lon: 2 }, [2, 1]],
    ['LatLng methods are called', { lat: () => 40.7, lng: () => -74 }, [-74, 40.7]],
    ['a throwing method is no value', { lat: () => { throw new Error('x'); }, lng: () => 1 }, null],
    ['coordinates win over the object itself', { coordinates: { lat: 1, lng: 2 }, lat: 5, lng: 6 }, [2, 1]],
    ['empty coordinates fall through to the next member', { coordinates: { lat: null, lng: null }, location: { lat: 3, lng: 4 } }, [4, 3]],
    ['coordinate', { coordinate: [10, 20] }, [10, 20]],
    ['position', { position: { lat: 1, lng: 2 } }, [2, 1]],
    ['geometry.location', { geometry: { location: { lat: 1, lng: 2 } } }, [2, 1]],
    ['geometry.coordinates (GeoJSON)', { geometry: { type: 'Point', coordinates: [-74, 40.7] } }, [-74, 40.7]],
    ['NaN is not a number here', { lat: Number.NaN, lng: 2 }, null],
    ['infinity neither', [Infinity, 1], null],
    ['a text', 'JFK', null],
    ['nothing', null, null],
  ] as [string, unknown, [number, number] | null][])('%s', (_case, value, expected) => {
    expect(readPosition(value)).toEqual(expected);
  });
});

describe('reading a stop', () => {
  it.each([
    ['stop.location wins', { stop: { location: { lat: 1, lng: 2 } }, location: { lat: 5, lng: 6 } }, [2, 1], '1,2'],
    ['stop', { stop: [34.05, -118.24] }, [-118.24, 34.05], '34.05,-118.24'],
    ['location', { location: { lat: 1, lng: 2 } }, [2, 1], '1,2'],
    ['the stop itself (a place record)', { formatted_address: 'X', coordinates: { lat: 1, lng: 2 } }, [2, 1], '1,2'],
    ['an address without a place', { coordinates: { lat: null, lng: null }, formatted_address: '350 5th Ave, New York' }, null, '350 5th Ave, New York'],
    ['a nested address text', { stop: { location: 'Grand Central Terminal' } }, null, 'Grand Central Terminal'],
    ['a plain text', '  Penn Station ', null, 'Penn Station'],
    ['label as the last resort', { label: 'Hotel' }, null, 'Hotel'],
    ['nothing usable', { note: 'wait' }, null, null],
  ] as [string, unknown, [number, number] | null, string | null][])('%s', (_case, stop, position, query) => {
    expect(readStop(stop)).toEqual({ position, query });
  });
});

const pu = { formatted_address: 'JFK', coordinates: { lat: 40.6413, lng: -73.7781 } };
const dropoff = { formatted_address: 'Times Square', coordinates: { lat: 40.758, lng: -73.9855 } };

describe('reading the trip', () => {
  it('takes pickup, stops and drop-off from the record members first', () => {
    const trip = readTrip({ pu, do: dropoff, waypoints: [{ coordinates: { lat: 40.7, lng: -73.9 } }], route: { origin: [0, 0] } });
    expect(trip.pickup).toEqual([-73.7781, 40.6413]);
    expect(trip.dropoff).toEqual([-73.9855, 40.758]);
    expect(trip.line).toEqual([[-73.7781, 40.6413], [-73.9, 40.7], [-73.9855, 40.758]]);
  });

  it.each([
    ['pickup / dropoff', { pickup: pu, dropoff }],
    ['locations.pu / locations.do', { locations: { pu, do: dropoff } }],
    ['locations.pickup / locations.dropoff', { locations: { pickup: pu, dropoff } }],
    ['route pu / do', { route: { pu, do: dropoff } }],
    ['route origin / destination', { route: { origin: pu, destination: dropoff } }],
  ] as [string, ReservationRecord][])('falls back to %s', (_case, record) => {
    const trip = readTrip(record);
    expect(trip.pickup).toEqual([-73.7781, 40.6413]);
    expect(trip.dropoff).toEqual([-73.9855, 40.758]);
  });

  it('takes the first non-empty stop list', () => {
    const trip = readTrip({ waypoints: [], locations: { stops: ['Penn Station'] }, route: { waypoints: ['ignored'] } });
    expect(trip.stops).toEqual([{ position: null, query: 'Penn Station' }]);
  });

  it('draws a stored path of two or more positions instead of the straight legs', () => {
    const path = [{ lat: 40.64, lng: -73.78 }, { lat: 40.7, lng: -73.9 }, { lat: 40.76, lng: -73.99 }];
    expect(readTrip({ pu, do: dropoff, path }).line).toHaveLength(3);
    expect(readTrip({ pu, do: dropoff, route: { path: [[-73.78, 40.64], [-73.99, 40.76]] } }).line).toEqual([[-73.78, 40.64], [-73.99, 40.76]]);
    expect(readTrip({ pu, do: dropoff, path: [{ lat: 1, lng: 1 }] }).line).toEqual([[-73.7781, 40.6413], [-73.9855, 40.758]]);
  });
});

describe('the stored summary', () => {
  it.each([
    ['a stored path of three points is "stored"', { pu, do: dropoff, path: [[1, 1], [2, 2], [3, 3]] }, false, { source: 'stored', pending: false }],
    ['pickup and drop-off only is "direct"', { pu, do: dropoff }, false, { source: 'direct', pending: false }],
    ['calculating with both ends is pending', { pu, do: dropoff }, true, { source: 'direct', pending: true }],
    ['calculating without positions is not pending', { pu: { formatted_address: 'JFK' }, do: dropoff }, true, { pending: false }],
    ['distance from the record', { distanceMeters: 1200, route: { distanceMeters: 5 } }, false, { distanceMeters: 1200, durationSeconds: null }],
    ['distance from the route', { distanceMeters: Number.NaN, route: { distanceMeters: 5 } }, false, { distanceMeters: 5 }],
    ['no distance', { distanceMeters: null }, false, { distanceMeters: null }],
  ] as [string, ReservationRecord, boolean, Record<string, unknown>][])('%s', (_case, record, calculate, expected) => {
    expect(storedRouteSummary(record, readTrip(record), calculate)).toMatchObject(expected);
  });
});
