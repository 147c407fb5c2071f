// Cloud Storage, set up on first use; only the views that upload or download files load it.
import { connectStorageEmulator, getStorage, type FirebaseStorage } from 'firebase/storage';
import { localEmulatorTarget } from './cloudSettings';
import { firebaseApp } from './firebaseApp';

let instance: FirebaseStorage | null = null;

export function firebaseStorage(): FirebaseStorage {
  if (instance) return instance;
  instance = getStorage(firebaseApp());
  const emulator = localEmulatorTarget();
  if (emulator) connectStorageEmulator(instance, emulator.hostname, emulator.port);
  return instance;
}
