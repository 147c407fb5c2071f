import { describe, expect, it } from 'vitest';
import { Timestamp, GeoPoint } from 'firebase/firestore';
import { toPlainDocument, toPlainRecord } from './plainRecord';

function nested(levels: number): Record<string, unknown> {
  let value: Record<string, unknown> = { leaf: 'bottom' };
  for (let level = 0; level < levels; level += 1) value = { child: value };
  return value;
}

function leafOf(value: unknown): unknown {
  let cursor = value as Record<string, unknown> | null;
  while (cursor && typeof cursor === 'object' && 'child' in cursor) cursor = cursor['child'] as Record<string, unknown>;
  return cursor;
}

describe('toPlainRecord', () => {
  it.each([
    ['a Firestore timestamp, rounded down', new Timestamp(1_700_000_000, 999_000_000), 1_700_000_000],
    ['a date, rounded down', new Date(1_700_000_000_999), 1_700_000_000],
    ['a date before the epoch, rounded down', new Date(-1500), -2],
    ['a Firestore geo point', new GeoPoint(40.64, -73.78), { lat: 40.64, lng: -73.78 }],
    ['a plain point with numeric latitude and longitude', { latitude: 1, longitude: 2 }, { lat: 1, lng: 2 }],
    [
      'a place with a name keeps every member',
      { latitude: 1, longitude: 2, name: 'JFK Terminal 4' },
      { latitude: 1, longitude: 2, name: 'JFK Terminal 4' },
    ],
    ['a point with a text latitude stays an object', { latitude: '1', longitude: 2 }, { latitude: '1', longitude: 2 }],
    ['a list, element by element', [new Date(5000), 'x', null], [5, 'x', null]],
    ['other values', 'text', 'text'],
    ['null', null, null],
    ['a {seconds} object stays as it is', { seconds: 12, nanoseconds: 0 }, { seconds: 12, nanoseconds: 0 }],
  ])('converts %s', (_name, input, expected) => {
    expect(toPlainRecord(input)).toEqual(expected);
  });

  it('converts nested members, drops `ref` and skips members that fail', () => {
    const broken = { toMillis: () => { throw new Error('corrupt timestamp'); } };
    const record = {
      createdAt: new Timestamp(10, 0),
      ref: { path: 'users/u/reservations/r' },
      pu: { coordinates: new GeoPoint(1, 2), ref: 'dropped too' },
      transactions: [{ datetime: new Date(20_500) }],
      actualLocation: { latitude: 40.6, longitude: -73.7, name: 'JFK', at: new Timestamp(30, 0) },
      broken,
      get unreadable(): never {
        throw new Error('no access');
      },
    };
    expect(toPlainRecord(record)).toEqual({
      createdAt: 10,
      pu: { coordinates: { lat: 1, lng: 2 } },
      transactions: [{ datetime: 20 }],
      actualLocation: { latitude: 40.6, longitude: -73.7, name: 'JFK', at: 30 },
    });
  });

  it('keeps 14 levels of nesting and turns anything deeper into null', () => {
    expect(leafOf(toPlainRecord(nested(13)))).toEqual({ leaf: 'bottom' });
    const cut = toPlainRecord(nested(14));
    expect(leafOf(cut)).toEqual({ leaf: null });
    expect(leafOf(toPlainRecord(nested(20)))).toBeNull();
  });

  it('survives a cyclic value', () => {
    const cyclic: Record<string, unknown> = { name: 'loop' };
    cyclic['self'] = cyclic;
    expect(() => toPlainRecord(cyclic)).not.toThrow();
  });
});

describe('toPlainDocument', () => {
  it('adds the document id, replacing a stored `id` member', () => {
    expect(toPlainDocument('doc-1', { id: 'stale', day: new Timestamp(7, 0) })).toEqual({ id: 'doc-1', day: 7 });
  });
});
