// Where NYC Open Data is read from in this build (see resolveOpenDataBase).
import { resolveLocalCloudUrl, resolveOpenDataBase } from '../../core/cloudProfile';
import { hostBridge } from '../../core/host';

export function configuredOpenDataBase(): string {
  const env = import.meta.env;
  const localCloudUrl = resolveLocalCloudUrl(window.location, hostBridge()?.localCloud, env.VITE_LOCAL_CLOUD_URL ?? 'http://127.0.0.1:5001');
  return resolveOpenDataBase({ profile: env.VITE_PROFILE ?? 'local' }, localCloudUrl, env.VITE_NYC_OPEN_DATA_BASE_URL);
}
