// The one place that initialises the Firebase SDK and chooses the cloud profile. In the local
// profile every service is pointed at the local cloud, which speaks the emulator protocols.
import { initializeApp, type FirebaseApp } from 'firebase/app';
import { browserLocalPersistence, connectAuthEmulator, initializeAuth, type Auth } from 'firebase/auth';
import {
  connectFirestoreEmulator,
  initializeFirestore,
  persistentLocalCache,
  persistentSingleTabManager,
  type Firestore,
} from 'firebase/firestore';
import { connectStorageEmulator, getStorage, type FirebaseStorage } from 'firebase/storage';
import { hostBridge } from './host';
import { isLocalProfile, resolveCompanyApiBaseUrl, resolveLocalCloudUrl, type CloudEnvironment } from './cloudProfile';

interface FirebaseServices {
  app: FirebaseApp;
  auth: Auth;
  firestore: Firestore;
  storage: FirebaseStorage;
}

let services: FirebaseServices | null = null;

function cloudEnvironment(): CloudEnvironment {
  return {
    profile: import.meta.env.VITE_PROFILE ?? 'local',
    localCloudUrl: import.meta.env.VITE_LOCAL_CLOUD_URL ?? 'http://127.0.0.1:5001',
    projectId: import.meta.env.VITE_FIREBASE_PROJECT_ID ?? '',
    companyApiBaseUrl: import.meta.env.VITE_COMPANY_API_BASE_URL ?? '',
  };
}

function localCloudUrl(): string {
  return resolveLocalCloudUrl(window.location, hostBridge()?.localCloud, cloudEnvironment().localCloudUrl);
}

export function companyApiBaseUrl(): string {
  const env = cloudEnvironment();
  return resolveCompanyApiBaseUrl(env, isLocalProfile(env) ? localCloudUrl() : '');
}

export function initFirebase(): FirebaseServices {
  if (services) return services;
  const env = cloudEnvironment();
  const app = initializeApp({
    apiKey: import.meta.env.VITE_FIREBASE_API_KEY,
    authDomain: import.meta.env.VITE_FIREBASE_AUTH_DOMAIN,
    databaseURL: import.meta.env.VITE_FIREBASE_DATABASE_URL,
    projectId: env.projectId,
    storageBucket: import.meta.env.VITE_FIREBASE_STORAGE_BUCKET,
    appId: import.meta.env.VITE_FIREBASE_APP_ID,
  });
  // No popup or redirect resolver: the workspace signs in with e-mail and password only.
  const auth = initializeAuth(app, { persistence: browserLocalPersistence });
  const firestore = initializeFirestore(app, {
    localCache: persistentLocalCache({ tabManager: persistentSingleTabManager({ forceOwnership: false }) }),
  });
  const storage = getStorage(app);
  if (isLocalProfile(env)) {
    const cloud = new URL(localCloudUrl());
    const port = Number(cloud.port || (cloud.protocol === 'https:' ? 443 : 80));
    connectAuthEmulator(auth, cloud.origin, { disableWarnings: true });
    connectFirestoreEmulator(firestore, cloud.hostname, port);
    connectStorageEmulator(storage, cloud.hostname, port);
  }
  services = { app, auth, firestore, storage };
  return services;
}

function requireServices(): FirebaseServices {
  if (!services) throw new Error('Firebase has not been initialised.');
  return services;
}

export const firebaseAuth = (): Auth => requireServices().auth;
export const firestore = (): Firestore => requireServices().firestore;
export const firebaseStorage = (): FirebaseStorage => requireServices().storage;
