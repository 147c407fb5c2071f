import { describe, expect, it } from 'vitest';
import { Timestamp } from 'firebase/firestore';
import { resourceCatalog } from '../catalog/catalog';
import { calendarDateText, formValueFromRecord, normaliseFieldValue } from '../catalog/fieldValues';
import { parseGeofenceRings, TOO_FEW_RING_POINTS, TOO_FEW_TEXT_POINTS } from '../catalog/geofenceGeometry';
import { normaliseForCreate, normaliseForUpdate } from './normaliseResource';
import { field, type FieldKind } from '../catalog/resourceTypes';

describe('normaliseFieldValue', () => {
  it.each<[FieldKind, unknown, unknown]>([
    ['text', '  Sedan ', 'Sedan'],
    ['text', null, null],
    ['text', ['kept'], ['kept']],
    ['reference', ' vt-1 ', 'vt-1'],
    ['date', null, null],
    ['number', 'abc', null],
    ['number', '0', 0],
    ['number', ' 12.5 ', 12.5],
    ['number', '', null],
    ['number', '   ', null],
    ['number', undefined, null],
    ['number', Number.POSITIVE_INFINITY, null],
    ['boolean', true, true],
    ['boolean', 'true', true],
    ['boolean', '1', true],
    ['boolean', 1, false],
    ['boolean', 'yes', false],
    ['multi-reference', 'a, ,b', ['a', 'b']],
    ['multi-reference', ['x', ''], ['x', '']],
    ['array', ' one ,, two ', ['one', 'two']],
    ['array', null, []],
    ['array', 7, ['7']],
  ])('%s %j writes %j', (kind, value, expected) => {
    expect(normaliseFieldValue(kind, value)).toEqual(expected);
  });
});

describe('formValueFromRecord', () => {
  const defaults = { visible: true, pictures: [], mainInfo: { year: null } };
  it.each<[FieldKind, string, Record<string, unknown> | null, unknown]>([
    ['text', 'name', { name: 'Van' }, 'Van'],
    ['text', 'name', {}, ''],
    ['number', 'mainInfo.year', {}, ''],
    ['boolean', 'visible', {}, true],
    ['boolean', 'visible', { visible: 'true' }, false],
    ['boolean', 'enabled', null, false],
    ['date', 'start', { start: '2025-03-05' }, '2025-03-05'],
    ['date', 'start', { start: 1_741_132_800 }, '2025-03-05'],
    ['date', 'start', { start: 1_741_132_800_000 }, '2025-03-05'],
    ['date', 'start', { start: new Timestamp(1_741_132_800, 0) }, '2025-03-05'],
    ['date', 'start', { start: { seconds: 1_741_132_800 } }, '2025-03-05'],
    ['date', 'start', { start: 'garbage' }, ''],
    ['multi-reference', 'list', { list: 'single' }, ['single']],
    ['multi-reference', 'list', { list: [{ id: 'a' }, { uid: 'b' }, { code: 'c' }, { name: 'd' }, '', {}] }, ['a', 'b', 'c', 'd']],
    ['array', 'phones', { phones: ['1', '', 2] }, '1, 2'],
    ['text', 'tags', { tags: ['a', '', { id: 'x' }, { code: 'c' }] }, 'a, x, c'],
    ['array', 'licenses', { licenses: [{ name: 'TLC' }, 'x'] }, [{ name: 'TLC' }, 'x']],
    ['text', 'base', { base: { id: 'vt', name: 'n' } }, 'vt'],
    ['text', 'base', { base: { other: 1 } }, ''],
    ['number', 'count', { count: 0 }, 0],
  ])('%s %s of %j is %j', (kind, key, record, expected) => {
    expect(formValueFromRecord(field(key, key, kind), record, defaults)).toEqual(expected);
  });

  it('copies lists of objects instead of sharing them', () => {
    const licenses = [{ name: 'TLC' }];
    const value = formValueFromRecord(field('licenses', 'Licenses', 'array'), { licenses }, {}) as unknown[];
    expect(value[0]).not.toBe(licenses[0]);
  });

  it('gives the UTC calendar date of an instant', () => {
    expect(calendarDateText('2025-03-05T23:30:00-05:00')).toBe('2025-03-06');
    expect(calendarDateText(Number.NaN)).toBe('');
  });
});

describe('geofence geometry', () => {
  const square = [
    { lat: 1, lng: 1 },
    { lat: 1, lng: 2 },
    { lat: 2, lng: 2 },
  ];
  it.each<[string, unknown, unknown]>([
    ['text', '1,1; 1,2 ;2,2;bad;3', [square]],
    ['blank text', '  ', []],
    ['not a list', 42, []],
    ['empty list', [], []],
    ['one ring', [...square, { lat: 'x', lng: 1 }, null], [square]],
    ['list of rings', [square, square], [square, square]],
    ['list of {points}', [{ points: square }, { points: [] }], [square]],
    ['text coordinates in points', [{ lat: '1', lng: '1' }, { lat: 1, lng: 2 }, { lat: 2, lng: '2' }], [square]],
  ])('%s', (_name, value, expected) => {
    expect(parseGeofenceRings(value)).toEqual(expected);
  });

  it('refuses polygons with fewer than three points', () => {
    expect(() => parseGeofenceRings('1,1;2,2')).toThrow(TOO_FEW_TEXT_POINTS);
    expect(() => parseGeofenceRings([square, square.slice(0, 2)])).toThrow(TOO_FEW_RING_POINTS);
  });
});

describe('normaliseForCreate and normaliseForUpdate', () => {
  it('builds a new vehicle type from the defaults, keeping members no field covers', () => {
    const built = normaliseForCreate(resourceCatalog.vehicleTypes, null, {
      type: ' Sedan ',
      description: '',
      passengers: '3',
      luggage: 'abc',
      order: '',
      base: 'sedan',
      visible: 'true',
      pictures: 'a.png, b.png',
    });
    expect(built).toEqual({
      type: 'Sedan',
      description: '',
      passengers: 3,
      luggage: null,
      order: null,
      visible: true,
      base: 'sedan',
      pictures: ['a.png', 'b.png'],
      rates: resourceCatalog.vehicleTypes.defaults['rates'],
    });
    expect(built['rates']).not.toBe(resourceCatalog.vehicleTypes.defaults['rates']);
  });

  it('copies an existing record without its id, carrying timestamps over and skipping transient fields', () => {
    const createdAt = new Timestamp(5, 0);
    const existing = { id: 'm1', createdAt, credentials: { partner: 'old', extra: 'kept' }, secret: 'stored' };
    const built = normaliseForCreate(resourceCatalog.merchantAccounts, existing, {
      name: 'Main',
      gateway: 'Stripe',
      public: 'pk',
      secret: 'sk_live_new',
      'credentials.partner': 'p',
      supportedCurrencies: ['USD'],
    });
    expect(built['id']).toBeUndefined();
    expect(built['createdAt']).toBe(createdAt);
    expect(built['secret']).toBe('stored');
    expect(built['credentials']).toEqual({ partner: 'p', extra: 'kept', vendor: null, username: null, password: null });
    expect(existing.credentials.partner).toBe('old');
  });

  it('mirrors the first chosen company profile and writes geofence geometry', () => {
    const profile = { id: 'p1', name: 'Main' };
    const tax = normaliseForCreate(resourceCatalog.taxes, null, { companyProfiles: [profile, { id: 'p2' }] });
    expect(tax['companyProfile']).toBe(profile);
    expect(normaliseForCreate(resourceCatalog.taxes, null, { companyProfiles: [] })['companyProfile']).toBeNull();
    const fence = normaliseForCreate(resourceCatalog.geofences, null, { name: 'JFK', code: 'JFK', pathText: '1,1;1,2;2,2' });
    expect(fence['path']).toEqual([{ lat: 1, lng: 1 }, { lat: 1, lng: 2 }, { lat: 2, lng: 2 }]);
    expect(fence['paths']).toEqual([{ points: fence['path'] }]);
    expect(fence['pathText']).toBeUndefined();
  });

  it('updates by field path so untouched members (rates) stay as they are', () => {
    const update = normaliseForUpdate(resourceCatalog.fleet, { name: ' Car ', 'mainInfo.year': '2021', documents: { tlc: {} } });
    expect(update).toMatchObject({ name: 'Car', 'mainInfo.year': 2021, documents: { tlc: {} } });
    expect(Object.keys(normaliseForUpdate(resourceCatalog.vehicleTypes, {}))).not.toContain('rates');
    expect(() => normaliseForUpdate(resourceCatalog.geofences, { pathText: '1,1;2,2' })).toThrow(TOO_FEW_TEXT_POINTS);
  });
});
