// The build's cloud settings read once: which profile, where the local cloud and the company API
// are, and the Firebase app options. No SDK here, so the entry chunk can read them cheaply.
import { hostBridge } from './host';
import { isLocalProfile, resolveCompanyApiBaseUrl, resolveLocalCloudUrl, type CloudEnvironment } from './cloudProfile';

export function cloudEnvironment(): CloudEnvironment {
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

/** The local cloud every SDK service is pointed at, or null in the cloud profile. */
export function localEmulatorTarget(): { origin: string; hostname: string; port: number } | null {
  if (!isLocalProfile(cloudEnvironment())) return null;
  const cloud = new URL(localCloudUrl());
  return { origin: cloud.origin, hostname: cloud.hostname, port: Number(cloud.port || (cloud.protocol === 'https:' ? 443 : 80)) };
}

export function firebaseAppOptions() {
  return {
    apiKey: import.meta.env.VITE_FIREBASE_API_KEY,
    authDomain: import.meta.env.VITE_FIREBASE_AUTH_DOMAIN,
    databaseURL: import.meta.env.VITE_FIREBASE_DATABASE_URL,
    projectId: cloudEnvironment().projectId,
    storageBucket: import.meta.env.VITE_FIREBASE_STORAGE_BUCKET,
    appId: import.meta.env.VITE_FIREBASE_APP_ID,
  };
}
