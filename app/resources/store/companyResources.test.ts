import { afterEach, describe, expect, it, vi } from 'vitest';
import { strictFake } from '../../core/testing/strictFake';
import {
  createCompanyResourcesStore,
  linkedUsersRefreshDelayMs,
  type CompanyResourcesDependencies,
  type StoreRecord,
  type StoreSessionUser,
} from './companyResources';

const admin: StoreSessionUser = { uid: 'company-1', email: 'admin@tovra.local', activeRole: 'company-admin' };

const stored: Record<string, StoreRecord[]> = {
  'users/company-1/clients': [{ id: 'c1', name: 'Ada' }],
  'users/company-1/service-types': [
    { id: 's1', vehicleType: ['v1'] },
    { id: 's2', vehicleType: [] },
  ],
  'users/company-1/bonuses': [],
  'users/company-1/vehicle-types': [{ id: 'v1' }],
  'users/company-1/company-profiles': [{ id: 'p1', name: 'Tovra Limo' }],
  'users/company-1/merchant-accounts': [],
  'job-types': [{ id: 'j1' }],
  statuses: [
    { id: 'st1', type: 'reservation', name: 'Pending' },
    { id: 'st2', type: 'driver', name: 'Assigned' },
  ],
};

interface Harness {
  deps: CompanyResourcesDependencies;
  user: { current: StoreSessionUser | null };
  reads: string[];
  stops: string[];
  userCalls: Array<[string, Record<string, string>]>;
  linkedUsersSnapshot: (changes: number) => void;
  listSnapshot: (path: string, records: StoreRecord[]) => void;
}

function harness(overrides: Partial<CompanyResourcesDependencies> = {}): Harness {
  const user = { current: admin as StoreSessionUser | null };
  const reads: string[] = [];
  const stops: string[] = [];
  const userCalls: Array<[string, Record<string, string>]> = [];
  const listeners = new Map<string, (records: StoreRecord[]) => void>();
  let linked: (changes: number) => void = () => undefined;
  const deps = strictFake<CompanyResourcesDependencies>('company resources', {
    waitForSession: async () => undefined,
    currentUser: () => user.current,
    readList: async (path) => {
      reads.push(path);
      const records = stored[path];
      if (!records) throw new Error(`no list ${path}`);
      return records;
    },
    watchList: (path, _order, onList) => {
      listeners.set(path, onList);
      return () => stops.push(path);
    },
    watchChanges: (path, onSnapshot) => {
      linked = onSnapshot;
      return () => stops.push(path);
    },
    getUsers: async (endpoint, query) => {
      userCalls.push([endpoint, query]);
      return { users: [{ uid: `${endpoint}-1` }] };
    },
    ...overrides,
  });
  return {
    deps,
    user,
    reads,
    stops,
    userCalls,
    linkedUsersSnapshot: (changes) => linked(changes),
    listSnapshot: (path, records) => listeners.get(path)?.(records),
  };
}

afterEach(() => vi.useRealTimers());

describe('company resources store', () => {
  it('loads every list once, drops unbookable service types and keeps the lists live', async () => {
    const h = harness();
    const store = createCompanyResourcesStore(h.deps);
    await Promise.all([store.loadCompanyResources(), store.loadCompanyResources()]);
    expect(h.reads).toHaveLength(8);
    expect(h.userCalls).toEqual([
      ['drivers', { ownerEmail: 'admin@tovra.local', ownerUid: 'company-1', roleToGet: 'driver' }],
      ['dispatchers', { ownerEmail: 'admin@tovra.local', roleToGet: 'dispatcher' }],
    ]);
    expect(store.state).toMatchObject({ loading: false, ready: true, loadedForUid: 'company-1', error: '' });
    expect(store.state.serviceTypes.map((record) => record.id)).toEqual(['s1']);
    expect(store.state.drivers).toEqual([{ uid: 'drivers-1' }]);
    expect(store.reservationStatuses().map((status) => status.id)).toEqual(['st1']);
    expect([store.statusName('st2'), store.statusName('missing')]).toEqual(['Assigned', 'Unknown']);

    await store.loadCompanyResources();
    expect(h.reads).toHaveLength(8);
    h.listSnapshot('users/company-1/company-profiles', [{ id: 'p2', name: 'Renamed' }]);
    expect(store.state.companyProfiles[0]?.['name']).toBe('Renamed');
  });

  it('reports the first failure, keeps empty lists for the failed ones and still finishes', async () => {
    const h = harness({
      getUsers: async (endpoint) => {
        throw new Error(`${endpoint} offline`);
      },
      // A failure raised before any promise exists (an SDK that is not ready) must not leave
      // the store loading for ever.
      readList: (path) => {
        if (path === 'statuses') throw new Error('Firebase has not been initialised.');
        return Promise.resolve(stored[path] ?? []);
      },
    });
    const store = createCompanyResourcesStore(h.deps);
    await store.loadCompanyResources();
    expect(store.state.error).toBe('Some company resources could not be loaded: drivers offline');
    expect(store.state).toMatchObject({ loading: false, ready: true, dispatchers: [], statuses: [] });
    expect(store.state.clients).toHaveLength(1);
  });

  it.each([
    ['signed out', null],
    ['another role', { ...admin, activeRole: 'driver' }],
  ])('stays empty and not ready when %s', async (_case, current) => {
    const h = harness();
    h.user.current = current;
    const store = createCompanyResourcesStore(h.deps);
    await store.loadCompanyResources();
    expect(h.reads).toEqual([]);
    expect(store.state).toMatchObject({ ready: false, loading: false, clients: [] });
  });

  it('reset on a change of account stops the listeners and discards a load still in flight', async () => {
    let release: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const h = harness();
    const store = createCompanyResourcesStore(h.deps);
    await store.loadCompanyResources();
    const pathsWatched = h.stops.length;
    store.reset();
    expect(h.stops.length - pathsWatched).toBe(9);
    expect(store.state).toMatchObject({ ready: false, loadedForUid: '', clients: [], companyProfiles: [] });

    const slow = harness({
      readList: async (path) => {
        await gate;
        return stored[path] ?? [];
      },
    });
    const next = createCompanyResourcesStore(slow.deps);
    const loading = next.loadCompanyResources();
    await vi.waitFor(() => expect(next.state.loading).toBe(true));
    next.reset();
    release();
    await loading;
    expect(next.state).toMatchObject({ ready: false, loading: false, clients: [] });
    expect(slow.stops).toEqual([]);
  });

  it('refreshes drivers and dispatchers 150 ms after the last change of linked users, not on the first snapshot', async () => {
    vi.useFakeTimers();
    const h = harness();
    const store = createCompanyResourcesStore(h.deps);
    await store.loadCompanyResources();
    h.userCalls.length = 0;
    h.linkedUsersSnapshot(3);
    await vi.advanceTimersByTimeAsync(linkedUsersRefreshDelayMs * 2);
    expect(h.userCalls).toEqual([]);

    h.linkedUsersSnapshot(1);
    await vi.advanceTimersByTimeAsync(100);
    h.linkedUsersSnapshot(0);
    h.linkedUsersSnapshot(1);
    await vi.advanceTimersByTimeAsync(linkedUsersRefreshDelayMs - 1);
    expect(h.userCalls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.userCalls.map(([endpoint]) => endpoint)).toEqual(['drivers', 'dispatchers']);

    h.linkedUsersSnapshot(1);
    h.user.current = { ...admin, uid: 'company-2' };
    await vi.advanceTimersByTimeAsync(linkedUsersRefreshDelayMs);
    expect(h.userCalls).toHaveLength(2);
  });
});
