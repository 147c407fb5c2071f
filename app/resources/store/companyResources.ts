/**
 * The company resources store: one shared, live, read-only copy of the resources that
 * reservations and other views offer as choices. Built from its dependencies so the load,
 * the listeners and the reset can be exercised without a network.
 */
import { shallowReactive, shallowReadonly } from 'vue';
import { errorMessage } from '../../core/errorMessage';
import {
  COMPANY_RESOURCE_LISTS,
  companyListPath,
  companyListRecords,
  type CompanyResourceList,
  type CompanyResourceListName,
} from '../repository/resourceQueries';

export type StoreRecord = Record<string, unknown> & { id: string };

export interface CompanyResourcesState extends Record<CompanyResourceListName, StoreRecord[]> {
  loading: boolean;
  ready: boolean;
  loadedForUid: string;
  error: string;
  drivers: Record<string, unknown>[];
  dispatchers: Record<string, unknown>[];
}

export interface StoreSessionUser {
  uid: string;
  email: string;
  activeRole: string;
}

export type UserListEndpoint = 'drivers' | 'dispatchers';

export interface CompanyResourcesDependencies {
  waitForSession(): Promise<void>;
  currentUser(): StoreSessionUser | null;
  readList(path: string, orderBy: string | undefined): Promise<StoreRecord[]>;
  watchList(
    path: string,
    orderBy: string | undefined,
    onList: (records: StoreRecord[]) => void,
    onError: (failure: Error) => void,
  ): () => void;
  /** Reports how many documents changed in each snapshot of the collection. */
  watchChanges(path: string, onSnapshot: (changeCount: number) => void, onError: (failure: Error) => void): () => void;
  getUsers(endpoint: UserListEndpoint, query: Record<string, string>): Promise<unknown>;
}

export interface CompanyResourcesStore {
  state: Readonly<CompanyResourcesState>;
  loadCompanyResources(force?: boolean): Promise<void>;
  reservationStatuses(): StoreRecord[];
  statusName(statusId: string): string;
  reset(): void;
}

export const linkedUsersRefreshDelayMs = 150;
const companyAdminRole = 'company-admin';

/** Runs an operation so that a failure thrown before its promise exists still settles as a rejection. */
function settled<T>(operation: () => Promise<T>): Promise<T> {
  return new Promise<T>((resolve) => resolve(operation()));
}

function messageOf(failure: unknown): string {
  return errorMessage(failure, String(failure));
}

/** Drivers and dispatchers are the response's `users`; anything else is an empty list. */
function usersOf(response: unknown): Record<string, unknown>[] {
  if (response === null || typeof response !== 'object') return [];
  const users = (response as Record<string, unknown>)['users'];
  return Array.isArray(users) ? (users as Record<string, unknown>[]) : [];
}

function userListQueries(user: StoreSessionUser): Record<UserListEndpoint, Record<string, string>> {
  return {
    drivers: { ownerEmail: user.email, ownerUid: user.uid, roleToGet: 'driver' },
    // The dispatcher list is keyed by e-mail only.
    dispatchers: { ownerEmail: user.email, roleToGet: 'dispatcher' },
  };
}

export function createCompanyResourcesStore(deps: CompanyResourcesDependencies): CompanyResourcesStore {
  const state = shallowReactive<CompanyResourcesState>({
    loading: false,
    ready: false,
    loadedForUid: '',
    error: '',
    clients: [],
    drivers: [],
    dispatchers: [],
    serviceTypes: [],
    bonuses: [],
    vehicleTypes: [],
    companyProfiles: [],
    merchantAccounts: [],
    jobTypes: [],
    statuses: [],
  });

  // A load whose generation is no longer current was superseded (reset or forced reload).
  let loadGeneration = 0;
  let listenersUid = '';
  let stopFunctions: Array<() => void> = [];
  let refreshTimer: ReturnType<typeof setTimeout> | null = null;

  function emptyLists(): void {
    for (const list of COMPANY_RESOURCE_LISTS) state[list.name] = [];
    state.drivers = [];
    state.dispatchers = [];
  }

  function stopListeners(): void {
    if (refreshTimer !== null) clearTimeout(refreshTimer);
    refreshTimer = null;
    for (const stop of stopFunctions) {
      try {
        stop();
      } catch (failure) {
        console.warn('[company-resources] stopping a listener failed', failure);
      }
    }
    stopFunctions = [];
    listenersUid = '';
  }

  function reset(): void {
    loadGeneration += 1;
    stopListeners();
    emptyLists();
    state.loading = false;
    state.ready = false;
    state.loadedForUid = '';
    state.error = '';
  }

  function listenerStopped(failure: unknown): void {
    state.error = `A company resource listener stopped: ${messageOf(failure)}`;
  }

  async function refreshUserLists(uid: string): Promise<void> {
    const user = deps.currentUser();
    if (!user || user.uid !== uid || listenersUid !== uid) return;
    const queries = userListQueries(user);
    const [drivers, dispatchers] = await Promise.allSettled([
      settled(() => deps.getUsers('drivers', queries.drivers)),
      settled(() => deps.getUsers('dispatchers', queries.dispatchers)),
    ]);
    if (deps.currentUser()?.uid !== uid || listenersUid !== uid) return;
    if (drivers.status === 'fulfilled') state.drivers = usersOf(drivers.value);
    if (dispatchers.status === 'fulfilled') state.dispatchers = usersOf(dispatchers.value);
  }

  function scheduleUserListsRefresh(uid: string): void {
    if (refreshTimer !== null) clearTimeout(refreshTimer);
    refreshTimer = setTimeout(() => {
      refreshTimer = null;
      void refreshUserLists(uid);
    }, linkedUsersRefreshDelayMs);
  }

  function watchSafely(start: () => () => void): void {
    try {
      stopFunctions.push(start());
    } catch (failure) {
      listenerStopped(failure);
    }
  }

  function startListeners(uid: string): void {
    if (listenersUid === uid) return;
    stopListeners();
    listenersUid = uid;
    for (const list of COMPANY_RESOURCE_LISTS) {
      watchSafely(() =>
        deps.watchList(
          companyListPath(list, uid),
          list.orderBy,
          (records) => (state[list.name] = companyListRecords(list.name, records)),
          listenerStopped,
        ),
      );
    }
    let firstSnapshot = true;
    watchSafely(() =>
      deps.watchChanges(
        `users/${uid}/linked-users`,
        (changeCount) => {
          // The first snapshot is what the load already fetched.
          if (firstSnapshot) {
            firstSnapshot = false;
            return;
          }
          if (changeCount > 0) scheduleUserListsRefresh(uid);
        },
        listenerStopped,
      ),
    );
  }

  async function loadCompanyResources(force = false): Promise<void> {
    await deps.waitForSession();
    const user = deps.currentUser();
    if (!user || user.activeRole !== companyAdminRole) {
      reset();
      return;
    }
    if (!force && (state.loading || (state.ready && state.loadedForUid === user.uid))) return;
    if (force) stopListeners();
    const generation = ++loadGeneration;
    state.loading = true;
    state.ready = false;
    state.error = '';
    state.loadedForUid = user.uid;

    const queries = userListQueries(user);
    const read = (list: CompanyResourceList) => settled(() => deps.readList(companyListPath(list, user.uid), list.orderBy));
    const [clients, drivers, dispatchers, ...others] = await Promise.allSettled([
      read(COMPANY_RESOURCE_LISTS[0]!),
      settled(() => deps.getUsers('drivers', queries.drivers)),
      settled(() => deps.getUsers('dispatchers', queries.dispatchers)),
      ...COMPANY_RESOURCE_LISTS.slice(1).map(read),
    ]);
    if (generation !== loadGeneration) return;

    const listResults = [clients, ...others] as PromiseSettledResult<StoreRecord[]>[];
    COMPANY_RESOURCE_LISTS.forEach((list, index) => {
      const result = listResults[index];
      state[list.name] = result?.status === 'fulfilled' ? companyListRecords(list.name, result.value) : [];
    });
    state.drivers = drivers.status === 'fulfilled' ? usersOf(drivers.value) : [];
    state.dispatchers = dispatchers.status === 'fulfilled' ? usersOf(dispatchers.value) : [];

    const firstFailure = [clients, drivers, dispatchers, ...others].find((result) => result.status === 'rejected');
    state.error = firstFailure ? `Some company resources could not be loaded: ${messageOf(firstFailure.reason)}` : '';
    state.loading = false;
    state.ready = true;
    startListeners(user.uid);
  }

  return {
    state: shallowReadonly(state) as Readonly<CompanyResourcesState>,
    loadCompanyResources,
    reservationStatuses: () => state.statuses.filter((status) => status['type'] === 'reservation'),
    statusName: (statusId) => {
      const name = state.statuses.find((status) => status.id === statusId)?.['name'];
      return name === undefined || name === null ? 'Unknown' : String(name);
    },
    reset,
  };
}
