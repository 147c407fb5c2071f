// What the SDK harness page puts on `window`, so tests can drive the real Firebase SDK through
// page.evaluate with types.
import type { FirebaseApp } from 'firebase/app';
import type { Auth } from 'firebase/auth';
import type { Firestore } from 'firebase/firestore';
import type { FirebaseStorage } from 'firebase/storage';

export interface Harness {
  app: FirebaseApp;
  auth: Auth;
  db: Firestore;
  storage: FirebaseStorage;
  authSdk: typeof import('firebase/auth');
  firestoreSdk: typeof import('firebase/firestore');
  storageSdk: typeof import('firebase/storage');
  /** The workspace's own storage layout of resource files, running on this page's SDK. */
  resourceFiles: typeof import('../../../../app/resources/repository/resourceFiles');
  /** The page's own origin, e.g. http://127.0.0.1:40123 */
  origin: string;
  projectId: string;
  /** Base URL of the company API, ending in "/api/". */
  apiBase: string;
  /** Scratch space for tests that keep values (listeners, results) across evaluate calls. */
  scratch: Record<string, unknown>;
}

declare global {
  interface Window {
    harness: Harness;
  }
}
