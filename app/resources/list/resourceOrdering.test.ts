import { describe, expect, it } from 'vitest';
import { resourceCatalog } from '../catalog/catalog';
import {
  fleetDocumentId,
  manualOrderBatches,
  needsNumbering,
  nextOrderValue,
  sanitiseStorageName,
  sortRecordsLocally,
  supportsEnabledFlag,
  supportsManualOrder,
} from './resourceOrdering';

describe('resource ordering', () => {
  it('sorts unordered kinds locally: numbers first and ascending, then by label', () => {
    const records = [
      { id: 'a', name: 'Zeta', order: null },
      { id: 'b', name: 'Alpha', order: '' },
      { id: 'c', name: 'Mid', order: '2' },
      { id: 'd', name: 'First', order: 1 },
      { id: 'e', name: 'Beta', order: 2 },
      { id: 'f', name: 'NaN', order: 'x' },
    ];
    expect(sortRecordsLocally(resourceCatalog.geofences, records).map((r) => r.id)).toEqual(['d', 'e', 'c', 'b', 'f', 'a']);
  });

  it.each<[Record<string, unknown>[], number]>([
    [[], 1],
    [[{ order: 7 }, { order: 3 }, { order: 'x' }, {}], 8],
    [[{ order: Number.NaN }], 1],
  ])('numbers the next record after %j as %j', (records, expected) => {
    expect(nextOrderValue(records)).toBe(expected);
  });

  it('numbers only kinds ordered by `order`, and only without a finite order', () => {
    expect(needsNumbering(resourceCatalog.addons, { order: null })).toBe(true);
    expect(needsNumbering(resourceCatalog.addons, { order: 4 })).toBe(false);
    expect(needsNumbering(resourceCatalog.communities, { order: null })).toBe(false);
  });

  it('knows which kinds allow manual order and enabled switches', () => {
    const keys = Object.values(resourceCatalog);
    expect(keys.filter(supportsManualOrder).map((d) => d.key)).toEqual([
      'addons', 'vehicleTypes', 'fleet', 'serviceTypes', 'companyProfiles', 'merchantAccounts', 'geofences', 'taxes', 'bonuses', 'overrides',
    ]);
    expect(keys.filter(supportsEnabledFlag).map((d) => d.key)).toEqual(['taxes', 'bonuses', 'overrides']);
  });

  it('splits a manual order into batches of 450 numbered from 1', () => {
    const batches = manualOrderBatches(Array.from({ length: 901 }, (_, index) => ({ id: `r${index}` })));
    expect(batches.map((batch) => batch.length)).toEqual([450, 450, 1]);
    expect(batches[2]).toEqual([{ id: 'r900', order: 901 }]);
  });

  it.each<[unknown, string]>([
    ['  My Van #1 ', 'My-Van-1'],
    ['ok_id-2', 'ok_id-2'],
    ['', 'vehicle-1700000000000-0000000'],
    [null, 'vehicle-1700000000000-0000000'],
  ])('names a new vehicle %j as %j', (chosen, expected) => {
    expect(fleetDocumentId(chosen, 1_700_000_000_000, () => 0)).toBe(expected);
  });

  it('cleans storage names', () => {
    expect(sanitiseStorageName('my photo (1)/é.png')).toBe('my-photo-1-.png');
  });
});
