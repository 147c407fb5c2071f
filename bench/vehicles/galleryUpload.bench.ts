// On demand: ten 5 MB gallery images uploaded by the vehicle-type editor's files session (the
// upload step of its background save) in headless Chromium against a local cloud, beside bare
// SDK uploads of the same files in the same page and run. Prints medians and the load average.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { it } from 'vitest';
import { launchBrowser } from '../../tests/e2e/browser/support/browser';
import { startLocalCloud } from '../../tests/e2e/browser/support/localcloud';
import { repoRoot } from '../../tests/e2e/browser/support/sdkHarnessBuild';

const runs = Number(process.env['TOVRA_BENCH_RUNS'] ?? 5);
const outDir = join(repoRoot, 'build/vehicle-gallery-bench');
const megabytes = 10 * 5;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}

const loadAverage = () => execFileSync('uptime', { encoding: 'utf8' }).trim().replace(/^.*load average: /, '');

type Bench = {
  benchPrepare(email: string, password: string): Promise<number[]>;
  benchEditor(): Promise<number>;
  benchBareSequential(): Promise<number>;
  benchBareParallel(): Promise<number>;
};

it('uploads ten 5 MB gallery images in the background save', async () => {
  const { build } = await import('vite');
  await build({
    root: join(repoRoot, 'bench/vehicles/harness'),
    configFile: false,
    // The workspace's own settings (.env): the local profile, pointed at the serving cloud.
    envDir: repoRoot,
    logLevel: 'warn',
    base: '/',
    build: { outDir, emptyOutDir: true, chunkSizeWarningLimit: 4000 },
  });
  const cloud = await startLocalCloud({ seed: true, staticDir: outDir });
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.goto(`${cloud.url}/index.html`);
    await page.waitForFunction(() => 'benchEditor' in window);
    const sizes = await page.evaluate(
      ([email, password]) => (window as unknown as Bench).benchPrepare(email!, password!),
      [cloud.adminEmail, cloud.adminPassword],
    );
    // One unmeasured round of each warms the connections and the server.
    await page.evaluate(() => (window as unknown as Bench).benchBareSequential());
    await page.evaluate(() => (window as unknown as Bench).benchEditor());
    const before = loadAverage();
    const editor: number[] = [];
    const sequential: number[] = [];
    const parallel: number[] = [];
    for (let round = 0; round < runs; round += 1) {
      // Alternating order, so a slow spell of the shared machine does not land on one side.
      const steps = [
        async () => editor.push(await page.evaluate(() => (window as unknown as Bench).benchEditor())),
        async () => sequential.push(await page.evaluate(() => (window as unknown as Bench).benchBareSequential())),
        async () => parallel.push(await page.evaluate(() => (window as unknown as Bench).benchBareParallel())),
      ];
      for (const step of round % 2 === 0 ? steps : [...steps].reverse()) await step();
    }
    const after = loadAverage();
    const line = (label: string, samples: number[]) =>
      `  ${label}: ${median(samples).toFixed(0)} ms, ${(megabytes / (median(samples) / 1000)).toFixed(1)} MB/s (${samples.map((s) => s.toFixed(0)).join(', ')})`;
    console.log(
      [
        `images (bytes): ${sizes.join(', ')}`,
        `medians of ${runs} rounds:`,
        line('editor background save (gallery upload step)', editor),
        line('bare SDK, one after another', sequential),
        line('bare SDK, all at once', parallel),
        `  editor / bare one after another: ${(median(editor) / median(sequential)).toFixed(2)} ×`,
        `  editor / bare all at once: ${(median(editor) / median(parallel)).toFixed(2)} ×`,
        `load average before: ${before}; after: ${after}`,
      ].join('\n'),
    );
  } finally {
    await browser.close();
    await cloud.stop();
  }
});
