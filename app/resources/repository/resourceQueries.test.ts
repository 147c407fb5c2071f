import { afterEach, describe, expect, it, vi } from 'vitest';
import { RESOURCE_KEYS, resourceCatalog } from '../catalog/catalog';
import { liveRecordMemory } from './liveRecords';
import { chunked } from '../list/resourceOrdering';
import { COMPANY_RESOURCE_LISTS, companyListPath, companyListRecords, raceWithTimeout, resourceListQuery } from './resourceQueries';

afterEach(() => vi.useRealTimers());

describe('resource list queries', () => {
  it('orders on the server except for kinds without order or read unordered', () => {
    const choices = Object.fromEntries(RESOURCE_KEYS.map((key) => [key, resourceListQuery(resourceCatalog[key])]));
    expect(choices).toEqual({
      clients: { sortLocally: false },
      communities: { orderBy: 'name', sortLocally: false },
      addons: { orderBy: 'order', sortLocally: false },
      vehicleTypes: { orderBy: 'order', sortLocally: false },
      fleet: { orderBy: 'order', sortLocally: false },
      serviceTypes: { orderBy: 'order', sortLocally: false },
      companyProfiles: { sortLocally: true },
      merchantAccounts: { orderBy: 'order', sortLocally: false },
      geofences: { sortLocally: true },
      taxes: { orderBy: 'order', sortLocally: false },
      bonuses: { orderBy: 'order', sortLocally: false },
      overrides: { orderBy: 'order', sortLocally: false },
    });
  });

  it('reads the store lists from the tenant or the top level with their orderings', () => {
    expect(COMPANY_RESOURCE_LISTS.map((list) => [companyListPath(list, 'u1'), list.orderBy ?? ''])).toEqual([
      ['users/u1/clients', ''],
      ['users/u1/service-types', 'order'],
      ['users/u1/bonuses', 'order'],
      ['users/u1/vehicle-types', ''],
      ['users/u1/company-profiles', ''],
      ['users/u1/merchant-accounts', ''],
      ['job-types', 'order'],
      ['statuses', 'name'],
    ]);
  });

  it('drops service types offered to no vehicle type, and only those', () => {
    const records = [
      { id: 'empty', vehicleType: [] },
      { id: 'listed', vehicleType: ['v1'] },
      { id: 'text', vehicleType: 'v1' },
      { id: 'absent' },
    ];
    expect(companyListRecords('serviceTypes', records).map((record) => record.id)).toEqual(['listed', 'text', 'absent']);
    expect(companyListRecords('bonuses', records)).toHaveLength(4);
  });

  it('abandons a slow read with the given message and clears its timer either way', async () => {
    vi.useFakeTimers();
    const slow = raceWithTimeout(new Promise<string>(() => undefined), 12_000, 'Tovra could not load this vehicle.');
    const settled = expect(slow).rejects.toThrow('Tovra could not load this vehicle.');
    await vi.advanceTimersByTimeAsync(11_999);
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    await settled;
    await expect(raceWithTimeout(Promise.resolve('doc'), 12_000, 'late')).resolves.toBe('doc');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('splits writes into batches that fit one commit', () => {
    const members = Array.from({ length: 1000 }, (_, index) => index);
    expect(chunked(members, 499).map((batch) => batch.length)).toEqual([499, 499, 2]);
    expect(chunked([], 450)).toEqual([]);
  });
});

describe('live record memory', () => {
  it('keeps the objects of unchanged documents and rebuilds changed and new ones', () => {
    const memory = liveRecordMemory<{ id: string; v: number }>();
    const documents = (values: Record<string, number>) =>
      Object.entries(values).map(([id, v]) => ({ id, build: () => ({ id, v }) }));
    const first = memory.next(documents({ a: 1, b: 1 }), new Set(['a', 'b']));
    const second = memory.next(documents({ b: 2, a: 1, c: 1 }), new Set(['b', 'c']));
    expect(second.map((record) => record.id)).toEqual(['b', 'a', 'c']);
    expect(second[1]).toBe(first[0]);
    expect(second[0]).not.toBe(first[1]);
    expect(second[0]?.v).toBe(2);
  });
});
