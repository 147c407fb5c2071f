// The one way into the vector map library. The library, its style sheet and its worker are
// loaded on first use only (one load shared by every map). The worker is emitted as one
// self-contained file under the app's own origin, so it runs under the desktop host's
// `worker-src 'self'` as well as in a browser; the library's default (a file beside its module
// on an http origin) does not exist in the built app.
import type { Map as VectorMap, MapOptions } from 'maplibre-gl';
import workerUrl from 'maplibre-gl/dist/maplibre-gl-worker.mjs?worker&url';
import { hostBridge } from '../host';
import { vectorStyleUrl } from './vectorMapStyle';

export type VectorMapLibrary = typeof import('maplibre-gl');
export type { VectorMap };

let loading: Promise<VectorMapLibrary> | null = null;

/** The map library, loaded once. A failed load is forgotten so a later map can try again. */
export function loadVectorMapLibrary(): Promise<VectorMapLibrary> {
  loading ??= (async () => {
    const [library] = await Promise.all([import('maplibre-gl'), import('maplibre-gl/dist/maplibre-gl.css')]);
    library.setWorkerUrl(new URL(workerUrl, window.location.href).href);
    return library;
  })().catch((error: unknown) => {
    loading = null;
    throw error;
  });
  return loading;
}

/** The base map style for this build and page. */
export function vectorMapStyleUrl(): string {
  const env = import.meta.env;
  return vectorStyleUrl({
    profile: env.VITE_PROFILE ?? 'local',
    location: window.location,
    hostLocalCloud: hostBridge()?.localCloud,
    configuredLocalCloud: env.VITE_LOCAL_CLOUD_URL ?? 'http://127.0.0.1:5001',
    configuredStyle: env.VITE_MAP_STYLE_URL,
  });
}

export type VectorMapOptions = Omit<MapOptions, 'container' | 'style'> & { style?: MapOptions['style'] };

/**
 * A map on `container` with the base style (unless `options.style` says otherwise). Callers
 * listen for `load` and `error` themselves and call `remove()` when their view closes.
 */
export async function createVectorMap(container: HTMLElement, options: VectorMapOptions = {}): Promise<{
  map: VectorMap;
  library: VectorMapLibrary;
}> {
  const library = await loadVectorMapLibrary();
  const map = new library.Map({ attributionControl: false, ...options, container, style: options.style ?? vectorMapStyleUrl() });
  return { map, library };
}
