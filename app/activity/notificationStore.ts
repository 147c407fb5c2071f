// The one live copy of the company's notifications, newest first. The bell starts it while the
// shell is shown and stops it when the shell goes; the notifications view only reads it. Writes
// are never applied here: the listener delivers the new state.
import { collection, doc, orderBy, query, updateDoc, writeBatch } from 'firebase/firestore';
import { reactive, readonly } from 'vue';
import { firestore } from '../core/firebase';
import { tenantCollectionPath, watchRecordList } from '../core/tenant/tenantData';
import {
  prepareNotificationPatch,
  splitIntoBatches,
  type NotificationPatch,
  type NotificationRecord,
} from './notificationRecords';

export interface NotificationState {
  uid: string;
  items: NotificationRecord[];
  loading: boolean;
  error: string;
}

const state = reactive<NotificationState>({ uid: '', items: [], loading: false, error: '' });
export const notificationState = readonly(state);

const loadFailure = 'Notifications could not be loaded.';
let stopListening: (() => void) | null = null;

export function stopNotifications(): void {
  stopListening?.();
  stopListening = null;
  state.uid = '';
  state.items = [];
  state.loading = false;
  state.error = '';
}

export function startNotifications(uid: string): void {
  if (!uid) {
    stopNotifications();
    return;
  }
  if (uid === state.uid && stopListening) return;
  stopNotifications();
  state.uid = uid;
  state.loading = true;
  const notices = query(collection(firestore(), tenantCollectionPath(uid, 'notifications')), orderBy('created_at', 'desc'));
  stopListening = watchRecordList(
    notices,
    (records) => {
      state.items = records;
      state.loading = false;
    },
    (failure) => {
      state.loading = false;
      state.error = failure.message || loadFailure;
    },
  );
}

/** Run when the signed-in account changes. */
export const resetNotifications = stopNotifications;

function noticeDocument(uid: string, id: string) {
  return doc(firestore(), tenantCollectionPath(uid, 'notifications', id));
}

export async function updateNotification(uid: string, notice: { id: string }, patch: NotificationPatch): Promise<void> {
  if (!uid || !notice.id) return;
  await updateDoc(noticeDocument(uid, notice.id), { ...prepareNotificationPatch(patch, Date.now()) });
}

/** Batches are committed one after another, so a failure leaves the later ones unwritten. */
export async function updateNotifications(uid: string, notices: readonly { id: string }[], patch: NotificationPatch): Promise<void> {
  if (!uid) return;
  const prepared = prepareNotificationPatch(patch, Date.now());
  for (const batchNotices of splitIntoBatches(notices.filter((notice) => notice.id))) {
    const batch = writeBatch(firestore());
    for (const notice of batchNotices) batch.update(noticeDocument(uid, notice.id), { ...prepared });
    await batch.commit();
  }
}
