import { describe, expect, it } from 'vitest';
import { strictFake } from '../core/testing/strictFake';
import {
  createReservationListCache,
  listCacheKey,
  type ListCacheDependencies,
  type ReservationListPage,
  type ReservationListQuery,
  type ReservationListResult,
  type ReservationRow,
} from './reservationListCache';

interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(failure: Error): void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (failure: Error) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

/** A cache whose server answers the pages a test declares and records the listeners it opened. */
function cacheWith(pages: Record<number, ReservationRow[]>, overrides: Partial<ListCacheDependencies> = {}) {
  const fetched: ReservationListQuery[] = [];
  const watching = new Set<string>();
  const documentCallbacks = new Map<string, (record: ReservationRow | null) => void>();
  let clock = 0;
  const deps = strictFake<ListCacheDependencies>('listCacheDependencies', {
    fetchList: (query) => {
      fetched.push(query);
      const rows = pages[Number(query['page'])];
      if (!rows) return Promise.reject(new Error(`page ${String(query['page'])} is not declared`));
      return Promise.resolve({ results: rows.map((row) => ({ ...row })), totalResults: rows.length + 100 });
    },
    watchDocument: (id, onRecord) => {
      watching.add(id);
      documentCallbacks.set(id, onRecord);
      return () => watching.delete(id);
    },
    now: () => ++clock,
    logger: { error: () => undefined },
    ...overrides,
  });
  return { cache: createReservationListCache('tenant-1', deps), fetched, watching, documentCallbacks };
}

const row = (id: string, readableId: number | string, extra: Partial<ReservationRow> = {}): ReservationRow => ({ id, readableId, ...extra });

describe('list cache keys', () => {
  it.each<[string, ReservationListQuery, ReservationListQuery, boolean]>([
    ['member order', { page: 1, sort: 'day' }, { sort: 'day', page: 1 }, true],
    ['empty and absent members', { page: 1, search: '', companyProfileId: undefined, sortOrder: null }, { page: 1 }, true],
    ['another page', { page: 1 }, { page: 2 }, false],
    ['another tenant', { page: 1 }, { page: 1 }, true],
  ])('%s', (_name, first, second, shared) => {
    expect(listCacheKey('tenant-1', first) === listCacheKey('tenant-1', second)).toBe(shared);
  });

  it('belongs to one tenant', () => {
    expect(listCacheKey('tenant-1', { page: 1 })).not.toBe(listCacheKey('tenant-2', { page: 1 }));
  });
});

describe('loading a list', () => {
  it('joins a second load of the same query to the request in flight and serves the cache afterwards', async () => {
    const answer = deferred<ReservationListPage>();
    const { cache, fetched } = cacheWith({}, { fetchList: (query) => (fetched.push(query), answer.promise) });
    const first = cache.load({ page: 1, sort: 'day' });
    const second = cache.load({ sort: 'day', page: 1, search: '' });
    answer.resolve({ results: [row('a', 1)], totalResults: 1 });
    const [one, two] = await Promise.all([first, second]);
    expect(fetched).toHaveLength(1);
    expect(one).toBe(two);
    expect(one).toMatchObject({ source: 'network', changedIds: ['a'], totalResults: 1 });
    expect((await cache.load({ page: 1, sort: 'day' })).source).toBe('cache');
    expect(fetched).toHaveLength(1);
  });

  it('never sends the local watchDocuments member and then watches no document', async () => {
    const { cache, fetched, watching } = cacheWith({ 1: [row('a', 1)] });
    await cache.load({ page: 1, watchDocuments: false });
    expect(fetched).toEqual([{ page: 1 }]);
    expect(watching.size).toBe(0);
    await cache.load({ page: 1 });
    expect([...watching]).toEqual(['a']);
  });

  it('keeps the previous rows when a reload fails', async () => {
    const pages: Record<number, ReservationRow[]> = { 1: [row('a', 1)] };
    const { cache } = cacheWith(pages);
    await cache.load({ page: 1 });
    delete pages[1];
    await expect(cache.load({ page: 1 }, true)).rejects.toThrow('page 1 is not declared');
    expect(cache.peek({ page: 1 })?.results.map((r) => r.id)).toEqual(['a']);
  });
});

describe('eviction', () => {
  it('drops the least recently used unsubscribed entries beyond 12 and their listeners', async () => {
    const pages = Object.fromEntries(Array.from({ length: 14 }, (_, page) => [page + 1, [row(`r${page + 1}`, page + 1)]]));
    const { cache, watching } = cacheWith(pages);
    for (let page = 1; page <= 14; page += 1) await cache.load({ page });
    expect(cache.stats.entries()).toBe(12);
    expect(cache.peek({ page: 1 })).toBeUndefined();
    expect(watching.has('r1')).toBe(false);
    expect(watching.has('r2')).toBe(false);
    expect(watching.has('r14')).toBe(true);
  });

  it('keeps entries with subscribers or a request in flight, so the cache may stay above 12', async () => {
    const pages = Object.fromEntries(Array.from({ length: 12 }, (_, page) => [page + 1, [row(`r${page + 1}`, page + 1)]]));
    const pending = deferred<ReservationListPage>();
    const { cache } = cacheWith(pages, {
      fetchList: (query) =>
        query['page'] === 13 ? pending.promise : Promise.resolve({ results: pages[Number(query['page'])] ?? [], totalResults: 1 }),
    });
    for (let page = 1; page <= 12; page += 1) {
      await cache.load({ page });
      cache.subscribe({ page }, () => undefined);
    }
    const thirteenth = cache.load({ page: 13 });
    // An unsubscribe runs the eviction while the only unused entry still waits for its page.
    cache.subscribe({ page: 1 }, () => undefined)();
    expect(cache.stats.entries()).toBe(13);
    pending.resolve({ results: [row('r13', 13)], totalResults: 1 });
    await thirteenth;
    expect(cache.peek({ page: 13 })?.results).toEqual([row('r13', 13)]);
    cache.subscribe({ page: 2 }, () => undefined)();
    expect(cache.stats.entries()).toBe(12);
    expect(cache.peek({ page: 13 })).toBeUndefined();
  });
});

describe('row merge', () => {
  it('overlays a change on every page holding the same id or reservation number, keeping the new id', async () => {
    const { cache } = cacheWith({ 1: [row('a', 1042, { comment: 'old', driverAmount: 5 })], 2: [row('b', '1042')], 3: [row('c', 7)] });
    const seen: ReservationListResult[] = [];
    for (const page of [1, 2, 3]) {
      await cache.load({ page });
      cache.subscribe({ page }, (result) => seen.push(result));
    }
    seen.length = 0;
    cache.merge({ id: 'a', readableId: 1042, comment: 'new' }, 'mutation', true);
    expect(cache.peek({ page: 1 })?.results[0]).toEqual({ id: 'a', readableId: 1042, comment: 'new', driverAmount: 5 });
    expect(cache.peek({ page: 2 })?.results[0]).toMatchObject({ id: 'a', comment: 'new' });
    expect(seen.map((result) => [result.source, result.changedIds, result.offerChangedIds])).toEqual([
      ['mutation', ['a'], ['a']],
      ['mutation', ['a'], ['a']],
    ]);
  });

  it('removes a deleted reservation and lowers each total by one, never below 0', async () => {
    const { cache, documentCallbacks, watching } = cacheWith({ 1: [row('a', 1), row('b', 2)] });
    await cache.load({ page: 1 });
    const seen: ReservationListResult[] = [];
    cache.subscribe({ page: 1 }, (result) => seen.push(result));
    documentCallbacks.get('a')?.(null);
    expect(cache.peek({ page: 1 })).toMatchObject({ totalResults: 101, results: [{ id: 'b' }] });
    expect(seen.at(-1)).toMatchObject({ source: 'realtime', changedIds: ['a'] });
    expect(watching.has('a')).toBe(false);

    const small = cacheWith({}, { fetchList: () => Promise.resolve({ results: [row('x', 1)], totalResults: 0 }) });
    await small.cache.load({ page: 1 });
    small.cache.remove('x');
    small.cache.remove('x');
    expect(small.cache.peek({ page: 1 })?.totalResults).toBe(0);
  });
});

describe('staleness and reloading', () => {
  it('reloads only subscribed entries, after the request they already had in flight', async () => {
    const { cache, fetched } = cacheWith({ 1: [row('a', 1)], 2: [row('b', 2)] });
    await cache.load({ page: 1 });
    await cache.load({ page: 2 });
    cache.subscribe({ page: 1 }, () => undefined);
    cache.markStale();
    fetched.length = 0;
    await cache.reloadSubscribed();
    expect(fetched).toEqual([{ page: 1 }]);
    expect(cache.peek({ page: 2 })?.stale).toBe(true);
  });
});

describe('offers', () => {
  it('resolves with the first snapshot, then notifies the pages holding the reservation on later ones', async () => {
    let deliver: (offers: { id: string }[]) => void = () => undefined;
    const { cache } = cacheWith(
      { 1: [row('a', 1)] },
      {
        watchOffers: (_id, onOffers) => {
          deliver = onOffers;
          return () => undefined;
        },
      },
    );
    await cache.load({ page: 1 });
    const seen: ReservationListResult[] = [];
    cache.subscribe({ page: 1 }, (result) => seen.push(result));
    seen.length = 0;
    const first = cache.loadOffers('a');
    expect(cache.loadOffers('a')).toBe(first);
    deliver([{ id: 'o1' }]);
    expect(await first).toEqual([{ id: 'o1' }]);
    expect(seen).toEqual([]);
    deliver([{ id: 'o1' }, { id: 'o2' }]);
    expect(seen.at(-1)).toMatchObject({ source: 'realtime', changedIds: ['a'], offerChangedIds: ['a'] });
    expect(await cache.loadOffers('a')).toHaveLength(2);
  });

  it('fails with the listener error when it comes before the first snapshot', async () => {
    const { cache } = cacheWith(
      {},
      { watchOffers: (_id, _onOffers, onError) => (onError(new Error('Missing or insufficient permissions.')), () => undefined) },
    );
    await expect(cache.loadOffers('a')).rejects.toThrow('Missing or insufficient permissions.');
  });
});

describe('stopping listeners', () => {
  it.each<[string, (cache: ReturnType<typeof createReservationListCache>) => void, string]>([
    ['dispose()', (cache) => cache.dispose(), 'The offers listener was stopped before its first answer.'],
    ['the removal of its reservation', (cache) => cache.remove('a'), 'The offers listener was stopped before its first answer.'],
  ])('settles an offers load still waiting for its first snapshot on %s', async (_name, stop, message) => {
    let stopped = 0;
    const { cache } = cacheWith({ 1: [row('a', 1)] }, { watchOffers: () => () => (stopped += 1) });
    await cache.load({ page: 1 });
    const waiting = cache.loadOffers('a');
    stop(cache);
    await expect(waiting).rejects.toThrow(message);
    expect(stopped).toBe(1);
  });

  it('refuses work on a disposed cache, even work that was already under way', async () => {
    const page = deferred<ReservationListPage>();
    const document = deferred<ReservationRow | null>();
    const { cache, watching } = cacheWith(
      {},
      {
        fetchList: () => page.promise,
        readDocument: () => document.promise,
        readOffers: () => Promise.resolve([]),
        watchOffers: () => () => undefined,
      },
    );
    const loading = cache.load({ page: 1 });
    const refreshing = cache.refreshDocument('b');
    cache.dispose();
    page.resolve({ results: [row('a', 1)], totalResults: 1 });
    document.resolve(row('b', 2));
    await expect(loading).rejects.toThrow('The reservation lists of the previous account were closed.');
    await expect(refreshing).rejects.toThrow('The reservation lists of the previous account were closed.');
    expect(watching.size).toBe(0);
    expect(cache.stats.documentListeners()).toBe(0);
    for (const late of [cache.load({ page: 1 }), cache.loadOffers('a'), cache.reloadOffers('a'), cache.refreshDocument('a')]) {
      await expect(late).rejects.toThrow('The reservation lists of the previous account were closed.');
    }
    expect(cache.stats.offersListeners()).toBe(0);
  });
});

describe('cached rows for a first paint', () => {
  it('finds a held row by id or by number, text or numeric', async () => {
    const { cache } = cacheWith({ 1: [row('a', 1042), row('b', '1043')] });
    await cache.load({ page: 1, watchDocuments: false });
    expect([cache.cachedRow('a')?.id, cache.cachedRow('1042')?.id, cache.cachedRow('1043')?.id, cache.cachedRow('zz')]).toEqual(['a', 'a', 'b', undefined]);
  });
});
