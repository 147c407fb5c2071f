// The one way into Google Maps Platform: loads the script on first use (only one load is ever
// in flight), reuses a namespace or a script already in the page, and hands out the Places
// library. Views import this module only when they need a map or a place search.
import type { GoogleMapsNamespace, PlacesLibrary } from './mapsTypes';
import { configuredMapsBase, configuredMapsKey, isMapsScript, MAPS_READY_CALLBACK, mapsScriptUrl } from './mapsScript';

export const MAPS_LOAD_FAILED = 'Google Maps could not be loaded.';
export const MAPS_WITHOUT_PLACES = 'Google Maps loaded without the Places library.';
export const MAPS_POLL_INTERVAL_MS = 80;
export const MAPS_LOAD_TIMEOUT_MS = 12_000;

/** The few page operations the loader needs (a detached stand-in in unit tests). */
export interface LoaderDocument {
  createElement(tag: 'script'): HTMLScriptElement;
  querySelectorAll(selector: 'script'): ArrayLike<HTMLScriptElement>;
  head: { appendChild(node: Node): Node };
}

export interface MapsLoaderEnvironment {
  document: LoaderDocument;
  window: Window;
  scriptUrl(callbackName: string): string;
}

type Settle = { resolve(maps: GoogleMapsNamespace): void; reject(error: Error): void };

function hasPlacesAccess(maps: GoogleMapsNamespace): boolean {
  return typeof maps.importLibrary === 'function' || maps.places !== undefined;
}

export function createGoogleMapsLoader(environment: MapsLoaderEnvironment) {
  let inFlight: Promise<GoogleMapsNamespace> | null = null;

  const namespace = (): GoogleMapsNamespace | undefined => environment.window.google?.maps;

  // Polls for the namespace; used while any script (ours or one already in the page) runs.
  function watch(settle: Settle): () => void {
    const started = Date.now();
    const timer = setInterval(() => {
      const maps = namespace();
      if (maps) {
        stop();
        if (hasPlacesAccess(maps)) settle.resolve(maps);
        else settle.reject(new Error(MAPS_WITHOUT_PLACES));
      } else if (Date.now() - started >= MAPS_LOAD_TIMEOUT_MS) {
        stop();
        settle.reject(new Error(MAPS_LOAD_FAILED));
      }
    }, MAPS_POLL_INTERVAL_MS);
    const stop = () => clearInterval(timer);
    return stop;
  }

  function waitForExistingScript(script: HTMLScriptElement): Promise<GoogleMapsNamespace> {
    return new Promise((resolve, reject) => {
      const stop = watch({ resolve, reject });
      script.addEventListener('error', () => {
        stop();
        reject(new Error(MAPS_LOAD_FAILED));
      }, { once: true });
    });
  }

  function addScript(): Promise<GoogleMapsNamespace> {
    const { document, window } = environment;
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      let stopWatching: () => void = () => undefined;
      const callbacks = window as unknown as Record<string, unknown>;
      const finish = (outcome: () => void) => {
        stopWatching();
        delete callbacks[MAPS_READY_CALLBACK];
        outcome();
      };
      const check = () => {
        const maps = namespace();
        if (maps && hasPlacesAccess(maps)) finish(() => resolve(maps));
        else finish(() => reject(new Error(MAPS_WITHOUT_PLACES)));
      };
      callbacks[MAPS_READY_CALLBACK] = check;
      script.async = true;
      script.src = environment.scriptUrl(MAPS_READY_CALLBACK);
      // Our script has run when it loads: a namespace that is still missing will not come.
      script.addEventListener('load', check, { once: true });
      script.addEventListener('error', () => {
        // Leave no failed script behind, or the next attempt would wait for it.
        script.remove();
        finish(() => reject(new Error(MAPS_LOAD_FAILED)));
      }, { once: true });
      stopWatching = watch({
        resolve: (maps) => finish(() => resolve(maps)),
        reject: (error) => {
          if (!namespace()) script.remove();
          finish(() => reject(error));
        },
      });
      document.head.appendChild(script);
    });
  }

  function load(): Promise<GoogleMapsNamespace> {
    const present = namespace();
    if (present) return Promise.resolve(present);
    if (inFlight) return inFlight;
    const existing = Array.from(environment.document.querySelectorAll('script')).find(isMapsScript);
    const attempt = existing ? waitForExistingScript(existing) : addScript();
    inFlight = attempt.finally(() => {
      inFlight = null;
    });
    return inFlight;
  }

  async function loadPlaces(): Promise<PlacesLibrary> {
    const maps = await load();
    if (typeof maps.importLibrary === 'function') return (await maps.importLibrary('places')) as PlacesLibrary;
    if (maps.places) return maps.places;
    throw new Error(MAPS_WITHOUT_PLACES);
  }

  return { load, loadPlaces };
}

let shared: ReturnType<typeof createGoogleMapsLoader> | null = null;

function sharedLoader() {
  shared ??= createGoogleMapsLoader({
    document,
    window,
    scriptUrl: (callback) => mapsScriptUrl({ base: configuredMapsBase(), key: configuredMapsKey(), callback }),
  });
  return shared;
}

/** The Maps namespace, loading the script on first use. */
export function loadGoogleMaps(): Promise<GoogleMapsNamespace> {
  return sharedLoader().load();
}

/** The Places library: through importLibrary('places') when available, else google.maps.places. */
export function loadPlacesLibrary(): Promise<PlacesLibrary> {
  return sharedLoader().loadPlaces();
}
