import { describe, expect, it } from 'vitest';
import type { ReservationRecord } from '../reservationRecord';
import { locationLines, previewHeading, tripDistanceLine } from './routePreview';

describe('the itinerary lines', () => {
  it('prefixes pickup, numbered stops and drop-off', () => {
    const record: ReservationRecord = {
      pu: { formatted_address: ' JFK Terminal 4 ' },
      waypoints: [{ description: 'Penn Station' }, {}],
      do: { formatted_address: '' , name: 'The Plaza' },
    };
    expect(locationLines(record)).toEqual([
      { prefix: 'PU', text: 'JFK Terminal 4' },
      { prefix: 'ST1', text: 'Penn Station' },
      { prefix: 'ST2', text: 'Location not specified' },
      { prefix: 'DO', text: 'The Plaza' },
    ]);
  });

  it.each([
    [{ pickup: 'Newark' }, 'Newark'],
    [{ locations: { pickup: { address: { formattedAddress: 'LGA' } } } }, 'LGA'],
    [{ pickupLocation: { location: { address: 'Hoboken' } } }, 'Hoboken'],
    [{ pu: { coordinates: { lat: 1, lng: 2 } } }, 'Pickup not specified'],
  ] as [ReservationRecord, string][])('reads the pickup of %j', (record, expected) => {
    expect(locationLines(record)[0]).toEqual({ prefix: 'PU', text: expected });
    expect(locationLines(record).at(-1)).toEqual({ prefix: 'DO', text: 'Drop-off not specified' });
  });
});

describe('the trip distance line', () => {
  const pending = { distanceMeters: null, durationSeconds: null, source: 'direct' as const, pending: true };
  it.each([
    ['stored miles win', { miles: 12.3456, routeMiles: 9 }, pending, 'Trip distance: 12.35 miles'],
    ['route miles', { route: { miles: 1000 } }, null, 'Trip distance: 1,000 miles'],
    ['the driving distance once reported', {}, { ...pending, distanceMeters: 16093.44, source: 'google' as const, pending: false }, 'Trip distance: 10 miles'],
    ['calculating while routing', {}, pending, 'Calculating driving distance…'],
    ['unavailable otherwise', { miles: Number.NaN }, { ...pending, pending: false }, 'Driving distance unavailable'],
  ] as const)('%s', (_case, record, summary, expected) => {
    expect(tripDistanceLine(record as ReservationRecord, summary)).toBe(expected);
  });

  it('heads with the reservation number, else the id', () => {
    expect(previewHeading({ id: 'abc', readableId: 88 })).toBe('Reservation #88');
    expect(previewHeading({ id: 'abc' })).toBe('Reservation #abc');
  });
});
