// Firestore, set up on first use with its persistent local cache. Only modules of views that
// read data import this one, so the SDK's largest part stays out of the entry chunk and loads
// after the sign-in view is ready. In the local profile it is pointed at the local cloud.
import { connectFirestoreEmulator, initializeFirestore, persistentLocalCache, persistentSingleTabManager, type Firestore } from 'firebase/firestore';
import { localEmulatorTarget } from './cloudSettings';
import { firebaseApp } from './firebaseApp';

let instance: Firestore | null = null;

export function firestore(): Firestore {
  if (instance) return instance;
  instance = initializeFirestore(firebaseApp(), {
    localCache: persistentLocalCache({ tabManager: persistentSingleTabManager({ forceOwnership: false }) }),
  });
  const emulator = localEmulatorTarget();
  if (emulator) connectFirestoreEmulator(instance, emulator.hostname, emulator.port);
  return instance;
}
