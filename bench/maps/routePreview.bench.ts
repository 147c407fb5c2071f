// On demand: from opening the route preview to the driving route drawn, in headless Chromium
// against the real local cloud and its Maps stand-in, with where the time goes. Beside it, in
// the same run, the bare requests the preview makes (the style and a Directions answer).
import { execFileSync } from 'node:child_process';
import { it } from 'vitest';
import { ensureRouteHarness, routeHarnessDir } from '../../tests/e2e/browser/route-harness/build';
import { standInForMissingStyle } from '../../tests/e2e/browser/route-harness/fallbackStyle';
import { launchBrowser } from '../../tests/e2e/browser/support/browser';
import { startLocalCloud } from '../../tests/e2e/browser/support/localcloud';

const runs = Number(process.env['TOVRA_BENCH_RUNS'] ?? 7);

interface OpenTiming {
  ready: number;
  stored: number;
  routed: number;
  resources: Record<string, number>;
}

interface HarnessState {
  openedAt: number;
  readyAt: number;
  summaries: { at: number; summary: { source: string; pending: boolean } }[];
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}

const loadAverage = () => execFileSync('uptime', { encoding: 'utf8' }).trim().replace(/^.*load average: /, '');

it('opens the route preview and draws the driving route', async () => {
  await ensureRouteHarness();
  const cloud = await startLocalCloud({ seed: false, staticDir: routeHarnessDir });
  const browser = await launchBrowser();
  const cold: OpenTiming[] = [];
  const warm: OpenTiming[] = [];
  const bare: { style: number; directions: number }[] = [];
  let fallbackStyleUsed = false;
  try {
    for (let run = 0; run < runs; run += 1) {
      const page = await browser.context.newPage();
      await standInForMissingStyle(page, () => (fallbackStyleUsed = true));
      await page.setViewportSize({ width: 1100, height: 820 });
      await page.goto(`${cloud.url}/`);
      await page.waitForSelector('body[data-ready="true"]');

      // Baseline: the same requests without the map around them.
      bare.push(
        await page.evaluate(async () => {
          const time = async (url: string) => {
            const started = performance.now();
            await (await fetch(url, { cache: 'no-store' })).text();
            return performance.now() - started;
          };
          return {
            style: await time('/styles/liberty'),
            directions: await time('/maps/stand-in/directions?key=AIzaRouteHarnessKey00123456789abcdefghi&origin=40.6413,-73.7781&destination=40.758,-73.9855&waypoint=Penn%20Station'),
          };
        }),
      );

      for (const timings of [cold, warm]) {
        const result = await page.evaluate(async () => {
          const harness = (window as unknown as { routeHarness: { state: HarnessState; open(name: string): void; close(): void } }).routeHarness;
          performance.clearResourceTimings();
          harness.open('airport');
          const state = harness.state;
          await new Promise<void>((resolve) => {
            const check = () => (state.summaries.some((entry) => entry.summary.source === 'google') ? resolve() : setTimeout(check, 5));
            check();
          });
          // One more frame so the line is painted, not just handed to the map.
          await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
          const end = performance.now();
          const stored = state.summaries.find((entry) => entry.summary.pending)?.at ?? NaN;
          const resources: Record<string, number> = {};
          for (const entry of performance.getEntriesByType('resource') as PerformanceResourceTiming[]) {
            const name = new URL(entry.name).pathname.replace(/-[\w-]{8}\.(js|css)$/, '.$1');
            // A worker's own script is timed in the worker, so its entry here has no meaning.
            if (entry.responseEnd >= entry.startTime) resources[name] = Math.round(entry.responseEnd - entry.startTime);
          }
          harness.close();
          return { ready: state.readyAt - state.openedAt, stored: stored - state.openedAt, routed: end - state.openedAt, resources };
        });
        timings.push(result);
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
      await page.close();
    }
  } finally {
    await browser.close();
    await cloud.stop();
  }

  const row = (label: string, values: OpenTiming[]) =>
    `${label}: ready ${median(values.map((v) => v.ready)).toFixed(0)} ms, stored route drawn ${median(values.map((v) => v.stored)).toFixed(0)} ms, driving route drawn ${median(values.map((v) => v.routed)).toFixed(0)} ms (max ${Math.max(...values.map((v) => v.routed)).toFixed(0)} ms)`;
  console.log(`route preview, ${runs} runs, medians; load average ${loadAverage()}${fallbackStyleUsed ? '; the small fallback style stood in for /styles/liberty' : ''}`);
  console.log(row('first open in a page (library, worker, Maps script loaded)', cold));
  console.log(row('second open in the same page', warm));
  console.log(
    `bare requests: style ${median(bare.map((b) => b.style)).toFixed(1)} ms, Directions ${median(bare.map((b) => b.directions)).toFixed(1)} ms`,
  );
  console.log('resources of the last first open (ms from request to response end):', JSON.stringify(cold.at(-1)?.resources));
  console.log('resources of the last second open:', JSON.stringify(warm.at(-1)?.resources));
});
