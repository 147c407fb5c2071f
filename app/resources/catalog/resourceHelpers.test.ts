import { describe, expect, it } from 'vitest';
import { conditionsHold } from './conditions';
import { readPath, writePath } from './dottedPath';
import { filterOptionRecords, optionLabel, optionSourceOf, optionValue } from '../pickers/optionSources';
import { recordImage, recordLabel } from './recordLabel';
import { field, type Condition, type OptionSource } from './resourceTypes';

describe('dotted paths', () => {
  const record = { mainInfo: { plate: 'T-100' }, pictures: [], gallery: ['a.png'], name: 'text', zero: 0, gone: null };
  it.each<[string, unknown]>([
    ['mainInfo.plate', 'T-100'],
    ['..mainInfo..plate.', 'T-100'],
    ['gallery.0', 'a.png'],
    ['pictures.0', 'fallback'],
    ['name.length', 'fallback'],
    ['gallery.x', 'fallback'],
    ['gone', 'fallback'],
    ['zero', 0],
    ['missing.deeper', 'fallback'],
    ['toString', 'fallback'],
  ])('reads %j as %j', (path, expected) => {
    expect(readPath(record, path, 'fallback')).toEqual(expected);
  });

  it('creates missing objects and replaces lists or texts on the way', () => {
    const target: Record<string, unknown> = { a: 'text', b: [1], c: { keep: true } };
    writePath(target, 'a.x', 1);
    writePath(target, 'b.y', 2);
    writePath(target, 'c.z', 3);
    writePath(target, 'new.deep.value', 4);
    expect(target).toEqual({ a: { x: 1 }, b: { y: 2 }, c: { keep: true, z: 3 }, new: { deep: { value: 4 } } });
  });

  it('never writes through a prototype member', () => {
    writePath({}, '__proto__.polluted', true);
    expect(({} as Record<string, unknown>)['polluted']).toBeUndefined();
  });
});

describe('record labels and images', () => {
  it.each<[Record<string, unknown>, string]>([
    [{ id: 'r1', name: 'Sedan', type: 'x' }, 'Sedan'],
    [{ id: 'r1', name: '', type: 'Van' }, 'Van'],
    [{ id: 'r1', name: 0 }, '0'],
    [{ id: 'r1', name: false }, 'false'],
    [{ id: 'r1', name: null, mainInfo: { plate: 'P-1' } }, 'P-1'],
    [{ id: 'r1' }, '#r1'],
  ])('labels %j as %j', (record, expected) => {
    expect(recordLabel(record, ['name', 'type', 'mainInfo.plate'])).toBe(expected);
  });

  it.each<[Record<string, unknown>, string | undefined]>([
    [{ pictures: ['  ', 'b.png'], picture: 'p.png' }, 'p.png'],
    [{ pictures: [{ downloadURL: 'https://x/a.png' }] }, 'https://x/a.png'],
    [{ pictures: [], image: { src: ' ', url: 'u.png' } }, 'u.png'],
    [{ pictures: [{}] }, undefined],
  ])('pictures %j with %j', (record, expected) => {
    expect(recordImage(record, ['pictures.0', 'picture', 'image'])).toBe(expected);
  });
});

describe('conditions', () => {
  const equalsTrue: Condition[] = [{ field: 'flag', equals: true }];
  const notEmpty: Condition[] = [{ field: 'value', notEmpty: true }];
  it.each<[Condition[] | undefined, Record<string, unknown>, boolean]>([
    [undefined, {}, true],
    [[], {}, true],
    [equalsTrue, { flag: true }, true],
    [equalsTrue, { flag: 'true' }, false],
    [equalsTrue, { flag: 1 }, false],
    [equalsTrue, {}, false],
    [notEmpty, { value: [] }, true],
    [notEmpty, { value: 0 }, true],
    [notEmpty, { value: '' }, false],
    [notEmpty, { value: null }, false],
    [notEmpty, {}, false],
    [[...equalsTrue, ...notEmpty], { flag: true, value: 'x' }, true],
    [[...equalsTrue, ...notEmpty], { flag: true, value: '' }, false],
  ])('%j on %j holds: %s', (conditions, state, expected) => {
    expect(conditionsHold(conditions, state)).toBe(expected);
  });
});

describe('option sources', () => {
  const dispatchers: OptionSource = {
    collection: 'linked-users',
    scope: 'tenant',
    labelFields: ['displayName', 'email'],
    valueField: 'uid',
    filters: [{ field: 'role', equals: 'dispatcher' }],
  };
  const activeMerchants: OptionSource = { collection: 'merchant-accounts', scope: 'tenant', filters: [{ field: 'active', equals: true }] };

  it('compares text filters without regard to case and others by identity', () => {
    const users = [{ uid: 'a', role: 'Dispatcher' }, { uid: 'b', role: 'driver' }, { uid: 'c' }];
    expect(filterOptionRecords(dispatchers, users).map((u) => u.uid)).toEqual(['a']);
    const merchants = [{ id: 'm1', active: true }, { id: 'm2', active: 'true' }, { id: 'm3' }];
    expect(filterOptionRecords(activeMerchants, merchants).map((m) => m.id)).toEqual(['m1']);
  });

  it('reads values and labels with their defaults', () => {
    expect(optionValue(dispatchers, { id: 'doc', uid: 'u1', email: 'd@x.com' })).toBe('u1');
    expect(optionLabel(dispatchers, { id: 'doc', uid: 'u1', email: 'd@x.com' })).toBe('d@x.com');
    expect(optionValue(activeMerchants, { id: 'm1' })).toBe('m1');
    expect(optionLabel(activeMerchants, { id: 'm1', type: 'Stripe' })).toBe('Stripe');
  });

  it('refuses a field without option source by naming it', () => {
    expect(() => optionSourceOf(field('base', 'Vehicle type', 'reference'))).toThrow(
      'No option source is configured for Vehicle type.',
    );
  });
});
