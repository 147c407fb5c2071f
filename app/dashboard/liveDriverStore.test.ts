// The live driver store's request discipline: one request in flight, the one retry of a
// transient authentication failure, the refresh triggers, and answers for a previous account.
import { describe, expect, it, vi } from 'vitest';
import { createLiveDriverStore, type LiveDriverStoreDependencies } from './liveDriverStore';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (failure: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

function setup(answers: Array<() => Promise<unknown>>) {
  let user: { uid: string; email: string } | null = { uid: 'u1', email: 'admin@u1.example' };
  let linkedChange: ((changes: number) => void) | null = null;
  const intervals: Array<{ run: () => void; ms: number; cleared: boolean }> = [];
  const fetchLocations = vi.fn((query: unknown) => {
    void query;
    const next = answers.shift();
    if (!next) throw new Error('fetchLocations was called more often than the test allows');
    return next();
  });
  const sleeps: number[] = [];
  const deps: LiveDriverStoreDependencies = {
    waitForSession: () => Promise.resolve(),
    currentUser: () => user,
    fetchLocations,
    watchLinkedUsers: (_uid, onChange) => {
      linkedChange = onChange;
      return () => (linkedChange = null);
    },
    setInterval: (run, ms) => {
      const handle = { run, ms, cleared: false };
      intervals.push(handle);
      return handle;
    },
    clearInterval: (handle) => ((handle as { cleared: boolean }).cleared = true),
    sleep: (ms) => {
      sleeps.push(ms);
      return Promise.resolve();
    },
    now: () => 1234,
  };
  const store = createLiveDriverStore(deps);
  return {
    store,
    fetchLocations,
    sleeps,
    intervals,
    linked: (changes: number) => linkedChange?.(changes),
    listening: () => linkedChange !== null,
    signIn: (next: { uid: string; email: string } | null) => (user = next),
  };
}

describe('live driver store', () => {
  it('lets one request run and serves every caller from it; a ready store is not asked again', async () => {
    const answer = deferred<unknown>();
    const t = setup([() => answer.promise]);
    const first = t.store.loadLiveDriverLocations(true);
    const second = t.store.loadLiveDriverLocations(true);
    await Promise.resolve();
    answer.resolve({ drivers: [{ uid: 'd1' }] });
    await Promise.all([first, second]);
    expect(t.fetchLocations).toHaveBeenCalledTimes(1);
    expect(t.fetchLocations).toHaveBeenCalledWith({ ownerEmail: 'admin@u1.example', ownerUid: 'u1' });
    expect(t.store.state).toMatchObject({ uid: 'u1', ready: true, loading: false, error: '', lastUpdatedAt: 1234, drivers: [{ uid: 'd1' }] });
    await t.store.loadLiveDriverLocations();
    expect(t.fetchLocations).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a transient failure passes on the retry', [new Error('16 UNAUTHENTICATED: token'), { drivers: [{ uid: 'd1' }] }], '', 1],
    ['a transient failure twice', [new Error('Mint used too late'), new Error('Mint used too late')], 'Driver locations are temporarily unavailable. Refresh to try again.', 0],
    ['any other failure is not retried', [new Error('Request failed (500)')], 'Request failed (500)', 0],
    ['a failure without a message', [new Error('')], 'Shared driver locations could not be loaded.', 0],
    ['an answer without a list', [{ drivers: 'none' }], '', 0],
  ])('%s', async (_name, outcomes, error, drivers) => {
    const t = setup(outcomes.map((outcome) => () => (outcome instanceof Error ? Promise.reject(outcome) : Promise.resolve(outcome))));
    await t.store.loadLiveDriverLocations(true);
    expect(t.store.state.error).toBe(error);
    expect(t.store.state.drivers).toHaveLength(drivers);
    expect(t.fetchLocations).toHaveBeenCalledTimes(outcomes.length);
    expect(t.sleeps).toEqual(outcomes.length === 2 ? [400] : []);
  });

  it('refreshes every five minutes and on linked-user changes after the first delivery', async () => {
    const t = setup([{ drivers: [] }, { drivers: [{ uid: 'd1' }] }, { drivers: [{ uid: 'd1' }, { uid: 'd2' }] }].map((answer) => () => Promise.resolve(answer)));
    await t.store.loadLiveDriverLocations();
    expect(t.intervals.map((interval) => interval.ms)).toEqual([300_000]);
    t.linked(3); // the first delivery lists what is there
    t.linked(0);
    expect(t.fetchLocations).toHaveBeenCalledTimes(1);
    t.linked(1);
    await vi.waitFor(() => expect(t.store.state.drivers).toHaveLength(1));
    t.intervals[0]!.run();
    await vi.waitFor(() => expect(t.store.state.drivers).toHaveLength(2));
  });

  it('drops a late answer after sign-out and stops its timer and listener', async () => {
    const answer = deferred<unknown>();
    const t = setup([() => answer.promise]);
    const loading = t.store.loadLiveDriverLocations(true);
    await Promise.resolve();
    t.signIn(null);
    await t.store.loadLiveDriverLocations();
    answer.resolve({ drivers: [{ uid: 'theirs' }] });
    await loading;
    expect(t.store.state).toMatchObject({ uid: '', drivers: [], ready: false, loading: false });
    expect(t.intervals[0]!.cleared).toBe(true);
    expect(t.listening()).toBe(false);
  });
});
