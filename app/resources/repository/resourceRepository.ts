/**
 * The only code that reads and writes company resource records. Decisions (queries, stored
 * shapes, save plans, batches) come from the pure modules beside it; this module carries
 * them out against Firestore and the company API.
 */
import {
  addDoc,
  collection,
  deleteDoc,
  doc,
  getDoc,
  getDocFromCache,
  getDocs,
  limit,
  onSnapshot,
  orderBy,
  query,
  setDoc,
  updateDoc,
  where,
  writeBatch,
  type Query,
  type QueryDocumentSnapshot,
} from 'firebase/firestore';
import { apiClient } from '../../core/api/apiClient';
import { firestore } from '../../core/firebase';
import { firebaseStorage } from '../../core/firebaseStorage';
import { sessionState } from '../../core/session/sessionStore';
import { companySessionRequired, recordFromSnapshot, tenantCollectionPath, type TenantRecord } from '../../core/tenant/tenantData';
import { communityMemberChanges, type CommunityMember } from './communityMembers';
import { storageOwner, uploadResourceFile, type ResourceFileTarget, type UploadableFile } from './resourceFiles';
import { liveRecordMemory } from './liveRecords';
import { filterOptionRecords, optionCollectionPath, optionQuery, optionSourceOf } from '../pickers/optionSources';
import {
  chunked,
  manualOrderBatches,
  nextOrderValue,
  sortRecordsLocally,
  supportsEnabledFlag,
  supportsManualOrder,
} from '../list/resourceOrdering';
import {
  companyProfileConfirmationRequired,
  loadTimeoutMessage,
  loadTimeoutMs,
  missingRecordMessage,
  noEnabledFlagMessage,
  noManualOrderMessage,
  raceWithTimeout,
  resourceListQuery,
} from './resourceQueries';
import { planResourceSave, savedIdFromResponse, saveNeedsNumbering } from './resourceSavePlan';
import type { FieldDescriptor, FormState, ResourceDefinition } from '../catalog/resourceTypes';

export { readPath } from '../catalog/dottedPath';
export { recordLabel } from '../catalog/recordLabel';

export type StopListening = () => void;

const communityDeletionBatchSize = 499;

function resourceCollection(companyUid: string, definition: ResourceDefinition) {
  return collection(firestore(), tenantCollectionPath(companyUid, definition.collection));
}

function resourceDocument(companyUid: string, definition: ResourceDefinition, recordId: string) {
  return doc(firestore(), tenantCollectionPath(companyUid, definition.collection, recordId));
}

/**
 * A live list of one kind. Every snapshot delivers the whole list; records of documents that
 * did not change keep their identity, so views redraw only the rows that changed.
 */
export function listenToResources(
  companyUid: string,
  definition: ResourceDefinition,
  onRecords: (records: TenantRecord[]) => void,
  onError: (failure: Error) => void,
): StopListening {
  const listQuery = resourceListQuery(definition);
  const source = resourceCollection(companyUid, definition);
  const ordered: Query = listQuery.orderBy ? query(source, orderBy(listQuery.orderBy)) : source;
  const memory = liveRecordMemory<TenantRecord>();
  return onSnapshot(
    ordered,
    (snapshot) => {
      const changed = new Set(snapshot.docChanges().map((change) => change.doc.id));
      const records = memory.next(
        snapshot.docs.map((document) => ({ id: document.id, build: () => recordFromSnapshot(document) })),
        changed,
      );
      onRecords(listQuery.sortLocally ? sortRecordsLocally(definition, records) : records);
    },
    onError,
  );
}

/** The live choices of a reference field; throws at once for a field without option source. */
export function listenToOptions(
  companyUid: string,
  field: FieldDescriptor,
  onOptions: (records: TenantRecord[]) => void,
  onError: (failure: Error) => void,
): StopListening {
  const source = optionSourceOf(field);
  const optionsQuery = optionQuery(source);
  const options = collection(firestore(), optionCollectionPath(source, companyUid));
  const ordered: Query = optionsQuery.orderBy ? query(options, orderBy(optionsQuery.orderBy)) : options;
  return onSnapshot(
    ordered,
    (snapshot) => onOptions(filterOptionRecords(source, snapshot.docs.map(recordFromSnapshot))),
    onError,
  );
}

/** One record: from the local cache when it has it, else from the server within 12 seconds. */
export async function loadResource(companyUid: string, definition: ResourceDefinition, recordId: string): Promise<TenantRecord> {
  const reference = resourceDocument(companyUid, definition, recordId);
  try {
    const cached = await getDocFromCache(reference);
    if (cached.exists()) return recordFromSnapshot(cached);
  } catch {
    // Not cached (or no cache): the server read below decides.
  }
  const snapshot = await raceWithTimeout(getDoc(reference), loadTimeoutMs, loadTimeoutMessage(definition));
  if (snapshot.exists()) return recordFromSnapshot(snapshot);
  // Older records were sometimes stored under another document id with an `id` member.
  const matches = await getDocs(query(resourceCollection(companyUid, definition), where('id', '==', recordId), limit(1)));
  const first = matches.docs[0];
  if (!first) throw new Error(missingRecordMessage(definition));
  return recordFromSnapshot(first);
}

/** Saves the editor's form state along the kind's save strategy; returns the saved record's id. */
export async function saveResource(
  companyUid: string,
  definition: ResourceDefinition,
  recordId: string,
  existingRecord: Record<string, unknown> | null | undefined,
  formState: FormState,
): Promise<string> {
  let nextOrder: number | undefined;
  if (saveNeedsNumbering(definition, recordId, existingRecord, formState)) {
    const stored = await getDocs(resourceCollection(companyUid, definition));
    nextOrder = nextOrderValue(stored.docs.map((document) => document.data()));
  }
  const plan = planResourceSave(definition, recordId, existingRecord, formState, {
    companyUid,
    nowMilliseconds: Date.now(),
    ...(nextOrder === undefined ? {} : { nextOrder }),
  });
  const db = firestore();
  switch (plan.kind) {
    case 'api': {
      const response = await apiClient[plan.method](plan.path, plan.body);
      return savedIdFromResponse(plan, response);
    }
    case 'set':
      await setDoc(doc(db, plan.collection, plan.documentId), plan.record);
      return plan.documentId;
    case 'add':
      return (await addDoc(collection(db, plan.collection), plan.record)).id;
    case 'update':
      await updateDoc(doc(db, plan.collection, plan.documentId), plan.update);
      return plan.documentId;
  }
}

/** Writes `order` 1, 2, 3 … in list order, batch by batch; a failed batch keeps the earlier ones. */
export async function saveManualOrder(
  companyUid: string,
  definition: ResourceDefinition,
  orderedRecords: readonly { id?: string }[],
): Promise<void> {
  if (!supportsManualOrder(definition)) throw new Error(noManualOrderMessage(definition));
  for (const updates of manualOrderBatches(orderedRecords)) {
    const batch = writeBatch(firestore());
    for (const update of updates) batch.update(resourceDocument(companyUid, definition, update.id), { order: update.order });
    await batch.commit();
  }
}

export async function setResourceEnabled(
  companyUid: string,
  definition: ResourceDefinition,
  recordId: string,
  enabled: boolean,
): Promise<void> {
  if (!supportsEnabledFlag(definition)) throw new Error(noEnabledFlagMessage(definition));
  await updateDoc(resourceDocument(companyUid, definition, recordId), { enabled });
}

export async function previewCompanyProfileDeletion(companyUid: string, profileId: string): Promise<unknown> {
  return apiClient.post('company-profiles/delete-preflight', { uid: companyUid, companyProfileId: profileId });
}

/** Deletes one record; returns the company API's answer where the deletion goes through it. */
export async function deleteResource(
  companyUid: string,
  definition: ResourceDefinition,
  record: { id?: string },
  options: { confirmationName?: string } = {},
): Promise<unknown> {
  const recordId = String(record.id ?? '');
  if (definition.key === 'communities') {
    await deleteCommunity(companyUid, recordId);
    return undefined;
  }
  if (definition.saveStrategy === 'company-profile-api') {
    const confirmationName = options.confirmationName ?? '';
    if (confirmationName === '') throw new Error(companyProfileConfirmationRequired);
    return apiClient.post('company-profiles/delete', { uid: companyUid, companyProfileId: recordId, confirmationName });
  }
  await deleteDoc(resourceDocument(companyUid, definition, recordId));
  return undefined;
}

/** Linked users keep a stored `id` member when they have one. */
export async function loadLinkedUsers(companyUid: string): Promise<TenantRecord[]> {
  const snapshot = await getDocs(collection(firestore(), tenantCollectionPath(companyUid, 'linked-users')));
  return snapshot.docs.map((document) => {
    const data = document.data();
    const stored = data['id'];
    return { ...data, id: stored === undefined || stored === null ? document.id : String(stored) };
  });
}

function communityGroup(companyUid: string, communityId: string) {
  return collection(firestore(), tenantCollectionPath(companyUid, 'communities', communityId, 'group'));
}

function memberFromDocument(document: QueryDocumentSnapshot): CommunityMember {
  return { ...document.data(), __groupDocumentId: document.id };
}

export async function loadCommunityMembers(companyUid: string, communityId: string): Promise<CommunityMember[]> {
  if (!communityId) return [];
  const snapshot = await getDocs(communityGroup(companyUid, communityId));
  return snapshot.docs.map(memberFromDocument);
}

/** Brings the group documents to the desired members in one batch, so no one sees half a change. */
export async function syncCommunityMembers(
  companyUid: string,
  communityId: string,
  desiredMembers: readonly CommunityMember[],
): Promise<void> {
  const current = await loadCommunityMembers(companyUid, communityId);
  const { removals, additions } = communityMemberChanges(current, desiredMembers);
  if (removals.length === 0 && additions.length === 0) return;
  const group = communityGroup(companyUid, communityId);
  const batch = writeBatch(firestore());
  for (const member of removals) batch.delete(doc(group, String(member.__groupDocumentId ?? '')));
  for (const member of additions) batch.set(doc(group), member);
  await batch.commit();
}

/** Deletes the members in batches that fit one commit, then the community itself. */
export async function deleteCommunity(companyUid: string, communityId: string): Promise<void> {
  const db = firestore();
  const members = await getDocs(communityGroup(companyUid, communityId));
  for (const slice of chunked(members.docs, communityDeletionBatchSize)) {
    const batch = writeBatch(db);
    for (const member of slice) batch.delete(member.ref);
    await batch.commit();
  }
  const last = writeBatch(db);
  last.delete(doc(db, tenantCollectionPath(companyUid, 'communities', communityId)));
  await last.commit();
}

/** Uploads a file of a company resource into the signed-in account's folder; returns its download URL. */
export async function uploadCompanyResourceFile(target: ResourceFileTarget, file: UploadableFile): Promise<string> {
  const user = sessionState.user;
  if (!user) throw new Error(companySessionRequired);
  return uploadResourceFile(firebaseStorage(), storageOwner(user), target, file);
}
