// The route preview against a real local cloud: the vector map (with its bundled worker) draws
// the trip from the local style, the Maps stand-in's Directions routes it, and the map's own
// source and markers hold what was drawn. The flight summary's dialog opens from a list row.
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureRouteHarness, routeHarnessDir, repoRoot } from './route-harness/build';
import { standInForMissingStyle } from './route-harness/fallbackStyle';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';

let cloud: LocalCloud;
let usedFallbackStyle = false;
let browser: LaunchedBrowser;
const screenshots = join(repoRoot, 'build/screenshots');

interface HarnessWindow {
  routeHarness: {
    state: { summaries: { summary: { source: string; pending: boolean; distanceMeters: number | null } }[]; rowClicks: number };
    trips: Record<string, Record<string, unknown>>;
    open(name: string): void;
    change(reservation: Record<string, unknown>): void;
    routeData(): Promise<{ type: string; geometry: { type: string; coordinates: number[][] } }>;
    layerPaint(): Record<string, unknown>;
    markers(): { label: string; lngLat: number[] }[];
    canvasColours(): Promise<number>;
  };
}

beforeAll(async () => {
  await ensureRouteHarness();
  cloud = await startLocalCloud({ seed: false, staticDir: routeHarnessDir });
  browser = await launchBrowser();
  await mkdir(screenshots, { recursive: true });
});

afterAll(async () => {
  if (usedFallbackStyle) console.warn('[route-map e2e] the local cloud has no /styles/liberty yet; a small fallback style was used');
  await browser?.close();
  await cloud?.stop();
});

async function openHarness(query = ''): Promise<Page> {
  const page = await browser.context.newPage();
  await standInForMissingStyle(page, () => (usedFallbackStyle = true));
  page.on('pageerror', (error) => console.error('[route harness]', error.message));
  await page.setViewportSize({ width: 1100, height: 820 });
  await page.goto(`${cloud.url}/${query}`);
  await page.waitForSelector('body[data-ready="true"]');
  return page;
}

async function openTrip(page: Page, name: string) {
  await page.evaluate((trip) => (window as unknown as HarnessWindow).routeHarness.open(trip), name);
  await page.waitForSelector('[data-testid="route-map"][data-map-state="ready"]', { timeout: 30_000 });
}

async function waitForSummary(page: Page, source: string) {
  await page.waitForFunction(
    (wanted) => (window as unknown as HarnessWindow).routeHarness.state.summaries.some((entry) => !entry.summary.pending && entry.summary.source === wanted),
    source,
    { timeout: 30_000 },
  );
}

const routeData = (page: Page) => page.evaluate(() => (window as unknown as HarnessWindow).routeHarness.routeData());
const markers = (page: Page) => page.evaluate(() => (window as unknown as HarnessWindow).routeHarness.markers());

const canvasColours = (page: Page) => page.evaluate(() => (window as unknown as HarnessWindow).routeHarness.canvasColours());

const near = (actual: number[] | undefined, lng: number, lat: number) => {
  expect(actual?.[0]).toBeCloseTo(lng, 2);
  expect(actual?.[1]).toBeCloseTo(lat, 2);
};

describe('the route preview', () => {
  it('draws the driving route with P, the placed stop and D, from the local style', async () => {
    const page = await openHarness();
    const styleAnswers: number[] = [];
    page.on('response', (response) => {
      if (response.url().endsWith('/styles/liberty')) styleAnswers.push(response.status());
    });
    const workers: string[] = [];
    page.on('worker', (worker) => workers.push(worker.url()));
    await openTrip(page, 'airport');
    await waitForSummary(page, 'google');

    const data = await routeData(page);
    expect(data.geometry.type).toBe('LineString');
    expect(data.geometry.coordinates.length).toBeGreaterThan(3);
    near(data.geometry.coordinates[0], -73.7781, 40.6413);
    near(data.geometry.coordinates.at(-1), -73.9855, 40.758);

    const placed = await markers(page);
    expect(placed.map((marker) => marker.label)).toEqual(['P', '1', 'D']);
    near(placed[1]!.lngLat, -73.9935, 40.7506); // Penn Station, placed by Directions
    expect(await page.evaluate(() => (window as unknown as HarnessWindow).routeHarness.layerPaint())).toEqual({ color: '#d8aa1d', width: 5, opacity: 0.92 });

    await expect.poll(() => page.textContent('[data-testid="route-preview-distance"]')).toMatch(/^Trip distance: [\d.,]+ miles$/);
    expect(await page.textContent('.route-map-legend')).toMatch(/Pickup\s*Drop-off\s*Stops/);
    expect(styleAnswers).toEqual([200]);
    // The worker is the bundled file on the page's own origin.
    expect(workers.some((url) => url.startsWith(`${cloud.url}/assets/maplibre-gl-worker-`))).toBe(true);

    // The map really draws: the base map and the line give many colours, not one cleared buffer.
    await page.waitForFunction(() => !document.querySelector('.route-map-notice'));
    expect(await canvasColours(page)).toBeGreaterThan(8);
    await page.screenshot({ path: join(screenshots, 'route-preview.png') });
    await page.close();
  });

  it('keeps the stored route and says why when Directions fails', async () => {
    const page = await openHarness('?standin=standin_status=ZERO_RESULTS%26standin_only=directions');
    await openTrip(page, 'stored');
    await waitForSummary(page, 'stored');
    await expect.poll(() => page.textContent('.route-map-message')).toBe('Driving route unavailable (ZERO_RESULTS). Showing the stored route.');
    const data = await routeData(page);
    expect(data.geometry.coordinates).toEqual([
      [-74.1745, 40.6895],
      [-74.08, 40.72],
      [-74.02, 40.74],
      [-73.9744, 40.7645],
    ]);
    expect((await markers(page)).map((marker) => marker.label)).toEqual(['P', '1', 'D']);
    expect(await page.textContent('[data-testid="route-preview-distance"]')).toBe('Trip distance: 15 miles');
    await page.screenshot({ path: join(screenshots, 'route-preview-failed.png') });
    await page.close();
  });

  it('applies only the newest drawing when a slow answer comes late', async () => {
    // The first Directions answer waits 5 s: long enough to outlast the change below even on a
    // busy machine.
    const page = await openHarness('?standin=standin_slow_first_ms=5000');
    await openTrip(page, 'airport');
    await page.evaluate(() => {
      const harness = (window as unknown as HarnessWindow).routeHarness;
      harness.change({ ...harness.trips.airport, waypoints: [], do: { formatted_address: 'The Plaza', coordinates: { lat: 40.7645, lng: -73.9744 } } });
    });
    await waitForSummary(page, 'google');
    // Past the slow first answer: it must not have replaced the newer route.
    await page.waitForTimeout(5500);
    const data = await routeData(page);
    near(data.geometry.coordinates.at(-1), -73.9744, 40.7645);
    expect((await markers(page)).map((marker) => marker.label)).toEqual(['P', 'D']);
    const googleSummaries = await page.evaluate(
      () => (window as unknown as HarnessWindow).routeHarness.state.summaries.filter((entry) => entry.summary.source === 'google').length,
    );
    expect(googleSummaries).toBe(1);
    await page.close();
  });

  it('draws no line for a trip without placed ends and asks for no route', async () => {
    const page = await openHarness();
    const asked: string[] = [];
    page.on('request', (request) => {
      if (request.url().includes('/maps/stand-in/')) asked.push(request.url());
    });
    await openTrip(page, 'unplaced');
    await waitForSummary(page, 'direct');
    expect((await routeData(page)).geometry.coordinates).toEqual([]);
    expect(await markers(page)).toEqual([]);
    expect(await page.textContent('[data-testid="route-preview-distance"]')).toBe('Driving distance unavailable');
    expect(asked).toEqual([]);
    await page.close();
  });
});

describe('the flight summary in a list row', () => {
  it('opens the flight details without opening the row', async () => {
    const page = await openHarness('?view=flight');
    await page.screenshot({ path: join(screenshots, 'flight-summary.png') });
    await page.click('[data-row="flight-diverted"] button[aria-label="View flight details for UAL / UA 1523"]');
    const dialog = page.locator('[data-testid="flight-details"]');
    await expect.poll(() => dialog.textContent()).toContain('Diverted arrival');
    expect(await dialog.textContent()).toContain('Original scheduled arrival');
    expect(await dialog.textContent()).toContain('Mar 5, 2025, 5:20 PM'); // the diverted arrival, Philadelphia time
    await page.screenshot({ path: join(screenshots, 'flight-details.png') });
    await page.mouse.click(8, 8); // the backdrop
    await expect.poll(() => dialog.count()).toBe(0);
    expect(await page.textContent('#row-clicks')).toBe('0');
    await page.close();
  });
});
