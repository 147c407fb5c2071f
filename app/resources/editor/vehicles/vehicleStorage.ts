// The vehicle files' storage: uploads into the signed-in account's folder and the clean-up
// operations over download addresses, backed by Cloud Storage for Firebase.
import { deleteObject, ref, type StorageReference } from 'firebase/storage';
import { firebaseStorage } from '../../../core/firebaseStorage';
import { sessionState } from '../../../core/session/sessionStore';
import { listVehicleFiles, storageOwner, uploadResourceFile, type ResourceFileTarget } from '../../repository/resourceFiles';
import type { FileStore } from './vehicleFileCleanup';

/** The signed-in account's storage folder, or null without a signed-in user. */
export function signedInOwner(): string | null {
  const user = sessionState.user;
  return user ? storageOwner(user) : null;
}

export function uploadVehicleFile(owner: string, target: ResourceFileTarget, file: File, contentType?: string): Promise<string> {
  return uploadResourceFile(firebaseStorage(), owner, target, { name: file.name, type: contentType ?? file.type, data: file });
}

export function vehicleFileStore(): FileStore<StorageReference> {
  const storage = firebaseStorage();
  return {
    // The SDK reads its own download addresses back into paths and refuses any other address.
    reference: (address) => ref(storage, address),
    fullPath: (reference) => reference.fullPath,
    remove: (reference) => deleteObject(reference),
    listVehicleFolder(vehicleId) {
      const owner = signedInOwner();
      if (!owner) return Promise.reject(new Error('Authentication is required to remove vehicle files.'));
      return listVehicleFiles(storage, owner, vehicleId);
    },
  };
}
