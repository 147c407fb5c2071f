// Where the vector base map's style comes from: the local cloud's offline copy in the local
// profile (the address the page reaches the local cloud at), the OpenFreeMap style otherwise.
import { isLocalProfile, resolveLocalCloudUrl, type PageLocation } from '../cloudProfile';

export const VECTOR_STYLE_PATH = '/styles/liberty';
export const DEFAULT_VECTOR_STYLE_URL = 'https://tiles.openfreemap.org/styles/liberty';

export interface VectorStyleSettings {
  profile: string;
  location: PageLocation;
  /** The local cloud the desktop host announces, when the page runs inside it. */
  hostLocalCloud?: string | null;
  configuredLocalCloud: string;
  /** The cloud profile's style address setting. */
  configuredStyle?: string;
}

export function vectorStyleUrl(settings: VectorStyleSettings): string {
  if (isLocalProfile(settings)) {
    const base = resolveLocalCloudUrl(settings.location, settings.hostLocalCloud, settings.configuredLocalCloud);
    return `${base}${VECTOR_STYLE_PATH}`;
  }
  return settings.configuredStyle?.trim() || DEFAULT_VECTOR_STYLE_URL;
}
