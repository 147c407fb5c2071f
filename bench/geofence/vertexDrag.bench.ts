// On demand: frame times while dragging one vertex of a 2 000-point fence on the geofence map,
// in headless Chromium (software WebGL) against the real local cloud, beside the same drag on a
// 3-point fence in the same run. Also the time from releasing the vertex to the redrawn frame.
// Run: npx vitest run --config bench/geofence/vitest.config.ts (TOVRA_BENCH_RUNS=N, 2 by default).
import { execFileSync } from 'node:child_process';
import type { Page } from 'playwright-core';
import { it } from 'vitest';
import { ensureGeofenceHarness, geofenceHarnessDir } from '../../tests/e2e/browser/geofence-harness/build';
import { launchBrowser } from '../../tests/e2e/browser/support/browser';
import { startLocalCloud } from '../../tests/e2e/browser/support/localcloud';

const runs = Number(process.env['TOVRA_BENCH_RUNS'] ?? 2);
const STEPS = 30;

interface Harness {
  startFrames(): void;
  stopFrames(): number[];
  state: { outputs: unknown[] };
}

const loadAverage = () => execFileSync('uptime', { encoding: 'utf8' }).trim().replace(/^.*load average: /, '');
const percentile = (values: number[], p: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))] ?? NaN;
};

async function dragOnce(page: Page): Promise<{ frames: number[]; release: number }> {
  const vertex = (await page.locator('.fence-vertex').nth(1).boundingBox())!;
  const x = vertex.x + vertex.width / 2;
  const y = vertex.y + vertex.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.evaluate(() => (window as unknown as { geofenceHarness: Harness }).geofenceHarness.startFrames());
  // One small move per frame the page paints, as a hand would.
  for (let step = 1; step <= STEPS; step++) {
    await page.mouse.move(x + step * 2, y + step);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
  }
  const frames = await page.evaluate(() => (window as unknown as { geofenceHarness: Harness }).geofenceHarness.stopFrames());
  // Release: from the mouse-up event to the frame painted after the new value went out.
  await page.evaluate(() => {
    window.addEventListener('mouseup', () => ((window as unknown as { releasedAt: number }).releasedAt = performance.now()), { capture: true, once: true });
  });
  await page.mouse.up();
  const release = await page.evaluate(async () => {
    const harness = (window as unknown as { geofenceHarness: Harness }).geofenceHarness;
    await new Promise<void>((resolve) => {
      const check = () => (harness.state.outputs.length > 0 ? resolve() : requestAnimationFrame(() => check()));
      check();
    });
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    return performance.now() - (window as unknown as { releasedAt: number }).releasedAt;
  });
  return { frames, release };
}

it('drags a vertex of a 2 000-point fence', async () => {
  await ensureGeofenceHarness();
  const cloud = await startLocalCloud({ seed: false, staticDir: geofenceHarnessDir });
  const browser = await launchBrowser();
  const results: Record<string, { frames: number[]; releases: number[]; open: number[] }> = {};
  try {
    for (let run = 0; run < runs; run++) {
      for (const points of [3, 2000]) {
        const page = await browser.context.newPage();
        await page.setViewportSize({ width: 1100, height: 760 });
        const opened = Date.now();
        await page.goto(`${cloud.url}/?points=${points}`);
        await page.waitForSelector('[data-testid="geofence-map"][data-map-state="ready"]', { timeout: 60_000 });
        await page.waitForFunction((count) => document.querySelectorAll('.fence-vertex').length === count, points, { timeout: 60_000 });
        const open = Date.now() - opened;
        await page.waitForTimeout(1500); // the initial fit animation and tile work settle
        const { frames, release } = await dragOnce(page);
        const entry = (results[String(points)] ??= { frames: [], releases: [], open: [] });
        entry.frames.push(...frames);
        entry.releases.push(release);
        entry.open.push(open);
        await page.close();
      }
    }
  } finally {
    await browser.close();
    await cloud.stop();
  }
  console.log(`geofence vertex drag, ${runs} runs of ${STEPS} moves; load average ${loadAverage()}`);
  for (const [points, { frames, releases, open }] of Object.entries(results)) {
    const fps = 1000 / percentile(frames, 50);
    console.log(
      `${points} points: frame interval median ${percentile(frames, 50).toFixed(1)} ms (${fps.toFixed(0)} fps), p90 ${percentile(frames, 90).toFixed(1)} ms, max ${Math.max(...frames).toFixed(1)} ms; ` +
        `release to the redrawn frame ${percentile(releases, 50).toFixed(0)} ms; page open to every vertex placed ${percentile(open, 50)} ms`,
    );
  }
});
