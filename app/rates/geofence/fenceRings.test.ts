import { describe, expect, it } from 'vitest';
import {
  appendPoint,
  fenceFeatures,
  footerText,
  hexagonAround,
  movePoint,
  ringsBounds,
  sanitizeCenter,
  sanitizeRings,
  storedGeometry,
  undoPoint,
  vertexFeatures,
  type FenceRing,
} from './fenceRings';

const A = { lat: 40.7, lng: -74 };
const B = { lat: 40.8, lng: -73.9 };
const C = { lat: 40.75, lng: -73.8 };

describe('sanitizeRings', () => {
  it.each([
    ['not a list', { path: [A] }, []],
    ['entries that are not lists are dropped', [A, 'x', null, [A]], [[A]]],
    ['numbers in text become numbers', [[{ lat: '40.7', lng: '-74' }]], [[A]]],
    ['points without two finite coordinates are dropped', [[A, { lat: NaN, lng: 1 }, { lat: 1 }, { lat: '', lng: 2 }, null, { lat: Infinity, lng: 0 }, B]], [[A, B]]],
    ['rings left empty are dropped', [[{ lat: 'x', lng: 1 }], [], [B]], [[B]]],
  ])('%s', (_, input, expected) => {
    expect(sanitizeRings(input)).toEqual(expected);
  });

  it('copies, so an edit never reaches the input', () => {
    const input = [[{ ...A }]];
    const output = sanitizeRings(input);
    output[0]![0]!.lat = 0;
    expect(input[0]![0]!.lat).toBe(40.7);
  });

  it('falls back to the default centre for anything but a point', () => {
    expect(sanitizeCenter({ lat: 'n', lng: 2 })).toEqual({ lat: 39.5, lng: -98.35 });
    expect(sanitizeCenter(B)).toEqual(B);
  });
});

describe('edits', () => {
  it('clicks build a line, then a polygon closed with its first point', () => {
    let rings: FenceRing[] = [];
    rings = appendPoint(rings, A);
    expect(fenceFeatures(rings).features).toEqual([]);
    rings = appendPoint(rings, B);
    expect(fenceFeatures(rings).features).toEqual([
      { type: 'Feature', properties: { index: 0 }, geometry: { type: 'LineString', coordinates: [[-74, 40.7], [-73.9, 40.8]] } },
    ]);
    rings = appendPoint(rings, C);
    expect(fenceFeatures(rings).features[0]!.geometry).toEqual({
      type: 'Polygon',
      coordinates: [[[-74, 40.7], [-73.9, 40.8], [-73.8, 40.75], [-74, 40.7]]],
    });
  });

  it('features carry the ring position, skipping rings of one point', () => {
    const features = fenceFeatures([[A], [A, B, C], [B, C]]).features;
    expect(features.map((feature) => [feature.properties.index, feature.geometry.type])).toEqual([
      [1, 'Polygon'],
      [2, 'LineString'],
    ]);
  });

  it('gives every point a dot, single points too', () => {
    expect(vertexFeatures([[A], [B, C]]).features.map((feature) => [feature.properties, feature.geometry.coordinates])).toEqual([
      [{ ring: 0, point: 0 }, [-74, 40.7]],
      [{ ring: 1, point: 0 }, [-73.9, 40.8]],
      [{ ring: 1, point: 1 }, [-73.8, 40.75]],
    ]);
  });

  it('a click goes to the last ring', () => {
    expect(appendPoint([[A, B, C], [B]], A)).toEqual([[A, B, C], [B, A]]);
  });

  it.each([
    ['the last point of the last ring', [[A, B, C], [A, B]], [[A, B, C], [A]]],
    ['a ring of one point with it', [[A, B, C], [A]], [[A, B, C]]],
    ['nothing from nothing', [], []],
  ])('undo removes %s', (_, rings, expected) => {
    expect(undoPoint(rings)).toEqual(expected);
  });

  it('dragging a vertex of the second ring changes only that point', () => {
    const rings = [[A, B, C], [A, B, C]];
    expect(movePoint(rings, 1, 2, { lat: 1, lng: 2 })).toEqual([[A, B, C], [A, B, { lat: 1, lng: 2 }]]);
    expect(movePoint(rings, 1, 3, { lat: 1, lng: 2 })).toEqual(rings);
    expect(rings[1]![2]).toBe(C);
  });
});

describe('hexagonAround', () => {
  it('puts six points at 60° steps with a tenth of the visible height and width as radii', () => {
    const hexagon = hexagonAround({ north: 41, south: 40, east: -73, west: -75, center: { lat: 40.5, lng: -74 } });
    const expected = [0, 60, 120, 180, 240, 300].map((degrees) => ({
      lat: 40.5 + Math.sin((degrees * Math.PI) / 180) * 0.1,
      lng: -74 + Math.cos((degrees * Math.PI) / 180) * 0.2,
    }));
    hexagon.forEach((point, index) => {
      expect(point.lat).toBeCloseTo(expected[index]!.lat, 12);
      expect(point.lng).toBeCloseTo(expected[index]!.lng, 12);
    });
    expect(hexagon[0]).toEqual({ lat: 40.5, lng: -74 + 0.2 });
  });

  it('takes absolute radii when the box is given upside down', () => {
    const hexagon = hexagonAround({ north: 40, south: 41, east: -75, west: -73, center: { lat: 0, lng: 0 } });
    expect(hexagon[0]!.lng).toBeCloseTo(0.2, 12);
    expect(hexagon[1]!.lat).toBeGreaterThan(0);
  });
});

describe('summaries', () => {
  it.each([
    [[], '0 points · 0 rings'],
    [[[A, B, C]], '3 points · 1 ring'],
    [[[A, B, C], [A]], '4 points · 2 rings'],
  ])('footer of %j', (rings, text) => {
    expect(footerText(rings)).toBe(text);
  });

  it('bounds span every ring', () => {
    expect(ringsBounds([])).toBeNull();
    expect(ringsBounds([[A], [B, C]])).toEqual({ south: 40.7, north: 40.8, west: -74, east: -73.8 });
  });

  it('stores the first ring as path and every ring as {points}', () => {
    expect(storedGeometry([[A, B, C], [B]])).toEqual({ path: [A, B, C], paths: [{ points: [A, B, C] }, { points: [B] }] });
    expect(storedGeometry([])).toEqual({ path: [], paths: [] });
  });
});
