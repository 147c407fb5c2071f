/**
 * The shared live driver store: one per run, kept across mounts of the dashboard so the map
 * reopens with what it had. It refreshes itself every five minutes and whenever the company's
 * linked users change, lets one request run at a time, and drops answers for an account that is
 * no longer signed in. The session's reset stops its timer and listener.
 */
import { markRaw, reactive, readonly } from 'vue';
import { errorMessage } from '../core/errorMessage';
import { driversOfAnswer, isTransientAuthFailure, LOCATIONS_FAILED_MESSAGE, TRANSIENT_LOCATIONS_MESSAGE } from './liveDrivers';

export const REFRESH_INTERVAL_MS = 300_000;
export const TRANSIENT_RETRY_MS = 400;

export interface LiveDriverState {
  uid: string;
  drivers: unknown[];
  loading: boolean;
  ready: boolean;
  error: string;
  lastUpdatedAt: number;
  revision: number;
}

export interface LiveDriverStoreDependencies {
  waitForSession(): Promise<void>;
  currentUser(): { uid: string; email: string } | null;
  fetchLocations(query: { ownerEmail: string; ownerUid: string }): Promise<unknown>;
  /** Listens to users/{uid}/linked-users; `onChange` gets the number of changes of each delivery. */
  watchLinkedUsers(uid: string, onChange: (changes: number) => void, onError: (failure: unknown) => void): () => void;
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
  sleep(ms: number): Promise<void>;
  now(): number;
}

export function createLiveDriverStore(deps: LiveDriverStoreDependencies) {
  const state = reactive<LiveDriverState>({
    uid: '',
    drivers: [],
    loading: false,
    ready: false,
    error: '',
    lastUpdatedAt: 0,
    revision: 0,
  });
  let inFlight: Promise<void> | null = null;
  let timer: unknown = null;
  let stopListener: (() => void) | null = null;

  function stopBackground(): void {
    if (timer !== null) deps.clearInterval(timer);
    timer = null;
    stopListener?.();
    stopListener = null;
  }

  function reset(uid = ''): void {
    stopBackground();
    inFlight = null;
    Object.assign(state, { uid, drivers: [], loading: false, ready: false, error: '', lastUpdatedAt: 0 });
    state.revision += 1;
  }

  function ensureBackground(uid: string): void {
    timer ??= deps.setInterval(() => void loadLiveDriverLocations(true), REFRESH_INTERVAL_MS);
    if (stopListener) return;
    let first = true;
    stopListener = deps.watchLinkedUsers(
      uid,
      (changes) => {
        if (first) {
          first = false;
          return;
        }
        if (changes > 0) void loadLiveDriverLocations(true);
      },
      (failure) => {
        state.error = `Linked-driver listener stopped: ${errorMessage(failure, 'unknown failure')}`;
      },
    );
  }

  async function request(user: { uid: string; email: string }): Promise<unknown> {
    const query = { ownerEmail: user.email, ownerUid: user.uid };
    try {
      return await deps.fetchLocations(query);
    } catch (failure) {
      if (!isTransientAuthFailure(errorMessage(failure, ''))) throw failure;
      await deps.sleep(TRANSIENT_RETRY_MS);
      return deps.fetchLocations(query);
    }
  }

  async function run(user: { uid: string; email: string }): Promise<void> {
    state.loading = true;
    state.error = '';
    try {
      const answer = await request(user);
      if (state.uid !== user.uid) return;
      state.drivers = markRaw(driversOfAnswer(answer));
      state.ready = true;
      state.lastUpdatedAt = deps.now();
      state.revision += 1;
    } catch (failure) {
      if (state.uid !== user.uid) return;
      const message = errorMessage(failure, '');
      state.error = isTransientAuthFailure(message) ? TRANSIENT_LOCATIONS_MESSAGE : message || LOCATIONS_FAILED_MESSAGE;
    } finally {
      if (state.uid === user.uid) state.loading = false;
    }
  }

  async function loadLiveDriverLocations(force = false): Promise<void> {
    await deps.waitForSession();
    const user = deps.currentUser();
    if (!user) {
      if (state.uid || state.drivers.length || state.loading) reset();
      return;
    }
    if (state.uid !== user.uid) reset(user.uid);
    ensureBackground(user.uid);
    if (!force && state.ready) return;
    if (inFlight) return inFlight;
    const current = run(user).finally(() => {
      if (inFlight === current) inFlight = null;
    });
    inFlight = current;
    return current;
  }

  return { state: readonly(state), loadLiveDriverLocations, reset: () => reset() };
}

export type LiveDriverStore = ReturnType<typeof createLiveDriverStore>;
