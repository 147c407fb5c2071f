// Builds a Vue harness page (a folder under tests/e2e/browser/ with its index.html and main.ts)
// once per test run into build/<name>/ with Vite's production build, so the workspace modules it
// mounts are bundled as in the app. The Maps browser key has the real service's shape so the
// local stand-in accepts it; it is only ever sent there.
import { join } from 'node:path';
import { repoRoot } from './sdkHarnessBuild';

export interface HarnessPage {
  /** The harness folder under tests/e2e/browser/, and its output under build/. */
  name: 'fields-harness' | 'route-harness' | 'geofence-harness';
  mapsKey: string;
  /** Further build-time settings (`import.meta.env` members). */
  env?: Record<string, string>;
  /** Keep every asset a file of its own (the map library's worker needs its script file). */
  assetsAsFiles?: boolean;
}

const building = new Map<string, Promise<string>>();

export function harnessOutputDir(name: HarnessPage['name']): string {
  return join(repoRoot, 'build', name);
}

/** The built page's folder; the build runs once per name and run. */
export function ensureHarnessPage(page: HarnessPage): Promise<string> {
  let pending = building.get(page.name);
  if (!pending) {
    pending = (async () => {
      const [{ build }, { default: vue }] = await Promise.all([import('vite'), import('@vitejs/plugin-vue')]);
      const outDir = harnessOutputDir(page.name);
      await build({
        root: join(repoRoot, 'tests/e2e/browser', page.name),
        configFile: false,
        envDir: false,
        logLevel: 'warn',
        base: '/',
        plugins: [vue()],
        resolve: { alias: { '@': join(repoRoot, 'app') } },
        define: {
          'import.meta.env.VITE_PROFILE': JSON.stringify('local'),
          'import.meta.env.VITE_MAPS_BROWSER_KEY': JSON.stringify(page.mapsKey),
          ...Object.fromEntries(Object.entries(page.env ?? {}).map(([key, value]) => [`import.meta.env.${key}`, JSON.stringify(value)])),
        },
        build: {
          outDir,
          emptyOutDir: true,
          chunkSizeWarningLimit: 4000,
          ...(page.assetsAsFiles ? { assetsInlineLimit: 0 } : {}),
        },
      });
      return outDir;
    })();
    building.set(page.name, pending);
  }
  return pending;
}
