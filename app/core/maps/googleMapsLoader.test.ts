import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createGoogleMapsLoader, MAPS_LOAD_FAILED, MAPS_LOAD_TIMEOUT_MS, MAPS_WITHOUT_PLACES } from './googleMapsLoader';
import type { GoogleMapsNamespace, PlacesLibrary } from './mapsTypes';
import { MAPS_READY_CALLBACK, mapsScriptUrl } from './mapsScript';

// A detached page: scripts added to it are never fetched, so each test decides how they end.
let page = document.createElement('div');
const pageDocument = {
  createElement: (tag: 'script') => document.createElement(tag),
  querySelectorAll: (selector: 'script') => page.querySelectorAll(selector),
  get head() {
    return page;
  },
};

function loader() {
  return createGoogleMapsLoader({
    document: pageDocument,
    window,
    scriptUrl: (callback) => mapsScriptUrl({ base: 'http://127.0.0.1:5999/', key: 'k', callback }),
  });
}

const mapsScripts = () => Array.from(page.querySelectorAll<HTMLScriptElement>('script[src*="/maps/api/js"]'));

function defineMaps(maps: GoogleMapsNamespace | undefined) {
  if (maps) window.google = { maps };
  else delete window.google;
}

describe('the Maps loader', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    defineMaps(undefined);
    page = document.createElement('div');
  });

  it('asks for the places library, the weekly version and asynchronous loading', () => {
    expect(mapsScriptUrl({ base: 'http://127.0.0.1:5001/', key: 'abc', callback: 'cb' })).toBe(
      'http://127.0.0.1:5001/maps/api/js?key=abc&libraries=places&v=weekly&loading=async&callback=cb',
    );
  });

  it('uses a namespace already present without adding a script', async () => {
    const maps = { importLibrary: vi.fn() };
    defineMaps(maps);
    await expect(loader().load()).resolves.toBe(maps);
    expect(mapsScripts()).toHaveLength(0);
  });

  it('shares one load between callers and resolves when the script calls back', async () => {
    const subject = loader();
    const first = subject.load();
    const second = subject.load();
    expect(mapsScripts()).toHaveLength(1);
    const maps = { importLibrary: vi.fn() };
    defineMaps(maps);
    (window as unknown as Record<string, () => void>)[MAPS_READY_CALLBACK]!();
    await expect(first).resolves.toBe(maps);
    await expect(second).resolves.toBe(maps);
  });

  it('reports a script error and leaves no failed script behind, so a later call can retry', async () => {
    const subject = loader();
    const failing = subject.load();
    mapsScripts()[0]!.dispatchEvent(new Event('error'));
    await expect(failing).rejects.toThrow(MAPS_LOAD_FAILED);
    expect(mapsScripts()).toHaveLength(0);
    void subject.load().catch(() => undefined);
    expect(mapsScripts()).toHaveLength(1);
  });

  it('reports a namespace without places or importLibrary', async () => {
    const loading = loader().load();
    defineMaps({ LatLng: class {} });
    mapsScripts()[0]!.dispatchEvent(new Event('load'));
    await expect(loading).rejects.toThrow(MAPS_WITHOUT_PLACES);
  });

  it('reports a script that loaded but defined no namespace at once, without waiting 12 s', async () => {
    const loading = loader().load();
    const outcome = loading.catch((error: Error) => error.message);
    mapsScripts()[0]!.dispatchEvent(new Event('load'));
    await vi.advanceTimersByTimeAsync(0);
    await expect(outcome).resolves.toBe(MAPS_WITHOUT_PLACES);
  });

  it('gives up 12 s after a Maps script already in the page that defines nothing', async () => {
    const existing = document.createElement('script');
    existing.src = 'http://127.0.0.1:5999/maps/api/js?key=k&standin_script=empty';
    page.appendChild(existing);
    const outcome = loader().load().catch((error: Error) => error.message);
    await vi.advanceTimersByTimeAsync(MAPS_LOAD_TIMEOUT_MS - 100);
    await vi.advanceTimersByTimeAsync(200);
    await expect(outcome).resolves.toBe(MAPS_LOAD_FAILED);
  });

  it('waits for a Maps script already in the page instead of adding another', async () => {
    const existing = document.createElement('script');
    existing.src = 'http://127.0.0.1:5999/maps/api/js?key=k&standin_script=empty';
    page.appendChild(existing);
    const loading = loader().load();
    expect(mapsScripts()).toHaveLength(1);
    const maps = { places: {} };
    defineMaps(maps);
    await vi.advanceTimersByTimeAsync(100);
    await expect(loading).resolves.toBe(maps);
  });

  it('takes the Places library from importLibrary when available, else from the namespace', async () => {
    const imported: PlacesLibrary = {};
    const importLibrary = vi.fn(async (name: string) => {
      if (name !== 'places') throw new Error(`unexpected library ${name}`);
      return imported;
    });
    defineMaps({ importLibrary, places: { AutocompleteService: undefined } });
    await expect(loader().loadPlaces()).resolves.toBe(imported);

    const attached: PlacesLibrary = {};
    defineMaps({ places: attached });
    await expect(loader().loadPlaces()).resolves.toBe(attached);

    defineMaps({ LatLng: class {} });
    await expect(loader().loadPlaces()).rejects.toThrow(MAPS_WITHOUT_PLACES);
  });
});
