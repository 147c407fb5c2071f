// How every repository addresses company data: the signed-in company account is the tenant,
// its documents live under users/{uid}/, and a few reference lists at the top level.
import {
  collection,
  doc,
  getDocs,
  onSnapshot,
  type CollectionReference,
  type DocumentReference,
  type DocumentSnapshot,
  type Query,
} from 'firebase/firestore';
import { firestore } from '../firebase';
import { sessionState } from '../session/sessionStore';

export type TenantRecord = Record<string, unknown> & { id: string };

export const companySessionRequired = 'A company session is required.';

export function currentTenantUid(): string {
  return sessionState.user?.uid ?? '';
}

export function requireTenantUid(): string {
  const uid = currentTenantUid();
  if (!uid) throw new Error(companySessionRequired);
  return uid;
}

export function tenantCollectionPath(tenantUid: string, ...segments: string[]): string {
  return ['users', tenantUid, ...segments].join('/');
}

export function tenantCollection(name: string, ...subPath: string[]): CollectionReference {
  return collection(firestore(), tenantCollectionPath(requireTenantUid(), name, ...subPath));
}

export function tenantDocument(collectionName: string, id: string, ...subPath: string[]): DocumentReference {
  return doc(firestore(), tenantCollectionPath(requireTenantUid(), collectionName, id, ...subPath));
}

export function tenantAccountDocument(): DocumentReference {
  return doc(firestore(), 'users', requireTenantUid());
}

export function globalCollection(name: string): CollectionReference {
  return collection(firestore(), name);
}

/** A record is the document's fields with `id` set to the document id, which wins over a stored `id`. */
export function recordFromFields(id: string, fields: Record<string, unknown> | undefined): TenantRecord {
  return { ...(fields ?? {}), id };
}

export function recordFromSnapshot(snapshot: Pick<DocumentSnapshot, 'id' | 'data'>): TenantRecord {
  return recordFromFields(snapshot.id, snapshot.data());
}

export async function readRecordList(source: Query): Promise<TenantRecord[]> {
  const snapshot = await getDocs(source);
  return snapshot.docs.map(recordFromSnapshot);
}

/** A live list: every change delivers the whole current list. Returns the stop function. */
export function watchRecordList(
  source: Query,
  onList: (records: TenantRecord[]) => void,
  onError: (failure: Error) => void,
): () => void {
  return onSnapshot(source, (snapshot) => onList(snapshot.docs.map(recordFromSnapshot)), onError);
}
