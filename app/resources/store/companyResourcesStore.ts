// The shared company resources store of the running workspace, bound to Firestore, the
// company API and the account session. The session resets it when the signed-in uid changes.
import { collection, onSnapshot, orderBy, query, type Query } from 'firebase/firestore';
import { apiClient } from '../../core/api/apiClient';
import { firestore } from '../../core/firebase';
import { sessionState, waitForSession } from '../../core/session/sessionStore';
import { readRecordList, watchRecordList } from '../../core/tenant/tenantData';
import { createCompanyResourcesStore, type CompanyResourcesState } from './companyResources';

function listQuery(path: string, order: string | undefined): Query {
  const source = collection(firestore(), path);
  return order ? query(source, orderBy(order)) : source;
}

const store = createCompanyResourcesStore({
  waitForSession: () => waitForSession(),
  currentUser: () => {
    const user = sessionState.user;
    return user ? { uid: user.uid, email: user.email, activeRole: user.activeRole } : null;
  },
  readList: (path, order) => readRecordList(listQuery(path, order)),
  watchList: (path, order, onList, onError) => watchRecordList(listQuery(path, order), onList, onError),
  watchChanges: (path, onChanges, onError) =>
    onSnapshot(collection(firestore(), path), (snapshot) => onChanges(snapshot.docChanges().length), onError),
  getUsers: (endpoint, userQuery) => apiClient.get(endpoint, userQuery),
});

export const companyResources: Readonly<CompanyResourcesState> = store.state;

export function loadCompanyResources(force = false): Promise<void> {
  return store.loadCompanyResources(force);
}

export function reservationStatuses() {
  return store.reservationStatuses();
}

export function statusName(statusId: string): string {
  return store.statusName(statusId);
}

// A function declaration, so the session's reset list can name it before this module has run.
export function resetCompanyResources(): void {
  store.reset();
}
