import { describe, expect, it } from 'vitest';
import { activeRouteStops, driverFeatures, driverPage, fitDecision, pageOfDriver, profileCenter, DEFAULT_CENTER } from './driverMap';
import { normalizeDrivers, placePosition } from './liveDrivers';

describe('fitDecision', () => {
  const home = { lat: 40.9, lng: -73.8 };
  it('eases to the default centre at zoom 8 without drivers', () => {
    expect(fitDecision([], home)).toEqual({ kind: 'ease', center: home, zoom: 8 });
  });
  it('eases to a single driver at zoom 13', () => {
    expect(fitDecision([{ lat: 40.7, lng: -74 }], home)).toEqual({ kind: 'ease', center: { lat: 40.7, lng: -74 }, zoom: 13 });
  });
  it('fits several drivers with padding 70, zoom at most 13, in 700 ms', () => {
    expect(fitDecision([{ lat: 40.75, lng: -73.99 }, { lat: 40.64, lng: -73.78 }, { lat: 40.7, lng: -74.1 }], home)).toEqual({
      kind: 'fit',
      bounds: [
        [-74.1, 40.64],
        [-73.78, 40.75],
      ],
      padding: 70,
      maxZoom: 13,
      duration: 700,
    });
  });
});

describe('profileCenter', () => {
  it.each([
    ['no profile', [], DEFAULT_CENTER],
    ['the default one', [{ coordinates: { lat: 1, lng: 1 } }, { isDefault: true, coveredArea: { coordinates: { lat: 2, lng: 3 } } }], { lat: 2, lng: 3 }],
    ['the first when none is default', [{ location: { latitude: 4, longitude: 5 } }, { coordinates: { lat: 1, lng: 1 } }], { lat: 4, lng: 5 }],
    ['a profile without a place', [{ name: 'Hudson' }], DEFAULT_CENTER],
  ])('%s', (_name, profiles, expected) => {
    expect(profileCenter(profiles as Record<string, unknown>[], placePosition)).toEqual(expected);
  });
});

describe('driver map source and sidebar', () => {
  const drivers = normalizeDrivers([
    { uid: 'a', name: 'Ana Lima', liveLocationStatus: 'sharing', position: { lat: 40.7, lng: -74 } },
    { uid: 'b', name: 'Ben Ode', liveLocationStatus: 'missing' },
    ...Array.from({ length: 9 }, (_, index) => ({ uid: `x${index}`, name: `Extra ${index}`, lat: 40 + index / 100, lng: -73 })),
  ]);
  it('draws positioned drivers only, longitude first, with the selection marked', () => {
    const collection = driverFeatures(drivers, 'a');
    expect(collection.features).toHaveLength(10);
    expect(collection.features.find((feature) => feature.properties.uid === 'a')).toMatchObject({
      geometry: { coordinates: [-74, 40.7] },
      properties: { initials: 'AL', color: '#20b66a', selected: true },
    });
  });
  it('pages by five with range texts and keeps the page in bounds', () => {
    expect(driverPage(drivers, 1)).toMatchObject({ page: 1, pageCount: 3, rangeText: '1–5 of 11' });
    expect(driverPage(drivers, 3)).toMatchObject({ page: 3, rangeText: '11–11 of 11' });
    expect(driverPage(drivers, 9).page).toBe(3);
    expect(driverPage([], 1)).toMatchObject({ page: 1, pageCount: 1, rangeText: '0 drivers', rows: [] });
    expect(pageOfDriver(drivers, drivers[10]!.uid)).toBe(3);
    expect(pageOfDriver(drivers, 'gone')).toBeNull();
  });
  it('labels the active route PU, W1…, DO and skips places without a position', () => {
    const stops = activeRouteStops(
      { pu: { coordinates: { lat: 40.64, lng: -73.78 } }, waypoints: [{ lat: 40.7, lng: -73.9 }, { address: 'unknown' }, { location: { lat: 40.72, lng: -73.95 } }], do: { lat: 0, lng: 0 } },
      placePosition,
    );
    expect(stops.map((stop) => stop.label)).toEqual(['PU', 'W1', 'W3']);
  });
});
