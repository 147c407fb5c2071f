import { describe, expect, it } from 'vitest';
import type { FenceRing } from '../../../rates/geofence/fenceRings';
import { areaDocument, areaForCreate, areasFromDocuments, areasSummary, distributeRings, removedAreaIds, replaceWithBoundary, ringsOfAreaDocument, type CoveredArea } from './coveredAreas';

const ring = (seed: number, points = 3): FenceRing => Array.from({ length: points }, (_, index) => ({ lat: seed + index, lng: -seed - index }));
const [a, b, c, d] = [ring(1), ring(10), ring(20), ring(30)];
const area = (name: string, rings: FenceRing[], id?: string): CoveredArea => ({ ...(id ? { id } : {}), data: { name }, rings });
const center = { lat: 39.5, lng: -98.35 };

describe('covered areas', () => {
  it.each([
    ['paths as an object of rings, in member order', { paths: { '1': b, '0': a } }, [a, b]],
    ['paths as a list of rings', { paths: [a, b] }, [a, b]],
    ['rings given as {points}', { paths: [{ points: a }, { points: b }] }, [a, b]],
    ['one ring as a list of points', { paths: a }, [a]],
    ['path instead of paths', { path: { '0': a } }, [a]],
    ['latitude and longitude', { paths: [[{ latitude: 1, longitude: -1 }, { latitude: 2, longitude: -2 }]] }, [[{ lat: 1, lng: -1 }, { lat: 2, lng: -2 }]]],
    ['nothing usable', { paths: 'none' }, []],
  ])('reads %s', (_, document, rings) => {
    expect(ringsOfAreaDocument(document)).toEqual(rings);
  });

  it('keeps the documents with a ring as areas and remembers every id', () => {
    const read = areasFromDocuments([
      { id: 'area-1', data: { name: 'NYC', paths: { '0': a } } },
      { id: 'area-2', data: { name: 'empty', paths: {} } },
    ]);
    expect(read.areas).toEqual([{ id: 'area-1', data: { name: 'NYC' }, rings: [a] }]);
    expect(read.ids).toEqual(['area-1', 'area-2']);
  });

  it('spreads a new ring list over the areas in order', () => {
    const areas = [area('one', [a, b], 'x'), area('two', [c], 'y')];
    // A ring removed from the first area: it takes two again, so "two" gets none and goes.
    expect(distributeRings(areas, [a, c])).toEqual([area('one', [a, c], 'x')]);
    // The second area's only ring removed: the area goes.
    expect(distributeRings(areas, [a, b])).toEqual([area('one', [a, b], 'x')]);
    // An extra ring becomes a new area with empty data.
    expect(distributeRings(areas, [a, b, c, d])).toEqual([...areas, { data: {}, rings: [d] }]);
  });

  it('replaces the areas holding an auto fence by one named area', () => {
    const place = { name: 'Brooklyn, NY', formatted_address: 'Brooklyn, NY', reference: 'p1', address_components: [], geometry: { lat: 40.6, lng: -73.9 } };
    const afterMap = distributeRings([area('one', [a], 'x')], [a, b, c]); // two boundary rings appended
    expect(afterMap).toHaveLength(3);
    const replaced = replaceWithBoundary(afterMap, { startIndex: 1, ringCount: 2, data: place });
    expect(replaced).toEqual([area('one', [a], 'x'), { data: place, rings: [b, c] }]);
  });

  it('writes area documents with paths as members, and as a list for the create call', () => {
    const stored = areaDocument({ id: 'x', data: { formatted_address: 'Queens, NY', reference: 'q' }, rings: [a, b] }, 0, center);
    expect(stored).toEqual({ formatted_address: 'Queens, NY', name: 'Queens, NY', reference: 'q', geometry: a[0], paths: { '0': a, '1': b } });
    const created = areaForCreate({ data: {}, rings: [a] }, 2, center);
    expect(created).toEqual({ name: 'Covered area 3', formatted_address: 'Covered area 3', geometry: a[0], paths: [a] });
    expect(areaForCreate({ data: { geometry: { lat: 5, lng: 6 } }, rings: [a] }, 0, center)['geometry']).toEqual({ lat: 5, lng: 6 });
    // Read back, a written document gives the same rings.
    expect(ringsOfAreaDocument(stored)).toEqual([a, b]);
    expect(ringsOfAreaDocument(created)).toEqual([a]);
  });

  it('deletes the documents that are no longer written, and sums up', () => {
    expect(removedAreaIds(['a1', 'a2', 'a3', 'a4', 'a5'], ['a1', 'a3', 'new'])).toEqual(['a2', 'a4', 'a5']);
    expect(areasSummary([area('one', [a, b]), area('two', [ring(5, 6)])])).toBe('2 covered areas · 3 polygons · 12 points');
    expect(areasSummary([area('one', [a])])).toBe('1 covered area · 1 polygon · 3 points');
  });
});
