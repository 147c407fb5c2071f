import { describe, expect, it } from 'vitest';
import {
  boundaryPlaceData,
  boundaryRequestUrl,
  boundaryRings,
  chooseBoundaryFeature,
  placeBoundaryRings,
  preferredBoundaryCategories,
  ringsFromBoundaryAnswer,
} from './boundaryFence';

const levels = (categories: string[]) => categories.map((category) => category.replace(/^administrative\.|_level$/g, ''));
const components = (...types: string[][]) => types.map((list) => ({ long_name: 'x', types: list }));

describe('preferredBoundaryCategories', () => {
  it.each([
    ['a borough', components(['sublocality_level_1', 'political'], ['locality'], ['administrative_area_level_2']), ['city', 'district', 'county', 'state']],
    ['a bare sublocality', components(['sublocality']), ['city', 'district', 'county', 'state']],
    ['a neighbourhood in a city', components(['neighborhood'], ['locality']), ['district', 'city', 'county', 'state']],
    ['a town', components(['postal_town'], ['administrative_area_level_2']), ['city', 'district', 'state', 'county']],
    ['a county', components(['administrative_area_level_2'], ['administrative_area_level_1']), ['county']],
    ['a state', components(['administrative_area_level_1'], ['country']), ['country_part']],
    ['a country', components(['country', 'political']), ['country']],
    ['a place with none of these', components(['route'], ['postal_code']), ['city', 'district', 'county', 'state', 'country_part', 'country']],
    ['no components', undefined, ['city', 'district', 'county', 'state', 'country_part', 'country']],
  ])('%s', (_, place, expected) => {
    expect(levels(preferredBoundaryCategories(place))).toEqual(expected);
  });
});

const square = (x: number, y: number, size = 1) => [
  [x, y],
  [x + size, y],
  [x + size, y + size],
  [x, y + size],
  [x, y],
];
const feature = (level: string | null, geometry: { type: string; coordinates: unknown }) => ({
  properties: { categories: level ? ['administrative', `administrative.${level}_level`] : [] },
  geometry,
});

describe('boundary rings', () => {
  it('takes the outer ring of a polygon, drops its holes and keeps the closing point', () => {
    const rings = boundaryRings({ type: 'Polygon', coordinates: [square(-74, 40, 2), square(-73.5, 40.5, 0.5)] });
    expect(rings).toEqual([
      [
        { lat: 40, lng: -74 },
        { lat: 40, lng: -72 },
        { lat: 42, lng: -72 },
        { lat: 42, lng: -74 },
        { lat: 40, lng: -74 },
      ],
    ]);
  });

  it('gives three rings for three islands, each closed', () => {
    const islands = { type: 'MultiPolygon', coordinates: [[square(0, 0)], [square(2, 0), square(2.2, 0.2, 0.2)], [square(4, 0)]] };
    const rings = boundaryRings(islands);
    expect(rings).toHaveLength(3);
    for (const ring of rings) {
      expect(ring).toHaveLength(5);
      expect(ring[0]).toEqual(ring[4]);
    }
    expect(rings[1]![0]).toEqual({ lat: 0, lng: 2 });
  });

  it.each([
    ['rings under three valid points', { type: 'MultiPolygon', coordinates: [[[[0, 0], [1, 'x'], [null, 1], [1, 1]]], [square(5, 5)]] }, 1],
    ['a line', { type: 'LineString', coordinates: square(0, 0) }, 0],
    ['no coordinates', { type: 'Polygon' }, 0],
    ['a polygon without rings', { type: 'Polygon', coordinates: [] }, 0],
  ])('drops %s', (_, geometry, count) => {
    expect(boundaryRings(geometry)).toHaveLength(count);
  });

  it('chooses by category preference, else the first area', () => {
    const county = feature('county', { type: 'Polygon', coordinates: [square(0, 0)] });
    const city = feature('city', { type: 'MultiPolygon', coordinates: [[square(0, 0)]] });
    const point = feature(null, { type: 'Point', coordinates: [0, 0] });
    const unnamed = feature(null, { type: 'Polygon', coordinates: [square(1, 1)] });
    const features = [point, county, city];
    expect(chooseBoundaryFeature(features, preferredBoundaryCategories(components(['sublocality_level_1'])))).toBe(city);
    expect(chooseBoundaryFeature(features, preferredBoundaryCategories(components(['administrative_area_level_2'])))).toBe(county);
    expect(chooseBoundaryFeature([point, unnamed], ['administrative.country_level'])).toBe(unnamed);
    expect(chooseBoundaryFeature([point], ['administrative.city_level'])).toBeNull();
  });

  it('reads rings from a whole answer, and none from anything else', () => {
    const answer = { type: 'FeatureCollection', features: [feature('county', { type: 'Polygon', coordinates: [square(0, 0)] })] };
    expect(ringsFromBoundaryAnswer(answer, [])).toHaveLength(1);
    expect(ringsFromBoundaryAnswer({ features: [] }, [])).toEqual([]);
    expect(ringsFromBoundaryAnswer(null, [])).toEqual([]);
  });
});

describe('auto fence output', () => {
  const existing = [[{ lat: 1, lng: 1 }, { lat: 2, lng: 2 }, { lat: 3, lng: 1 }]];
  const added = [[{ lat: 5, lng: 5 }], [{ lat: 6, lng: 6 }]];

  it('appends after the existing rings or replaces them', () => {
    expect(placeBoundaryRings(existing, added, true)).toEqual({ rings: [...existing, ...added], startIndex: 1 });
    expect(placeBoundaryRings(existing, added, false)).toEqual({ rings: added, startIndex: 0 });
  });

  it.each([
    ['the formatted address', { formatted_address: 'Manhattan, NY, USA', name: 'Manhattan', place_id: 'p1', id: 'i1' }, 'typed', 'Manhattan, NY, USA', 'p1'],
    ['the name and the id', { name: 'Brooklyn', id: 'i2' }, 'typed', 'Brooklyn', 'i2'],
    ['the typed text, trimmed', {}, '  Queens  ', 'Queens', ''],
    ['"Covered area"', {}, '  ', 'Covered area', ''],
  ])('names the area from %s', (_, place, typed, name, reference) => {
    const data = boundaryPlaceData({ ...place, point: { lat: 40.7, lng: -74 } }, typed);
    expect(data).toEqual({ name, formatted_address: name, reference, address_components: [], geometry: { lat: 40.7, lng: -74 } });
  });

  it('asks the service with the key, the geometry size and the point', () => {
    const url = new URL(boundaryRequestUrl('http://127.0.0.1:5001/', 'k', { lat: 40.78, lng: -73.97 }));
    expect(url.pathname).toBe('/v1/boundaries/part-of');
    expect(Object.fromEntries(url.searchParams)).toEqual({ apiKey: 'k', geometry: 'geometry_10000', lat: '40.78', lon: '-73.97' });
  });
});
