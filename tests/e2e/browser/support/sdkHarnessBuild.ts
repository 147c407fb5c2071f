// Builds the SDK harness page once per run into build/sdk-harness/ (reused while it is newer
// than its sources and the installed firebase package).
import { existsSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../../../..');
const sourceDir = join(repoRoot, 'tests/e2e/browser/sdk-harness');
export const sdkHarnessDir = join(repoRoot, 'build/sdk-harness');

function newestSourceTime(): number {
  const sources = readdirSync(sourceDir).map((name) => join(sourceDir, name));
  sources.push(join(repoRoot, 'node_modules/firebase/package.json'));
  // Workspace modules the harness page bundles.
  sources.push(join(repoRoot, 'app/resources/repository/resourceFiles.ts'), join(repoRoot, 'app/resources/list/resourceOrdering.ts'));
  return Math.max(...sources.map((file) => statSync(file).mtimeMs));
}

function isFresh(): boolean {
  const index = join(sdkHarnessDir, 'index.html');
  return existsSync(index) && statSync(index).mtimeMs >= newestSourceTime();
}

let building: Promise<string> | undefined;

export function ensureSdkHarness(): Promise<string> {
  building ??= (async () => {
    if (!isFresh()) {
      const { build } = await import('vite');
      await build({
        root: sourceDir,
        configFile: false,
        logLevel: 'warn',
        base: '/',
        build: { outDir: sdkHarnessDir, emptyOutDir: true, chunkSizeWarningLimit: 4000 },
      });
    }
    return sdkHarnessDir;
  })();
  return building;
}
