// Builds the fields harness page once per test run into build/fields-harness/, with a browser
// key of the real service's shape so the Maps stand-in accepts it.
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '../../../..');
export const fieldsHarnessDir = join(repoRoot, 'build/fields-harness');
/** 39 characters, as Google's browser keys are; only ever sent to the local stand-in. */
export const harnessMapsKey = 'AIzaFieldsHarnessKey0123456789abcdefghi';

let building: Promise<string> | undefined;

export function ensureFieldsHarness(): Promise<string> {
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
      build: { outDir: fieldsHarnessDir, emptyOutDir: true, chunkSizeWarningLimit: 4000 },
    });
    return fieldsHarnessDir;
  })();
  return building;
}
