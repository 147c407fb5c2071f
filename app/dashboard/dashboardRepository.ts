// The dashboard's reads: the company API's live driver locations and the company's linked users
// (the partner relationships under users/{uid}/linked-users), live.
import { collection, onSnapshot } from 'firebase/firestore';
import { apiClient } from '../core/api/apiClient';
import { firestore } from '../core/firebase';
import { tenantCollectionPath, watchRecordList, type TenantRecord } from '../core/tenant/tenantData';

export function fetchLiveDriverLocations(query: { ownerEmail: string; ownerUid: string }): Promise<unknown> {
  return apiClient.get('drivers/live-locations', query);
}

function linkedUsers(uid: string) {
  return collection(firestore(), tenantCollectionPath(uid, 'linked-users'));
}

/** Every delivery's number of changed documents (the first delivery counts them all). */
export function watchLinkedUserChanges(uid: string, onChange: (changes: number) => void, onError: (failure: unknown) => void): () => void {
  return onSnapshot(linkedUsers(uid), (snapshot) => onChange(snapshot.docChanges().length), onError);
}

export function watchLinkedUsers(uid: string, onList: (records: TenantRecord[]) => void, onError: (failure: Error) => void): () => void {
  return watchRecordList(linkedUsers(uid), onList, onError);
}
