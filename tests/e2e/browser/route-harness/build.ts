// Builds the route harness page once per test run into build/route-harness/ with Vite's
// production build, so the map library and its worker are bundled exactly as in the app.
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '../../../..');
export const routeHarnessDir = join(repoRoot, 'build/route-harness');
/** 39 characters, as Google's browser keys are; only ever sent to the local stand-in. */
const harnessMapsKey = 'AIzaRouteHarnessKey00123456789abcdefghi';

let building: Promise<string> | undefined;

export function ensureRouteHarness(): Promise<string> {
  building ??= (async () => {
    const [{ build }, { default: vue }] = await Promise.all([import('vite'), import('@vitejs/plugin-vue')]);
    await build({
      root: here,
      configFile: false,
      envDir: false,
      logLevel: 'warn',
      base: '/',
      plugins: [vue()],
      resolve: { alias: { '@': join(repoRoot, 'app') } },
      define: {
        'import.meta.env.VITE_PROFILE': JSON.stringify('local'),
        'import.meta.env.VITE_MAPS_BROWSER_KEY': JSON.stringify(harnessMapsKey),
      },
      build: { outDir: routeHarnessDir, emptyOutDir: true, chunkSizeWarningLimit: 4000, assetsInlineLimit: 0 },
    });
    return routeHarnessDir;
  })();
  return building;
}
