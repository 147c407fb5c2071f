// Where NYC Open Data is read from: the city's portal in the cloud profile, the local cloud's
// stand-in (same resource paths) in the local profile.
import { isLocalProfile, resolveLocalCloudUrl } from '../../core/cloudProfile';
import { hostBridge } from '../../core/host';

export const NYC_OPEN_DATA_DEFAULT = 'https://data.cityofnewyork.us';

export function configuredOpenDataBase(): string {
  const env = import.meta.env;
  if (isLocalProfile({ profile: env.VITE_PROFILE ?? 'local' })) {
    return resolveLocalCloudUrl(window.location, hostBridge()?.localCloud, env.VITE_LOCAL_CLOUD_URL ?? 'http://127.0.0.1:5001');
  }
  return env.VITE_NYC_OPEN_DATA_BASE_URL?.trim() || NYC_OPEN_DATA_DEFAULT;
}
