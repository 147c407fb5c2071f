// The single module through which views read, watch and change reservations. Reads come from
// Firestore under the tenant; every change goes through the company API, after which the
// cached list pages are patched and re-read.
import {
  collection,
  doc,
  getDoc,
  getDocs,
  limit,
  onSnapshot,
  orderBy,
  query,
  where,
  type DocumentData,
  type Query,
  type QuerySnapshot,
} from 'firebase/firestore';
import { apiClient } from '../core/api/apiClient';
import { firestore } from '../core/firebase';
import { sessionState } from '../core/session/sessionStore';
import { requireTenantUid, tenantCollectionPath } from '../core/tenant/tenantData';
import { createLiveChangeHandler, liveChangeFeedStart } from './liveChanges';
import { toPlainDocument, toPlainRecord } from './plainRecord';
import { refundRequestBody, type RefundInput } from './refundRequest';
import {
  createReservationListCache,
  type ListSubscriber,
  type OfferRow,
  type ReservationListCache,
  type ReservationListQuery,
  type ReservationListResult,
  type ReservationRow,
} from './reservationListCache';
import type { JobLogRecord, LiveChangeNotice, ReservationRecord } from './reservationRecord';
import {
  answeredReservation,
  answerList,
  answerMember,
  cancellationPath,
  createdReservationIdentity,
  duplicateRecord,
  emailNotificationBody,
  listAnswerPaths,
  readListAnswer,
  type EmailNotificationAction,
} from './reservationRequests';

export type { ReservationListQuery, ReservationListResult, ReservationRow, OfferRow };
type Members = Record<string, unknown>;
type JobLogRow = JobLogRecord & { id: string };
type StopFunction = () => void;

export const reservationUnavailable = 'This reservation no longer exists or is unavailable to this company.';
export const watchedReservationGone = 'This reservation no longer exists.';
export const reservationIdRequired = 'A reservation ID is required.';

const tenantPath = (uid: string, ...segments: string[]) => tenantCollectionPath(uid, ...segments);
const reservationsPath = (uid: string) => tenantPath(uid, 'reservations');

function rowsOf<T extends { id: string }>(snapshot: QuerySnapshot<DocumentData>): T[] {
  return snapshot.docs.map((document) => toPlainDocument<T>(document.id, document.data()));
}

/** An ordered read that falls back to the unordered collection when the ordered query fails. */
async function readOrderedFallback<T extends { id: string }>(ordered: Query | null, unordered: Query): Promise<T[]> {
  if (ordered) {
    try {
      return rowsOf<T>(await getDocs(ordered));
    } catch (failure) {
      console.error('[reservations] ordered read failed; reading unordered', failure);
    }
  }
  return rowsOf<T>(await getDocs(unordered));
}

function sessionCreator() {
  const user = sessionState.user;
  return { email: user?.email ?? '', role: user?.activeRole ?? '', displayName: user?.displayName ?? '' };
}

// ---- Tenant binding: the caches and the live-change listener belong to one tenant. ----

let cache: ReservationListCache | null = null;
let stopLiveChanges: StopFunction | null = null;

function createCache(uid: string): ReservationListCache {
  const reservations = reservationsPath(uid);
  return createReservationListCache(uid, {
    fetchList: async (listQuery) => readListAnswer(await apiClient.get('reservations/filter', listQuery)),
    readDocument: async (id) => {
      const snapshot = await getDoc(doc(firestore(), reservations, id));
      return snapshot.exists() ? toPlainDocument<ReservationRow>(snapshot.id, snapshot.data()) : null;
    },
    watchDocument: (id, onRecord, onError) =>
      onSnapshot(
        doc(firestore(), reservations, id),
        (snapshot) => onRecord(snapshot.exists() ? toPlainDocument<ReservationRow>(snapshot.id, snapshot.data()) : null),
        onError,
      ),
    readOffers: async (id) => rowsOf<OfferRow>(await getDocs(collection(firestore(), reservations, id, 'offers'))),
    watchOffers: (id, onOffers, onError) =>
      onSnapshot(collection(firestore(), reservations, id, 'offers'), (snapshot) => onOffers(rowsOf<OfferRow>(snapshot)), onError),
    now: () => Date.now(),
    logger: console,
  });
}

function startLiveChanges(bound: ReservationListCache): StopFunction {
  const handle = createLiveChangeHandler({
    refreshReservation: (id, offersChanged) => bound.refreshDocument(id, offersChanged),
    reloadAllLists: () => {
      bound.markStale();
      return bound.reloadSubscribed();
    },
    idOfReadableId: (readableId) => bound.idOfReadableId(readableId),
    logger: console,
  });
  const recentNotices = query(
    collection(firestore(), tenantPath(bound.tenantUid, 'live-api-changes')),
    where('createdAt', '>=', liveChangeFeedStart(Date.now())),
  );
  return onSnapshot(
    recentNotices,
    (snapshot) => {
      const added = snapshot
        .docChanges()
        .filter((change) => change.type === 'added')
        .map((change) => toPlainRecord<LiveChangeNotice>(change.doc.data()));
      void handle(added);
    },
    (failure) => console.error('Reservation live-change listener failed', failure),
  );
}

/** The cache of the signed-in tenant; a change of account discards the previous one. */
function boundCache(): ReservationListCache {
  const uid = requireTenantUid();
  if (cache?.tenantUid !== uid) {
    resetReservationRepository();
    cache = createCache(uid);
  }
  if (!stopLiveChanges) stopLiveChanges = startLiveChanges(cache);
  return cache;
}

/** Stops every listener and forgets every cached page (sign-out or a change of account). */
export function resetReservationRepository(): void {
  stopLiveChanges?.();
  stopLiveChanges = null;
  cache?.dispose();
  cache = null;
}

// ---- Reading ----

function dayRangeQuery(uid: string, from: number, to: number): Query {
  return query(
    collection(firestore(), reservationsPath(uid)),
    where('day', '>=', Math.floor(from)),
    where('day', '<=', Math.floor(to)),
    orderBy('day', 'asc'),
  );
}

export async function listReservationsByDay(from: number, to: number): Promise<ReservationRow[]> {
  const uid = requireTenantUid();
  return rowsOf<ReservationRow>(await getDocs(dayRangeQuery(uid, from, to)));
}

export function watchReservationsByDay(
  from: number,
  to: number,
  onChange: (records: ReservationRow[]) => void,
  onError: (failure: Error) => void,
): StopFunction {
  const uid = requireTenantUid();
  return onSnapshot(dayRangeQuery(uid, from, to), (snapshot) => onChange(rowsOf<ReservationRow>(snapshot)), onError);
}

export async function getReservation(idOrNumber: string): Promise<ReservationRow> {
  const uid = requireTenantUid();
  const text = String(idOrNumber ?? '').trim();
  if (!text) throw new Error(reservationUnavailable);
  const reservations = collection(firestore(), reservationsPath(uid));
  // A text with a slash (or a dot segment) cannot be a document id; it can still be a number.
  if (!text.includes('/') && text !== '.' && text !== '..') {
    const snapshot = await getDoc(doc(reservations, text));
    if (snapshot.exists()) return toPlainDocument<ReservationRow>(snapshot.id, snapshot.data());
  }
  const candidates: unknown[] = [text];
  if (/^\d+$/.test(text) && Number.isSafeInteger(Number(text))) candidates.push(Number(text));
  for (const readableId of candidates) {
    const found = await getDocs(query(reservations, where('readableId', '==', readableId), limit(1)));
    const first = found.docs[0];
    if (first) return toPlainDocument<ReservationRow>(first.id, first.data());
  }
  throw new Error(reservationUnavailable);
}

/** The row a cached list page holds for this id or number, for a first paint before the document arrives. */
export function peekReservation(idOrNumber: string): ReservationRow | undefined {
  const text = String(idOrNumber ?? '').trim();
  return text ? boundCache().cachedRow(text) : undefined;
}

export function watchReservation(
  id: string,
  onChange: (record: ReservationRow) => void,
  onError: (failure: Error) => void,
): StopFunction {
  const uid = requireTenantUid();
  return onSnapshot(
    doc(firestore(), reservationsPath(uid), id),
    (snapshot) => {
      if (snapshot.exists()) onChange(toPlainDocument<ReservationRow>(snapshot.id, snapshot.data()));
      else onError(new Error(watchedReservationGone));
    },
    onError,
  );
}

export function listJobLogs(reservationId: string): Promise<JobLogRow[]> {
  const logs = collection(firestore(), reservationsPath(requireTenantUid()), reservationId, 'job-logs');
  return readOrderedFallback<JobLogRow>(query(logs, orderBy('createdAt', 'desc')), logs);
}

export function watchJobLogs(
  reservationId: string,
  onChange: (logs: JobLogRow[]) => void,
  onError: (failure: Error) => void,
): StopFunction {
  const logs = collection(firestore(), reservationsPath(requireTenantUid()), reservationId, 'job-logs');
  return onSnapshot(logs, (snapshot) => onChange(rowsOf<JobLogRow>(snapshot)), onError);
}

export function loadOffers(reservationId: string): Promise<OfferRow[]> {
  return boundCache().loadOffers(reservationId);
}

export function reloadOffers(reservationId: string): Promise<OfferRow[]> {
  return boundCache().reloadOffers(reservationId);
}

export async function listReservationMails(reservationId: string): Promise<Members[]> {
  requireTenantUid();
  const answer = await apiClient.get(`reservations/${encodeURIComponent(reservationId)}/mails`);
  return answerList(answer, listAnswerPaths.mails);
}

export async function listEmailActions(reservationId: string): Promise<Members[]> {
  const uid = requireTenantUid();
  const answer = await apiClient.get(`reservations/${encodeURIComponent(reservationId)}/email-notifications`, {
    userReservationTenantUid: uid,
  });
  return answerList(answer, listAnswerPaths.emailActions);
}

export async function listActiveMerchantAccounts(): Promise<Members[]> {
  const uid = requireTenantUid();
  return answerList(await apiClient.get(`active-merchant-accounts/${encodeURIComponent(uid)}`), listAnswerPaths.merchantAccounts);
}

export async function listClientPaymentMethods(clientUid: string): Promise<Members[]> {
  const uid = requireTenantUid();
  const answer = await apiClient.post('users/admin/client/payment-methods', { adminUid: uid, clientUid });
  return answerList(answer, listAnswerPaths.paymentMethods);
}

export async function listClientPassengers(clientId: string): Promise<(Members & { id: string })[]> {
  const uid = requireTenantUid();
  return rowsOf(await getDocs(collection(firestore(), tenantPath(uid, 'clients', clientId, 'passengers'))));
}

export function listTenantCollection(name: string, orderField?: string): Promise<(Members & { id: string })[]> {
  const source = collection(firestore(), tenantPath(requireTenantUid(), name));
  return readOrderedFallback(orderField ? query(source, orderBy(orderField)) : null, source);
}

export function listGlobalCollection(name: string, orderField?: string): Promise<(Members & { id: string })[]> {
  requireTenantUid();
  const source = collection(firestore(), name);
  return readOrderedFallback(orderField ? query(source, orderBy(orderField)) : null, source);
}

// ---- The reservation list ----

export function loadReservationList(listQuery: ReservationListQuery, force = false): Promise<ReservationListResult> {
  try {
    return boundCache().load(listQuery, force);
  } catch (failure) {
    return Promise.reject(failure instanceof Error ? failure : new Error(String(failure)));
  }
}

export function peekReservationList(listQuery: ReservationListQuery): ReservationListResult | undefined {
  return boundCache().peek(listQuery);
}

export function subscribeReservationList(listQuery: ReservationListQuery, callback: ListSubscriber): StopFunction {
  return boundCache().subscribe(listQuery, callback);
}

// ---- Changing ----

async function afterChange(bound: ReservationListCache): Promise<void> {
  bound.markStale();
  await bound.reloadSubscribed();
}

export interface CreateReservationBody {
  reservation: ReservationRecord;
  paymentData: Members;
  collect: boolean;
  sendQuote?: boolean;
  transaction: Members;
  duplication?: true;
  roundTrip?: true | null;
}

export async function createReservation(body: CreateReservationBody): Promise<{ id: string; readableId: unknown }> {
  const bound = boundCache();
  const answer = await apiClient.post('reservation/create', { ...body, user: bound.tenantUid, creator: sessionCreator() });
  // An answer without the id still means the reservation may exist: the lists are stale either way.
  try {
    return createdReservationIdentity(answer);
  } finally {
    await afterChange(bound);
  }
}

export async function updateReservation(
  id: string,
  record: ReservationRecord,
  sendNotifications: boolean,
  options: { sendQuote?: boolean } = {},
): Promise<unknown> {
  const bound = boundCache();
  const plain = toPlainRecord<ReservationRecord>(record);
  const body: Members = { userReservationTenantUid: bound.tenantUid, reservation: plain, sendNotifications: Boolean(sendNotifications) };
  if (options.sendQuote) body['sendQuote'] = true;
  const answer = await apiClient.patch(`reservation/update/${encodeURIComponent(id)}`, body);
  const saved = answerMember(answer, 'reservation');
  const merged = { ...plain, ...(saved && typeof saved === 'object' ? toPlainRecord<Members>(saved) : {}) } as ReservationRecord;
  bound.merge({ ...merged, id: merged.id || id }, 'mutation');
  await afterChange(bound);
  return answer;
}

export async function previewReservationUpdate(id: string, record: ReservationRecord): Promise<Members[]> {
  const uid = requireTenantUid();
  const answer = await apiClient.post('reservation/update/preview', {
    userReservationTenantUid: uid,
    reservationId: id,
    reservation: toPlainRecord(record),
  });
  return answerList(answer, listAnswerPaths.previewMails);
}

export async function cancelReservation(record: ReservationRecord): Promise<unknown> {
  const bound = boundCache();
  const path = cancellationPath(record, bound.tenantUid);
  const answer = await apiClient.patch(path);
  const status = answerMember(answer, 'reservationStatus') ?? record.reservationStatus;
  bound.merge({ id: record.id, readableId: record.readableId, reservationStatus: status } as ReservationRecord, 'mutation');
  return answer;
}

export async function deleteReservation(id: string): Promise<void> {
  const trimmed = String(id ?? '').trim();
  if (!trimmed) throw new Error(reservationIdRequired);
  const bound = boundCache();
  await apiClient.delete(`reservations/${encodeURIComponent(trimmed)}`, { userReservationTenantUid: bound.tenantUid });
  bound.remove(trimmed);
  await afterChange(bound);
}

/** pickupDay is the new pickup instant in Unix seconds. */
export function duplicateReservation(record: ReservationRecord, pickupDay: number, roundTrip: boolean) {
  return createReservation({
    duplication: true,
    roundTrip: roundTrip ? true : null,
    reservation: duplicateRecord(record, pickupDay, roundTrip),
    paymentData: {},
    collect: false,
    transaction: {},
  });
}

export async function patchReservationAction(path: string, body: unknown): Promise<unknown> {
  const bound = boundCache();
  const answer = await apiClient.patch(path, body);
  const reservation = answeredReservation(answer);
  if (reservation) bound.merge(reservation, 'mutation');
  return answer;
}

export function previewEmailNotification(
  id: string,
  action: EmailNotificationAction | string,
  note: string,
  additionalEmail: string,
  recipientKeys: readonly string[],
): Promise<unknown> {
  const body = emailNotificationBody(requireTenantUid(), action, note, additionalEmail, recipientKeys);
  return apiClient.post(`reservations/${encodeURIComponent(id)}/email-notifications/preview`, body);
}

export function sendEmailNotification(
  id: string,
  action: EmailNotificationAction | string,
  note: string,
  additionalEmail: string,
  recipientKeys: readonly string[],
  templateRecipientKey?: string,
): Promise<unknown> {
  const body = emailNotificationBody(requireTenantUid(), action, note, additionalEmail, recipientKeys, templateRecipientKey ?? '');
  return apiClient.post(`reservations/${encodeURIComponent(id)}/email-notifications/send`, body);
}

export function submitPayment(body: unknown): Promise<unknown> {
  requireTenantUid();
  return apiClient.post('submit-payment', body);
}

export function refundPayment(body: unknown): Promise<unknown> {
  requireTenantUid();
  return apiClient.post('refund-payment', body);
}

export function deletePayment(body: unknown): Promise<unknown> {
  requireTenantUid();
  return apiClient.post('delete-payment', body);
}

/** Views call this for optimistic updates before the server answers. */
export function applyReservationMutation(partial: ReservationRecord): void {
  boundCache().merge(toPlainRecord<ReservationRecord>(partial), 'mutation');
}

export async function refreshReservation(id: string, serverRecord?: ReservationRecord): Promise<void> {
  const bound = boundCache();
  if (serverRecord) bound.merge(toPlainRecord<ReservationRecord>(serverRecord), 'mutation');
  await Promise.all([bound.refreshDocument(id, true), bound.reloadOffers(id), bound.reloadSubscribed()]);
}

export function buildRefundRequest(input: RefundInput): Members {
  const uid = requireTenantUid();
  return refundRequestBody(input, { uid, ...sessionCreator() });
}
