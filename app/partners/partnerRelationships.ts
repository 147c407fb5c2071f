// The partner relationship module: live lists of the three relationship collections and the
// company API calls that change them. The server writes both accounts' documents; the
// workspace itself only ever sets `readed`.
import { collection, doc, updateDoc } from 'firebase/firestore';
import { apiClient } from '../core/api/apiClient';
import { firestore } from '../core/firebase';
import { tenantCollectionPath, watchRecordList } from '../core/tenant/tenantData';
import { completenessByUid, type DriverCompleteness } from './driverCompleteness';
import {
  driversToValidate,
  enrollmentRequestBody,
  requestAnswerBody,
  sharedInfoQuery,
  unlinkBody,
  validationBody,
  withdrawBody,
  type AccountSearchResult,
  type PartnerRecord,
  type SelfUser,
} from './partnerRequests';
import { newestFirst } from './partnerRecords';

export function listenToPartnerRelationships(
  uid: string,
  collectionName: string,
  onList: (records: PartnerRecord[]) => void,
  onError: (failure: Error) => void,
): () => void {
  const source = collection(firestore(), tenantCollectionPath(uid, collectionName));
  return watchRecordList(source, (records) => onList(newestFirst(records)), onError);
}

export async function markRelationshipsRead(uid: string, collectionName: string, records: readonly PartnerRecord[]): Promise<void> {
  await Promise.all(
    records
      .filter((record) => record['readed'] === false)
      .map((record) => updateDoc(doc(firestore(), tenantCollectionPath(uid, collectionName, record.id)), { readed: true })),
  );
}

export async function searchPartners(query: string): Promise<AccountSearchResult[]> {
  const answer = await apiClient.get<{ users?: unknown }>('users/search', { query });
  return Array.isArray(answer?.users) ? (answer.users as AccountSearchResult[]) : [];
}

export async function sendEnrollmentRequest(user: SelfUser, result: AccountSearchResult): Promise<void> {
  await apiClient.post('users/request', enrollmentRequestBody(user, result));
}

export async function acceptPartnerRequest(user: SelfUser, record: PartnerRecord): Promise<void> {
  await apiClient.post('users/request/accept', requestAnswerBody(user, record));
}

export async function rejectPartnerRequest(user: SelfUser, record: PartnerRecord): Promise<void> {
  await apiClient.patch('users/request/reject', requestAnswerBody(user, record));
}

export async function unlinkPartner(user: SelfUser, record: PartnerRecord): Promise<void> {
  await apiClient.patch('users/unlink', unlinkBody(user, record));
}

export async function deleteEnrollmentRequest(user: SelfUser, record: PartnerRecord): Promise<void> {
  await apiClient.patch('users/request', withdrawBody(user, record));
}

export async function validateSharedDrivers(user: SelfUser, records: readonly PartnerRecord[]): Promise<Map<string, DriverCompleteness>> {
  const drivers = driversToValidate(records);
  if (drivers.length === 0) return new Map();
  const answer = await apiClient.post<{ drivers?: unknown }>('users/shared-drivers-validation', validationBody(user, drivers));
  return completenessByUid(answer?.drivers);
}

export async function loadSharedPartnerInfo(
  user: SelfUser,
  uid: string,
  role: string,
  email: string,
): Promise<Record<string, unknown> | null> {
  const answer = await apiClient.get<{ sharedInfo?: unknown }>('users/shared-info', sharedInfoQuery(user, { uid, role, email }));
  const info = answer?.sharedInfo;
  return info !== null && typeof info === 'object' && !Array.isArray(info) ? (info as Record<string, unknown>) : null;
}
