/**
 * The reservation list cache of one tenant: pages of the server's filtered list keyed by their
 * query, the live document and offers listeners of the reservations those pages show, and the
 * merging of single-reservation changes into every cached page. Free of the SDK: the repository
 * hands in the reads and listeners, which keeps every rule here testable without a network.
 */
import type { OfferRecord, ReservationRecord } from './reservationRecord';

export type ReservationRow = ReservationRecord & { id: string };
export type OfferRow = OfferRecord & { id: string };

/** A list query: flat named values, sent as the query parameters of the filtered list. */
export type ReservationListQuery = Record<string, string | number | boolean | null | undefined>;

export type ListSource = 'cache' | 'network' | 'realtime' | 'mutation';

export interface ReservationListPage {
  results: ReservationRow[];
  totalResults: number;
}

export interface ReservationListResult extends ReservationListPage {
  source: ListSource;
  stale: boolean;
  changedIds: string[];
  offerChangedIds: string[];
}

export type ListSubscriber = (result: ReservationListResult) => void;

export interface ListCacheDependencies {
  /** One page of `reservations/filter`; the query never carries the local `watchDocuments`. */
  fetchList(query: ReservationListQuery): Promise<ReservationListPage>;
  readDocument(id: string): Promise<ReservationRow | null>;
  watchDocument(id: string, onRecord: (record: ReservationRow | null) => void, onError: (failure: unknown) => void): () => void;
  readOffers(id: string): Promise<OfferRow[]>;
  watchOffers(id: string, onOffers: (offers: OfferRow[]) => void, onError: (failure: unknown) => void): () => void;
  now(): number;
  logger: Pick<Console, 'error'>;
}

/** Work asked of a cache after `dispose()` (the account changed or signed out) fails with this. */
export const listCacheClosed = 'The reservation lists of the previous account were closed.';
/** A first offers snapshot still awaited when its listener is stopped fails with this. */
export const offersListenerStopped = 'The offers listener was stopped before its first answer.';

/** Entries beyond this many are evicted when nothing uses them. */
export const LIST_CACHE_LIMIT = 12;

const LOCAL_QUERY_MEMBERS = ['watchDocuments'];

interface ListEntry {
  key: string;
  query: ReservationListQuery;
  results: ReservationRow[];
  totalResults: number;
  ready: boolean;
  stale: boolean;
  lastAccess: number;
  inFlight: Promise<ReservationListResult> | null;
  subscribers: Set<ListSubscriber>;
}

interface OffersEntry {
  data: OfferRow[];
  ready: boolean;
  firstSnapshot: Promise<OfferRow[]> | null;
  /** Rejects the awaited first snapshot; set while it is awaited. */
  abandon: ((failure: Error) => void) | null;
  stop: (() => void) | null;
}

function newOffersEntry(): OffersEntry {
  return { data: [], ready: false, firstSnapshot: null, abandon: null, stop: null };
}

/**
 * Queries that differ only in member order or in absent or empty members share one key.
 */
export function listCacheKey(tenantUid: string, query: ReservationListQuery): string {
  const members = Object.keys(query)
    .filter((name) => {
      const value = query[name];
      return value !== undefined && value !== null && value !== '';
    })
    .sort();
  const normalised: Record<string, unknown> = {};
  for (const name of members) normalised[name] = query[name];
  return `${tenantUid}:${JSON.stringify(normalised)}`;
}

/** The query as the server receives it: without the members only the workspace reads. */
export function serverListQuery(query: ReservationListQuery): ReservationListQuery {
  const sent: ReservationListQuery = {};
  for (const [name, value] of Object.entries(query)) {
    if (!LOCAL_QUERY_MEMBERS.includes(name)) sent[name] = value;
  }
  return sent;
}

function sameReadableId(row: ReservationRow, readableId: unknown): boolean {
  if (readableId === undefined || readableId === null || String(readableId) === '') return false;
  return row.readableId !== undefined && row.readableId !== null && String(row.readableId) === String(readableId);
}

function rowMatches(row: ReservationRow, change: ReservationRecord): boolean {
  return (Boolean(change.id) && row.id === change.id) || sameReadableId(row, change.readableId);
}

export interface ReservationListCache {
  readonly tenantUid: string;
  load(query: ReservationListQuery, force?: boolean): Promise<ReservationListResult>;
  peek(query: ReservationListQuery): ReservationListResult | undefined;
  subscribe(query: ReservationListQuery, subscriber: ListSubscriber): () => void;
  /** Overlays a changed reservation on every cached row with its id or reservation number. */
  merge(change: ReservationRecord, source: ListSource, offersChanged?: boolean): void;
  remove(id: string): void;
  markStale(): void;
  reloadSubscribed(): Promise<void>;
  refreshDocument(id: string, offersChanged?: boolean): Promise<void>;
  loadOffers(id: string): Promise<OfferRow[]>;
  reloadOffers(id: string): Promise<OfferRow[]>;
  /** The id of a cached row with that reservation number, or "". */
  idOfReadableId(readableId: unknown): string;
  /** A row some cached page holds, by id or reservation number. */
  cachedRow(idOrNumber: string): ReservationRow | undefined;
  /** Stops every listener; the cache is not used afterwards. */
  dispose(): void;
  readonly stats: { entries(): number; documentListeners(): number; offersListeners(): number };
}

export function createReservationListCache(tenantUid: string, deps: ListCacheDependencies): ReservationListCache {
  const entries = new Map<string, ListEntry>();
  const documentListeners = new Map<string, () => void>();
  const offers = new Map<string, OffersEntry>();
  // Set by dispose(): work already under way must not open listeners for an account that is gone.
  let disposed = false;

  function refuseWhenDisposed(): void {
    if (disposed) throw new Error(listCacheClosed);
  }

  function entryFor(query: ReservationListQuery): ListEntry {
    const key = listCacheKey(tenantUid, query);
    let entry = entries.get(key);
    if (!entry) {
      entry = {
        key,
        query: { ...query },
        results: [],
        totalResults: 0,
        ready: false,
        stale: false,
        lastAccess: 0,
        inFlight: null,
        subscribers: new Set(),
      };
      entries.set(key, entry);
    }
    entry.lastAccess = deps.now();
    return entry;
  }

  function resultOf(entry: ListEntry, source: ListSource, changedIds: string[] = [], offerChangedIds: string[] = []) {
    return {
      results: entry.results,
      totalResults: entry.totalResults,
      source,
      stale: entry.stale,
      changedIds,
      offerChangedIds,
    } satisfies ReservationListResult;
  }

  function notify(entry: ListEntry, result: ReservationListResult): void {
    for (const subscriber of [...entry.subscribers]) {
      try {
        subscriber(result);
      } catch (failure) {
        deps.logger.error('[reservations] list subscriber failed', failure);
      }
    }
  }

  function stopDocumentListener(id: string): void {
    const stop = documentListeners.get(id);
    documentListeners.delete(id);
    stop?.();
  }

  function stopOffersListener(id: string): void {
    const entry = offers.get(id);
    offers.delete(id);
    entry?.stop?.();
    entry?.abandon?.(new Error(offersListenerStopped));
  }

  function watchDocument(id: string): void {
    if (disposed || documentListeners.has(id)) return;
    // Registered before the SDK may call back synchronously, so a missing document can stop it.
    documentListeners.set(id, () => undefined);
    const stop = deps.watchDocument(
      id,
      (record) => {
        if (record) merge(record, 'realtime');
        else remove(id);
      },
      (failure) => deps.logger.error('Reservation listener failed for', id, failure),
    );
    if (documentListeners.has(id)) documentListeners.set(id, stop);
    else stop();
  }

  function evict(): void {
    if (entries.size > LIST_CACHE_LIMIT) {
      const removable = [...entries.values()]
        .filter((entry) => entry.subscribers.size === 0 && entry.inFlight === null)
        .sort((a, b) => a.lastAccess - b.lastAccess);
      for (const entry of removable) {
        if (entries.size <= LIST_CACHE_LIMIT) break;
        entries.delete(entry.key);
      }
    }
    const shown = new Set<string>();
    for (const entry of entries.values()) for (const row of entry.results) shown.add(row.id);
    for (const id of [...documentListeners.keys()]) if (!shown.has(id)) stopDocumentListener(id);
    for (const id of [...offers.keys()]) if (!shown.has(id)) stopOffersListener(id);
  }

  function load(query: ReservationListQuery, force = false): Promise<ReservationListResult> {
    if (disposed) return Promise.reject(new Error(listCacheClosed));
    const entry = entryFor(query);
    if (entry.ready && !entry.stale && !force) return Promise.resolve(resultOf(entry, 'cache'));
    if (entry.inFlight) return entry.inFlight;
    const request = (async () => {
      try {
        const page = await deps.fetchList(serverListQuery(entry.query));
        refuseWhenDisposed();
        entry.results = page.results;
        entry.totalResults = page.totalResults;
        entry.ready = true;
        entry.stale = false;
        if (entry.query['watchDocuments'] !== false) for (const row of page.results) watchDocument(row.id);
        const result = resultOf(
          entry,
          'network',
          page.results.map((row) => row.id),
        );
        evict();
        notify(entry, result);
        return result;
      } finally {
        entry.inFlight = null;
      }
    })();
    entry.inFlight = request;
    return request;
  }

  function peek(query: ReservationListQuery): ReservationListResult | undefined {
    const entry = entryFor(query);
    return entry.ready ? resultOf(entry, 'cache') : undefined;
  }

  function subscribe(query: ReservationListQuery, subscriber: ListSubscriber): () => void {
    const entry = entryFor(query);
    entry.subscribers.add(subscriber);
    if (entry.ready) subscriber(resultOf(entry, 'cache'));
    return () => {
      entry.subscribers.delete(subscriber);
      entry.lastAccess = deps.now();
      evict();
    };
  }

  function merge(change: ReservationRecord, source: ListSource, offersChanged = false): void {
    for (const entry of entries.values()) {
      let changedId = '';
      const rows = entry.results.map((row) => {
        if (!rowMatches(row, change)) return row;
        const merged = { ...row, ...change, id: change.id || row.id } as ReservationRow;
        changedId = merged.id;
        return merged;
      });
      if (!changedId) continue;
      entry.results = rows;
      notify(entry, resultOf(entry, source, [changedId], offersChanged ? [changedId] : []));
    }
  }

  function remove(id: string): void {
    stopDocumentListener(id);
    stopOffersListener(id);
    for (const entry of entries.values()) {
      const rows = entry.results.filter((row) => row.id !== id);
      if (rows.length === entry.results.length) continue;
      entry.results = rows;
      entry.totalResults = Math.max(0, entry.totalResults - 1);
      notify(entry, resultOf(entry, 'realtime', [id]));
    }
  }

  function markStale(): void {
    for (const entry of entries.values()) entry.stale = true;
  }

  async function reloadSubscribed(): Promise<void> {
    const subscribed = [...entries.values()].filter((entry) => entry.subscribers.size > 0);
    await Promise.all(
      subscribed.map(async (entry) => {
        if (entry.inFlight) {
          try {
            await entry.inFlight;
          } catch (failure) {
            deps.logger.error('Previous reservation list request failed', failure);
          }
        }
        try {
          await load(entry.query, true);
        } catch (failure) {
          deps.logger.error('Reservation list refresh failed', failure);
        }
      }),
    );
  }

  async function refreshDocument(id: string, offersChanged = false): Promise<void> {
    refuseWhenDisposed();
    const record = await deps.readDocument(id);
    refuseWhenDisposed();
    if (!record) {
      remove(id);
      return;
    }
    watchDocument(id);
    merge(record, 'realtime', offersChanged);
  }

  function notifyOffersChanged(id: string): void {
    for (const entry of entries.values()) {
      if (entry.results.some((row) => row.id === id)) notify(entry, resultOf(entry, 'realtime', [id], [id]));
    }
  }

  function loadOffers(id: string): Promise<OfferRow[]> {
    if (disposed) return Promise.reject(new Error(listCacheClosed));
    const held = offers.get(id);
    if (held?.ready) return Promise.resolve(held.data);
    if (held?.firstSnapshot) return held.firstSnapshot;
    const entry: OffersEntry = held ?? newOffersEntry();
    offers.set(id, entry);
    entry.firstSnapshot = new Promise<OfferRow[]>((resolve, reject) => {
      let first = true;
      entry.abandon = (failure) => {
        if (!first) return;
        first = false;
        entry.firstSnapshot = null;
        entry.abandon = null;
        reject(failure);
      };
      const stop = deps.watchOffers(
        id,
        (data) => {
          entry.data = data;
          entry.ready = true;
          if (first) {
            first = false;
            entry.firstSnapshot = null;
            entry.abandon = null;
            resolve(data);
          } else {
            notifyOffersChanged(id);
          }
        },
        (failure) => {
          entry.firstSnapshot = null;
          entry.abandon = null;
          if (first) {
            first = false;
            reject(failure instanceof Error ? failure : new Error(String(failure)));
          }
          deps.logger.error('Reservation listener failed for', id, failure);
        },
      );
      if (offers.get(id) === entry) entry.stop = stop;
      else stop();
    });
    return entry.firstSnapshot;
  }

  async function reloadOffers(id: string): Promise<OfferRow[]> {
    refuseWhenDisposed();
    const data = await deps.readOffers(id);
    refuseWhenDisposed();
    const entry = offers.get(id) ?? newOffersEntry();
    entry.data = data;
    entry.ready = true;
    offers.set(id, entry);
    notifyOffersChanged(id);
    return data;
  }

  function idOfReadableId(readableId: unknown): string {
    for (const entry of entries.values()) {
      const row = entry.results.find((candidate) => sameReadableId(candidate, readableId));
      if (row) return row.id;
    }
    return '';
  }

  function cachedRow(idOrNumber: string): ReservationRow | undefined {
    for (const entry of entries.values()) {
      const row = entry.results.find((candidate) => candidate.id === idOrNumber || sameReadableId(candidate, idOrNumber));
      if (row) return row;
    }
    return undefined;
  }

  function dispose(): void {
    disposed = true;
    for (const id of [...documentListeners.keys()]) stopDocumentListener(id);
    for (const id of [...offers.keys()]) stopOffersListener(id);
    entries.clear();
  }

  return {
    tenantUid,
    load,
    peek,
    subscribe,
    merge,
    remove,
    markStale,
    reloadSubscribed,
    refreshDocument,
    loadOffers,
    reloadOffers,
    idOfReadableId,
    cachedRow,
    dispose,
    stats: {
      entries: () => entries.size,
      documentListeners: () => documentListeners.size,
      offersListeners: () => offers.size,
    },
  };
}
