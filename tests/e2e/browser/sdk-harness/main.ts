// A page that connects the unchanged Firebase SDK to the local cloud that serves it (its own
// origin) and hands the SDK to tests on window.harness.
import { initializeApp } from 'firebase/app';
import * as authSdk from 'firebase/auth';
import * as firestoreSdk from 'firebase/firestore';
import * as storageSdk from 'firebase/storage';
import * as resourceFiles from '../../../../app/resources/repository/resourceFiles';
import type { Harness } from './harness-types';

const projectId = new URLSearchParams(location.search).get('project') ?? 'tovra-local';
const origin = location.origin;
const app = initializeApp({
  apiKey: 'local-cloud-web-api-key-0000000000000000',
  authDomain: `${projectId}.firebaseapp.com`,
  projectId,
  storageBucket: `${projectId}.appspot.com`,
  appId: '1:000000000000:web:0000000000000000',
});

// initializeAuth without a popup/redirect resolver: it makes no outside request.
const auth = authSdk.initializeAuth(app, { persistence: authSdk.indexedDBLocalPersistence });
authSdk.connectAuthEmulator(auth, origin, { disableWarnings: true });

const db = firestoreSdk.getFirestore(app);
firestoreSdk.connectFirestoreEmulator(db, location.hostname, Number(location.port));

const storage = storageSdk.getStorage(app);
storageSdk.connectStorageEmulator(storage, location.hostname, Number(location.port));

const harness: Harness = {
  app,
  auth,
  db,
  storage,
  authSdk,
  firestoreSdk,
  storageSdk,
  resourceFiles,
  origin,
  projectId,
  apiBase: `${origin}/${projectId}/us-central1/api/`,
  scratch: {},
};
window.harness = harness;

void auth.authStateReady().then(() => {
  document.getElementById('state')!.textContent = 'ready';
  document.body.dataset.ready = 'true';
});
