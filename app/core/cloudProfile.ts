// Where the workspace finds the local cloud and the company API. Pure, so cloudSettings.ts can
// decide the profile once and the rules stay testable.

export interface CloudEnvironment {
  profile: string;
  localCloudUrl: string;
  projectId: string;
  companyApiBaseUrl: string;
}

export interface PageLocation {
  protocol: string;
  origin: string;
}

export function isLocalProfile(env: Pick<CloudEnvironment, 'profile'>): boolean {
  return env.profile.trim().toLowerCase() !== 'cloud';
}

/**
 * A page the local cloud serves over http(s) talks to its own origin; inside the desktop host
 * (app: scheme) the host announces the address; anything else falls back to the build setting.
 */
export function resolveLocalCloudUrl(
  location: PageLocation,
  hostLocalCloud: string | null | undefined,
  configured: string,
): string {
  if (location.protocol === 'app:' && hostLocalCloud?.trim()) return stripTrailingSlashes(hostLocalCloud.trim());
  if (location.protocol === 'http:' || location.protocol === 'https:') return stripTrailingSlashes(location.origin);
  return stripTrailingSlashes(configured.trim());
}

export function resolveCompanyApiBaseUrl(env: CloudEnvironment, localCloudUrl: string): string {
  if (isLocalProfile(env)) return `${localCloudUrl}/${env.projectId}/us-central1/api/`;
  return env.companyApiBaseUrl.trim() || 'https://us-central1-tovra-company.cloudfunctions.net/api/';
}

function stripTrailingSlashes(url: string): string {
  return url.replace(/\/+$/, '');
}
