// Where the Maps script comes from: Google in the cloud profile, the local cloud's stand-in in
// the local profile (same path and query, so only the base address differs).
import { isLocalProfile, resolveLocalCloudUrl } from '../cloudProfile';
import { hostBridge } from '../host';

export const MAPS_SCRIPT_PATH = '/maps/api/js';
export const MAPS_READY_CALLBACK = '__tovraGoogleMapsReady';

export interface MapsScriptSettings {
  base: string;
  key: string;
  callback: string;
  /** Extra query parameters (the local stand-in's test scenarios). */
  extra?: Record<string, string>;
}

export function mapsScriptUrl(settings: MapsScriptSettings): string {
  const query = new URLSearchParams({
    key: settings.key,
    libraries: 'places',
    v: 'weekly',
    loading: 'async',
    callback: settings.callback,
    ...settings.extra,
  });
  return `${settings.base.replace(/\/+$/, '')}${MAPS_SCRIPT_PATH}?${query.toString()}`;
}

export function configuredMapsBase(): string {
  const env = import.meta.env;
  if (isLocalProfile({ profile: env.VITE_PROFILE ?? 'local' })) {
    return resolveLocalCloudUrl(window.location, hostBridge()?.localCloud, env.VITE_LOCAL_CLOUD_URL ?? 'http://127.0.0.1:5001');
  }
  return env.VITE_MAPS_BASE_URL?.trim() || 'https://maps.googleapis.com';
}

export function configuredMapsKey(): string {
  return import.meta.env.VITE_MAPS_BROWSER_KEY ?? '';
}

export function isMapsScript(element: Element): boolean {
  const source = element.getAttribute('src') ?? '';
  return source.includes(MAPS_SCRIPT_PATH);
}
