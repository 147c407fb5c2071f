// Where the files of company resources live in Cloud Storage for Firebase, and how one is
// uploaded: a single-request upload, then its download URL, which is what records store.
// Every folder sits under users/{owner}/, the owner being the signed-in account's e-mail
// address (its uid when it has none); the storage rules admit an account to that folder only.
import { getDownloadURL, listAll, ref, uploadBytes, type FirebaseStorage, type StorageReference } from 'firebase/storage';
import { sanitiseStorageName } from '../list/resourceOrdering';

/** What a file is for; the layout of its path follows from it. */
export type ResourceFileTarget =
  | { kind: 'vehicleTypeGallery'; index: number }
  | { kind: 'vehicleGallery'; vehicleId: string; index: number }
  | { kind: 'vehicleDocument'; vehicleId: string; documentKey: string }
  | { kind: 'vehicleLicense'; vehicleId: string; licenseIndex: number; licenseName: string }
  | { kind: 'companyLogo' }
  | { kind: 'passengerAppLogo' };

/** A file to upload: a browser File, or bytes with the name and type it should carry. */
export interface UploadableFile {
  name: string;
  type: string;
  data?: Blob | Uint8Array;
}

export const invalidStorageFolder = (what: string) => `The ${what} cannot name a storage folder.`;

/** One path segment taken from a record id or key: never empty, never a separator or dot segment. */
function folderSegment(value: string, what: string): string {
  const text = value.trim();
  if (text === '' || text === '.' || text === '..' || text.includes('/')) throw new Error(invalidStorageFolder(what));
  return text;
}

/** The account's storage folder name: its e-mail address, else its uid. */
export function storageOwner(account: { uid: string; email?: string | null }): string {
  const email = (account.email ?? '').trim();
  // An address the storage rules could not match as one folder falls back to the uid.
  if (email !== '' && email !== '.' && email !== '..' && !email.includes('/')) return email;
  return folderSegment(account.uid, 'account id');
}

function wholeNumber(value: number): number {
  return Number.isSafeInteger(value) && value >= 0 ? value : 0;
}

/**
 * The storage path of one file. `nowMilliseconds` is taken when the path is built. Logos keep
 * their file names except that, like every other name, separators and other unsafe runs become
 * "-": a name must never choose another folder.
 */
export function resourceFilePath(owner: string, target: ResourceFileTarget, fileName: string, nowMilliseconds: number): string {
  const root = `users/${folderSegment(owner, 'account')}`;
  const ms = Math.floor(nowMilliseconds);
  const name = sanitiseStorageName(fileName);
  switch (target.kind) {
    case 'vehicleTypeGallery':
      return `${root}/vehicles/${ms}-${wholeNumber(target.index)}-${name}`;
    case 'vehicleGallery':
      return `${root}/fleet/${folderSegment(target.vehicleId, 'vehicle id')}/pictures/${ms}-${wholeNumber(target.index)}-${name}`;
    case 'vehicleDocument':
      return `${root}/fleet/${folderSegment(target.vehicleId, 'vehicle id')}/documents/${folderSegment(target.documentKey, 'document key')}/${ms}-${name}`;
    case 'vehicleLicense': {
      const license = sanitiseStorageName(target.licenseName.trim()) || 'license';
      return `${root}/fleet/${folderSegment(target.vehicleId, 'vehicle id')}/other-licenses/${ms}-${wholeNumber(target.licenseIndex)}-${license}-${name}`;
    }
    case 'companyLogo':
      return `${root}/logos/${ms}-${name}`;
    case 'passengerAppLogo':
      return `${root}/passenger-app-logos/${ms}-${name}`;
  }
}

/** Vehicle files carry their content type; logos are uploaded without metadata. */
export function resourceFileMetadata(target: ResourceFileTarget, file: UploadableFile): { contentType: string } | undefined {
  if (target.kind === 'companyLogo' || target.kind === 'passengerAppLogo') return undefined;
  return file.type ? { contentType: file.type } : undefined;
}

/** Uploads one file in a single request and returns its download URL. */
export async function uploadResourceFile(
  storage: FirebaseStorage,
  owner: string,
  target: ResourceFileTarget,
  file: UploadableFile,
  nowMilliseconds: number = Date.now(),
): Promise<string> {
  const reference = ref(storage, resourceFilePath(owner, target, file.name, nowMilliseconds));
  const data = file.data ?? (file as unknown as Blob);
  const uploaded = await uploadBytes(reference, data, resourceFileMetadata(target, file));
  return getDownloadURL(uploaded.ref);
}

async function listRecursively(folder: StorageReference): Promise<StorageReference[]> {
  const listed = await listAll(folder);
  const nested = await Promise.all(listed.prefixes.map((prefix) => listRecursively(prefix)));
  return [...listed.items, ...nested.flat()];
}

/** Every stored file of one vehicle (pictures, documents, licenses), for its deletion. */
export async function listVehicleFiles(storage: FirebaseStorage, owner: string, vehicleId: string): Promise<StorageReference[]> {
  const folder = `users/${folderSegment(owner, 'account')}/fleet/${folderSegment(vehicleId, 'vehicle id')}`;
  return listRecursively(ref(storage, folder));
}
