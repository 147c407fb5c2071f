import { describe, expect, it } from 'vitest';
import { resourceCatalog } from '../catalog/catalog';
import {
  adjustmentMethod,
  filterRecords,
  isGeofenced,
  moveRecord,
  recordChips,
  rollbackEnabled,
  sameOrder,
  type ListRecord,
} from './resourceList';

describe('resource list decisions', () => {
  it('searches the whole record, members that are not shown included', () => {
    const records: ListRecord[] = [
      { id: 'c1', firstName: 'Ada', email: 'ada@lovelace.test', rates: { base: { price: 145.5 } } },
      { id: 'c2', firstName: 'Grace', email: 'grace@navy.test' },
    ];
    expect(filterRecords(records, '  LOVELACE ').map((r) => r.id)).toEqual(['c1']);
    expect(filterRecords(records, '145.5').map((r) => r.id)).toEqual(['c1']);
    expect(filterRecords(records, '   ')).toBe(records);
  });

  it.each<[Record<string, unknown>, string | null, boolean]>([
    [{ type: ' Percent ' }, 'percentage', false],
    [{ method: '%' }, 'percentage', false],
    [{ type: 'Flat', useGeofence: '1' }, 'fixed', true],
    [{ type: 'amount', geofenced: false, fence: 'jfk' }, 'fixed', false],
    [{ type: 'other', geofenceId: { id: 'lga' } }, null, true],
    [{ geofenced: 0, fenceId: 'x' }, null, false],
    [{ fence: { name: '' } }, null, false],
  ])('reads the method and geofence of %j', (record, method, geofenced) => {
    expect(adjustmentMethod(record)).toBe(method);
    expect(isGeofenced(record)).toBe(geofenced);
  });

  it('builds chips: method subtitles skipped, references resolved, empties and repeats dropped', () => {
    const tax = { id: 't1', type: 'Percent', value: 8.875 };
    expect(recordChips(resourceCatalog.taxes, tax, {})).toEqual(['8.875']);
    const bonus = { id: 'b1', code: 'SPRING', value: 'SPRING' };
    expect(recordChips(resourceCatalog.bonuses, bonus, {})).toEqual(['SPRING']);
    const fleet = { id: 'f1', mainInfo: { brand: '', plate: 'T123' } };
    expect(recordChips(resourceCatalog.fleet, fleet, {})).toEqual(['T123']);
    const merchant = { id: 'm1', gateway: 'Stripe', supportedCurrencies: ['USD', 'EUR'] };
    expect(recordChips(resourceCatalog.merchantAccounts, merchant, {})).toEqual(['Stripe', 'USD, EUR']);

    const serviceType = { id: 's1', jobType: 'j-missing' };
    const jobTypes = [{ id: 'j1', name: 'From airport' }];
    expect(recordChips(resourceCatalog.serviceTypes, serviceType, {})).toEqual(['Loading job type…']);
    expect(recordChips(resourceCatalog.serviceTypes, serviceType, { jobType: jobTypes })).toEqual(['Unknown job type']);
    expect(recordChips(resourceCatalog.serviceTypes, { id: 's2', jobType: 'j1' }, { jobType: jobTypes })).toEqual(['From airport']);
  });

  it('rolls a failed switch back only while the row still shows the failed value', () => {
    const records: ListRecord[] = [
      { id: 'a', enabled: true },
      { id: 'b', enabled: false },
    ];
    const restored = rollbackEnabled(records, 'a', true, 'false');
    expect(restored?.[0]).toEqual({ id: 'a', enabled: 'false' });
    expect(restored?.[1]).toBe(records[1]);
    expect(rollbackEnabled(records, 'b', true, true)).toBeNull();
    expect(rollbackEnabled(records, 'gone', true, false)).toBeNull();
  });

  it('moves a dragged record to the target position in the full list and renumbers', () => {
    const records: ListRecord[] = ['a', 'b', 'c', 'd'].map((id, index) => ({ id, order: index + 1 }));
    const moved = moveRecord(records, 'a', 'c');
    expect(moved.map((r) => [r.id, r['order']])).toEqual([
      ['b', 1],
      ['c', 2],
      ['a', 3],
      ['d', 4],
    ]);
    expect(moved[3]).toBe(records[3]);
    expect(sameOrder(moveRecord(records, 'b', 'b'), records)).toBe(true);
  });
});
