// The Firebase app and its authentication, set up on first use. Only the session's port loads
// this module, after the boot screen is painted; Firestore and Storage live in their own modules
// (firebase.ts, firebaseStorage.ts) so they load with the first view that reads data.
import { getApp, getApps, initializeApp, type FirebaseApp } from 'firebase/app';
import { browserLocalPersistence, connectAuthEmulator, initializeAuth, type Auth } from 'firebase/auth';
import { firebaseAppOptions, localEmulatorTarget } from './cloudSettings';

let auth: Auth | null = null;

export function firebaseApp(): FirebaseApp {
  return getApps().length > 0 ? getApp() : initializeApp(firebaseAppOptions());
}

export function firebaseAuth(): Auth {
  if (auth) return auth;
  // No popup or redirect resolver: the workspace signs in with e-mail and password only.
  auth = initializeAuth(firebaseApp(), { persistence: browserLocalPersistence });
  const emulator = localEmulatorTarget();
  if (emulator) connectAuthEmulator(auth, emulator.origin, { disableWarnings: true });
  return auth;
}
