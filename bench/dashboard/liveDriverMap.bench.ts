// On demand: the dashboard's live driver map with 1 500 drivers. Part one, in Node: normalising
// the answer, building the clustered source's GeoJSON and the sidebar's first page. Part two, in
// headless Chromium on the built workspace against a seeded local cloud: the clustered source
// rebuilt and drawn, and frame times while panning, beside the same map without drivers in the
// same page. The 1 500 drivers are the answer of drivers/live-locations, given by the page's
// request routing (the demo company links seven).
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { it } from 'vitest';
import { driverFeatures, driverPage, matchesDriverSearch } from '../../app/dashboard/driverMap';
import { normalizeDrivers } from '../../app/dashboard/liveDrivers';
import { launchBrowser } from '../../tests/e2e/browser/support/browser';
import { startLocalCloud } from '../../tests/e2e/browser/support/localcloud';
import { repoRoot } from '../../tests/e2e/browser/support/sdkHarnessBuild';

const DRIVERS = 1500;
const loadAverage = () => execFileSync('uptime', { encoding: 'utf8' }).trim().replace(/^.*load average: /, '');

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}
function percentile(values: number[], share: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))] ?? NaN;
}

/** Drivers spread over the five boroughs, in the shapes the answer really has. */
function answer(count: number): { drivers: unknown[] } {
  let seed = 7;
  const random = () => ((seed = (seed * 16807) % 2147483647) - 1) / 2147483646;
  const now = Date.now();
  return {
    drivers: Array.from({ length: count }, (_, index) => ({
      uid: `driver-${index}`,
      email: `driver${index}@drivers.example`,
      displayName: `Driver ${index} Example`,
      liveLocationStatus: index % 11 === 0 ? 'stale' : index % 17 === 0 ? 'missing' : 'sharing',
      position: index % 17 === 0 ? undefined : { lat: 40.55 + random() * 0.35, lng: -74.15 + random() * 0.45 },
      updatedAtMillis: now - Math.floor(random() * 3_600_000),
      markerColor: ['green', 'yellow', 'orange'][index % 3],
      activeJob: index % 9 === 0 ? { id: `r${index}`, readableId: 1000 + index, tripStatusLabel: 'On the way' } : null,
    })),
  };
}

it('builds the source and the sidebar page for 1 500 drivers', () => {
  const raw = answer(DRIVERS).drivers;
  const times: number[] = [];
  for (let run = 0; run < 30; run += 1) {
    const started = performance.now();
    const drivers = normalizeDrivers(raw);
    driverFeatures(drivers, 'driver-42');
    driverPage(drivers.filter((driver) => matchesDriverSearch(driver, 'example')), 3);
    times.push(performance.now() - started);
  }
  console.log(`[bench] normalise + GeoJSON + sidebar page, ${DRIVERS} drivers: median ${median(times).toFixed(1)} ms, p90 ${percentile(times, 0.9).toFixed(1)} ms (30 runs; load ${loadAverage()})`);
});

it('draws the clustered map and pans it, beside the same map without drivers', async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  const cloud = await startLocalCloud({ seed: true, staticDir: join(repoRoot, 'build/app') });
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1440, height: 1000 });
    let served = answer(0);
    await page.route('**/api/drivers/live-locations**', (route) =>
      route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(served) }),
    );
    await page.goto(`${cloud.url}/#/login`);
    await page.fill('input[name=email]', cloud.adminEmail);
    await page.fill('input[name=password]', cloud.adminPassword);
    await page.click('button[type=submit]');
    await page.waitForSelector('[data-testid=live-drivers-map][data-map-state=ready]', { timeout: 120_000 });

    // Pans east and back for `ms`, one step per frame, and keeps every frame interval.
    const pan = () =>
      page.evaluate(async (ms) => {
        const canvas = document.querySelector('[data-testid=live-drivers-map] .live-drivers__canvas') as HTMLElement & {
          vectorMap: { panBy(offset: [number, number], options: { duration: number }): void; once(event: string): Promise<unknown>; jumpTo(options: object): void };
        };
        const map = canvas.vectorMap;
        map.jumpTo({ center: [-73.95, 40.72], zoom: 11 });
        await map.once('idle');
        const frames: number[] = [];
        const started = performance.now();
        let last = started;
        let step = 0;
        await new Promise<void>((done) => {
          const frame = (now: number) => {
            frames.push(now - last);
            last = now;
            step += 1;
            map.panBy([Math.floor(step / 60) % 2 === 0 ? 6 : -6, 0], { duration: 0 });
            if (now - started < ms) requestAnimationFrame(frame);
            else done();
          };
          requestAnimationFrame(frame);
        });
        return frames.slice(1);
      }, 6000);

    const refresh = async (count: number) => {
      served = answer(count);
      const started = Date.now();
      await page.click('button[title="Refresh driver locations"]');
      await page.waitForFunction(
        (expected) => document.querySelector('[data-testid=live-drivers-count]')?.textContent?.endsWith(`/${expected} linked drivers`),
        count,
      );
      // The clustered source rebuilt in the worker and drawn.
      await page.evaluate(async () => {
        const canvas = document.querySelector('[data-testid=live-drivers-map] .live-drivers__canvas') as HTMLElement & { vectorMap: { once(event: string): Promise<unknown>; triggerRepaint(): void } };
        const idle = canvas.vectorMap.once('idle');
        canvas.vectorMap.triggerRepaint();
        await idle;
      });
      return Date.now() - started;
    };

    const rounds: { empty: number[]; full: number[]; draw: number[] } = { empty: [], full: [], draw: [] };
    for (let round = 0; round < 3; round += 1) {
      await refresh(0);
      rounds.empty.push(...(await pan()));
      rounds.draw.push(await refresh(DRIVERS));
      rounds.full.push(...(await pan()));
    }
    const describe = (frames: number[]) =>
      `median ${median(frames).toFixed(1)} ms, p95 ${percentile(frames, 0.95).toFixed(1)} ms, ${frames.filter((frame) => frame > 50).length}/${frames.length} frames over 50 ms`;
    console.log(`[bench] refresh to clustered map drawn, ${DRIVERS} drivers: ${rounds.draw.map((ms) => `${ms} ms`).join(', ')}`);
    console.log(`[bench] panning, no drivers:   ${describe(rounds.empty)}`);
    console.log(`[bench] panning, ${DRIVERS} drivers: ${describe(rounds.full)}`);
    console.log(`[bench] load average: ${loadAverage()}`);
  } finally {
    await browser.close();
    await cloud.stop();
  }
});
