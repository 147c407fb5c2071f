// Where the boundary service is and which key it gets: the local cloud's stand-in in the local
// profile (same path and query), the configured service otherwise.
import { isLocalProfile, resolveLocalCloudUrl } from '../../core/cloudProfile';
import { hostBridge } from '../../core/host';

export const GEOAPIFY_DEFAULT_BASE = 'https://api.geoapify.com';

export function boundaryServiceBase(): string {
  const env = import.meta.env;
  if (isLocalProfile({ profile: env.VITE_PROFILE ?? 'local' })) {
    return resolveLocalCloudUrl(window.location, hostBridge()?.localCloud, env.VITE_LOCAL_CLOUD_URL ?? 'http://127.0.0.1:5001');
  }
  return env.VITE_GEOAPIFY_BASE_URL?.trim() || GEOAPIFY_DEFAULT_BASE;
}

export function boundaryServiceKey(): string {
  return import.meta.env.VITE_GEOAPIFY_API_KEY ?? '';
}
