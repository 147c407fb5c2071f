// Reads and writes the Docs library: entries are documents under the tenant's docs-library
// collection, file bytes are Storage objects at the same path as their document.
import { doc, serverTimestamp, setDoc, updateDoc, deleteDoc, writeBatch, type DocumentReference } from 'firebase/firestore';
import { deleteObject, getDownloadURL, ref as storageRef, uploadBytesResumable } from 'firebase/storage';
import { firestore } from '../core/firebase';
import { firebaseStorage } from '../core/firebaseStorage';
import { tenantCollection, tenantCollectionPath, watchRecordList, type TenantRecord } from '../core/tenant/tenantData';
import { docsStoragePath, type DocsEntry } from './docsLibraryEntries';

const collectionName = 'docs-library';

function entryDocument(tenantUid: string, id: string): DocumentReference {
  return doc(firestore(), tenantCollectionPath(tenantUid, collectionName, id));
}

export function watchDocsLibrary(onEntries: (entries: TenantRecord[]) => void, onError: (failure: Error) => void): () => void {
  return watchRecordList(tenantCollection(collectionName), onEntries, onError);
}

export async function createFolder(tenantUid: string, name: string, parentId: string | null, order: number): Promise<void> {
  const reference = doc(tenantCollection(collectionName));
  await setDoc(entryDocument(tenantUid, reference.id), {
    kind: 'folder',
    name,
    parentId,
    order,
    createdAt: serverTimestamp(),
    updatedAt: serverTimestamp(),
  });
}

export interface UploadRequest {
  file: File;
  parentId: string | null;
  order: number;
  onProgress: (transferred: number, total: number) => void;
}

/** Uploads one file and writes its entry; when either step fails the object is removed again. */
export async function uploadFile(tenantUid: string, request: UploadRequest): Promise<void> {
  const id = doc(tenantCollection(collectionName)).id;
  const storagePath = docsStoragePath(tenantUid, id);
  const object = storageRef(firebaseStorage(), storagePath);
  try {
    const task = uploadBytesResumable(object, request.file, { contentType: request.file.type });
    task.on('state_changed', (snapshot) => request.onProgress(snapshot.bytesTransferred, snapshot.totalBytes));
    await task;
    await setDoc(entryDocument(tenantUid, id), {
      kind: 'file',
      name: request.file.name,
      parentId: request.parentId,
      order: request.order,
      mimeType: request.file.type,
      size: request.file.size,
      storagePath,
      createdAt: serverTimestamp(),
      updatedAt: serverTimestamp(),
    });
  } catch (failure) {
    await deleteObject(object).catch(() => undefined);
    throw failure;
  }
}

export function downloadAddress(storagePath: string): Promise<string> {
  return getDownloadURL(storageRef(firebaseStorage(), storagePath));
}

/** Writes every position of a folder in one batch, so the order is never half written. */
export async function writeFolderOrder(tenantUid: string, orderedIds: readonly string[]): Promise<void> {
  const batch = writeBatch(firestore());
  orderedIds.forEach((id, position) => batch.update(entryDocument(tenantUid, id), { order: position, updatedAt: serverTimestamp() }));
  await batch.commit();
}

export async function renameEntry(tenantUid: string, id: string, name: string): Promise<void> {
  await updateDoc(entryDocument(tenantUid, id), { name, updatedAt: serverTimestamp() });
}

function isMissingObject(failure: unknown): boolean {
  return (failure as { code?: unknown } | null)?.code === 'storage/object-not-found';
}

/**
 * The Storage object goes first: a document without its object stays visible and can be deleted
 * again. An object that is already gone does not keep its entry alive.
 */
export async function deleteEntry(tenantUid: string, entry: DocsEntry): Promise<void> {
  if (typeof entry.storagePath === 'string' && entry.storagePath) {
    try {
      await deleteObject(storageRef(firebaseStorage(), entry.storagePath));
    } catch (failure) {
      if (!isMissingObject(failure)) throw failure;
    }
  }
  await deleteDoc(entryDocument(tenantUid, entry.id));
}
