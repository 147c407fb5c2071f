// On demand: the signed agreement package for seven ~5 MB attachments, built in headless
// Chromium by the workspace's own modules (checks and digests, pdf-lib, the package digest),
// beside a baseline on the same bytes in the same run. Prints medians and the load average.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { it } from 'vitest';
import { launchBrowser } from '../../tests/e2e/browser/support/browser';
import { startLocalCloud } from '../../tests/e2e/browser/support/localcloud';
import { repoRoot } from '../../tests/e2e/browser/support/sdkHarnessBuild';

const runs = Number(process.env['TOVRA_BENCH_RUNS'] ?? 5);
const outDir = join(repoRoot, 'build/commercial-package-bench');

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}

const loadAverage = () => execFileSync('uptime', { encoding: 'utf8' }).trim().replace(/^.*load average: /, '');

it('builds the signed package for seven 5 MB attachments', async () => {
  const { build } = await import('vite');
  await build({
    root: join(repoRoot, 'bench/partners/harness'),
    configFile: false,
    envDir: false,
    logLevel: 'warn',
    base: '/',
    // The placeholder agreement at the path the program fetches it from.
    publicDir: join(repoRoot, 'assets/public'),
    build: { outDir, emptyOutDir: true, chunkSizeWarningLimit: 4000 },
  });
  const cloud = await startLocalCloud({ seed: false, staticDir: outDir });
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.goto(`${cloud.url}/index.html`);
    await page.waitForFunction(() => 'benchRun' in window);
    const sizes = await page.evaluate(() => (window as unknown as { benchPrepare(): Promise<number[]> }).benchPrepare());
    const before = loadAverage();
    const timings: Record<string, number>[] = [];
    const baselines: number[] = [];
    for (let round = 0; round < runs; round += 1) {
      baselines.push(await page.evaluate(() => (window as unknown as { benchBaseline(): Promise<number> }).benchBaseline()));
      timings.push(await page.evaluate(() => (window as unknown as { benchRun(): Promise<Record<string, number>> }).benchRun()));
    }
    const after = loadAverage();
    const pick = (name: string) => median(timings.map((timing) => timing[name] ?? NaN));
    console.log(
      [
        `attachments (bytes): ${sizes.join(', ')} (total ${sizes.reduce((a, b) => a + b, 0)})`,
        `package: ${pick('packageBytes')} bytes`,
        `medians of ${runs} rounds:`,
        `  baseline (SHA-256 of the attachments and of their concatenation): ${median(baselines).toFixed(0)} ms`,
        `  checks, document digests and manifest digest: ${pick('check').toFixed(0)} ms`,
        `  package built by pdf-lib: ${pick('build').toFixed(0)} ms`,
        `  package digest: ${pick('hash').toFixed(0)} ms`,
        `  total: ${pick('total').toFixed(0)} ms (${(pick('total') / median(baselines)).toFixed(1)} × baseline)`,
        `load average before: ${before}; after: ${after}`,
      ].join('\n'),
    );
  } finally {
    await browser.close();
    await cloud.stop();
  }
});
