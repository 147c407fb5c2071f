import { describe, expect, it } from 'vitest';
import {
  freshGeofenceForm,
  geofenceFormErrors,
  geofenceLabel,
  geofenceMenu,
  geofencePickerText,
  newGeofenceData,
  withChosenGeofence,
  withoutFailedGeofence,
} from './geofenceChoice';
import type { FlatRate } from '../rateModel';

const records = [
  { id: 'geo-jfk', code: 'JFK', name: 'JFK airport' },
  { id: 'geo-man', code: 'MAN', name: 'Manhattan' },
  { id: 'geo-bare', code: '', name: null },
];

describe('the geofence picker', () => {
  it.each([
    ['code and name', 'geo-jfk', 'JFK | JFK airport'],
    ['neither: the id', 'geo-bare', 'geo-bare'],
    ['an id that is not among the records', 'geo-gone', 'Unavailable (geo-gone)'],
    ['nothing chosen', null, ''],
  ])('shows %s', (_name, chosen, text) => {
    expect(geofencePickerText(chosen, records)).toBe(text);
  });

  it.each([
    ['an empty text lists everything', '', null, ['geo-jfk', 'geo-man', 'geo-bare']],
    ['matches code, name or id without case', '  manhat ', null, ['geo-man']],
    ['puts the chosen record first when the text leaves it out', 'man', 'geo-jfk', ['geo-jfk', 'geo-man']],
    ['nothing matches', 'lga', null, []],
  ])('menu: %s', (_name, typed, chosen, ids) => {
    expect(geofenceMenu(records, typed, chosen).map((record) => record.id)).toEqual(ids);
  });

  it('labels from trimmed members only', () => {
    expect(geofenceLabel({ id: 'x', code: ' ', name: ' Midtown ' })).toBe('Midtown');
  });
});

describe('the inline geofence form', () => {
  const triangle = [
    { lat: 40.7, lng: -74 },
    { lat: 40.8, lng: -74 },
    { lat: 40.8, lng: -73.9 },
  ];

  it.each([
    ['blank everything', { name: ' ', code: '', rings: [] }, { name: true, code: true, fence: true }],
    ['a line is no fence', { name: 'A', code: 'B', rings: [triangle.slice(0, 2)] }, { name: false, code: false, fence: true }],
    ['points without numbers do not count', { name: 'A', code: 'B', rings: [[...triangle.slice(0, 2), { lat: 'x', lng: 1 }]] }, { name: false, code: false, fence: true }],
    ['complete', { name: 'A', code: 'B', rings: [triangle] }, { name: false, code: false, fence: false }],
  ])('%s', (_name, fields, errors) => {
    expect(geofenceFormErrors({ ...freshGeofenceForm(), ...fields } as never)).toEqual(errors);
  });

  it('stores one ring as the path itself and several as a list, dropping the unusable ones', () => {
    const one = newGeofenceData({ ...freshGeofenceForm(), name: ' Midtown ', code: ' MID ', rings: [triangle, triangle.slice(0, 1)] });
    expect(one).toEqual({
      name: 'Midtown',
      code: 'MID',
      path: triangle,
      paths: [{ points: triangle }],
      center: { lat: 39.5, lng: -98.35 },
      zoom: 4,
    });
    const two = newGeofenceData({ ...freshGeofenceForm(), name: 'A', code: 'B', rings: [triangle, triangle] });
    expect(two.path).toEqual([triangle, triangle]);
    expect(two.paths).toHaveLength(2);
  });
});

describe('a new geofence in a flat rate', () => {
  const row = (pu: unknown, dropOff: unknown): FlatRate => ({ code: 'C', name: 'N', pu, do: dropOff, price: 1 });

  it('is chosen in its row at once and taken back only while the row still holds it', () => {
    const rows = [row('a', 'b'), row('c', null)];
    const chosen = withChosenGeofence(rows, { row: 1, column: 'do' }, 'new')!;
    expect(chosen[1]).toEqual(row('c', 'new'));
    expect(chosen[0]).toBe(rows[0]);
    expect(withoutFailedGeofence(chosen, { row: 1, column: 'do' }, 'new')[1]).toEqual(row('c', null));
    // The operator picked another geofence meanwhile: the failure leaves it alone.
    expect(withoutFailedGeofence([row('a', 'b'), row('c', 'other')], { row: 1, column: 'do' }, 'new')[1]).toEqual(row('c', 'other'));
    expect(withChosenGeofence(rows, { row: 2, column: 'pu' }, 'new')).toBeNull();
  });
});
