// The dashboard of the built workspace against the seeded demo company: the live driver map's
// clustered source follows the local cloud's position store, a driver moved through the test
// hook follows after a refresh, selecting the driver on a trip draws that trip, and the upcoming
// strip and the income widget show the seeded month. The map is checked through its sources,
// not its pixels.
import { execFileSync } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';
import { repoRoot } from './support/sdkHarnessBuild';

const screenshots = join(repoRoot, 'tests/e2e/artifacts');

let cloud: LocalCloud;
let browser: LaunchedBrowser;
let page: Page;
let seeded = { total: 0, located: 0 };

interface SourcePoint {
  uid: string;
  coordinates: [number, number];
}

interface MapView {
  points: SourcePoint[];
  clusters: number[];
  routePoints: number;
}

/** The driver source's data and the clusters the map made of it at its current zoom. */
function mapView(): Promise<MapView> {
  return page.evaluate(async () => {
    type Feature = { properties: Record<string, unknown>; geometry: { coordinates: [number, number] } };
    const canvas = document.querySelector('[data-testid=live-drivers-map] .live-drivers__canvas') as HTMLElement & {
      vectorMap?: {
        getSource(id: string): { getData(): Promise<{ features: Feature[] }> } | undefined;
        querySourceFeatures(id: string): Feature[];
        getSource(id: 'live-driver-route'): { getData(): Promise<{ geometry: { coordinates: unknown[] } }> } | undefined;
      };
    };
    const map = canvas.vectorMap;
    if (!map) return { points: [], clusters: [], routePoints: 0 };
    const data = await map.getSource('live-drivers')!.getData();
    const route = (await (map.getSource('live-driver-route') as unknown as { getData(): Promise<{ geometry: { coordinates: unknown[] } }> }).getData()) ?? null;
    return {
      points: data.features.map((feature) => ({ uid: String(feature.properties['uid']), coordinates: feature.geometry.coordinates })),
      clusters: map
        .querySourceFeatures('live-drivers')
        .filter((feature) => feature.properties['cluster'])
        .map((feature) => Number(feature.properties['point_count'])),
      routePoints: route?.geometry.coordinates.length ?? 0,
    };
  });
}

beforeAll(async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  await mkdir(screenshots, { recursive: true });
  cloud = await startLocalCloud({ seed: true, testHooks: true, staticDir: join(repoRoot, 'build/app') });
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 1000 });
  await page.goto(`${cloud.url}/#/login`);
  await page.fill('input[name=email]', cloud.adminEmail);
  await page.fill('input[name=password]', cloud.adminPassword);
  await page.click('button[type=submit]');
  await page.waitForSelector('[data-testid=live-drivers-map][data-map-state=ready]', { timeout: 60_000 });
  seeded = await seededDrivers();
}, 600_000);

/** The company's linked drivers as the live-locations endpoint answers them. */
async function seededDrivers(): Promise<{ total: number; located: number }> {
  const signIn = await fetch(`${cloud.url}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=local-cloud-web-api-key-0000000000000000`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: cloud.adminEmail, password: cloud.adminPassword, returnSecureToken: true }),
  });
  const { idToken } = (await signIn.json()) as { idToken: string };
  const answer = await fetch(`${cloud.url}/tovra-local/us-central1/api/drivers/live-locations`, { headers: { Authorization: `Bearer ${idToken}` } });
  const { drivers } = (await answer.json()) as { drivers: { position?: unknown }[] };
  return { total: drivers.length, located: drivers.filter((driver) => driver.position).length };
}

afterAll(async () => {
  expect(browser?.blockedRequests ?? []).toEqual([]);
  await browser?.close();
  await cloud?.stop();
});

describe('dashboard', () => {
  it('draws the linked drivers from the position store, clustered, and follows a moved driver', async () => {
    const rows = page.locator('.driver-row');
    await expect
      .poll(() => page.textContent('[data-testid=live-drivers-count]'), { timeout: 20_000 })
      .toMatch(new RegExp(`^\\d+/${seeded.total} linked drivers$`));
    // Every driver with a stored position is on the map; one seeded driver never shared.
    expect(seeded.located).toBeGreaterThanOrEqual(6);
    await expect.poll(async () => (await mapView()).points.length, { timeout: 20_000 }).toBe(seeded.located);
    // Four drivers in Midtown make a cluster at the fitted zoom.
    await expect.poll(async () => Math.max(0, ...(await mapView()).clusters), { timeout: 20_000 }).toBeGreaterThanOrEqual(3);
    expect(await page.textContent('.live-drivers__pager')).toContain(`1–5 of ${seeded.total}`);
    await page.screenshot({ path: join(screenshots, 'dashboard.png'), fullPage: true });

    // The stale driver (listed after the sharing ones) reports again from Central Park.
    await page.click('button[title="Next driver page"]');
    const stale = page.locator('.driver-row', { hasText: /Last shared \d+h ago/ });
    const uid = await stale.first().getAttribute('data-driver-uid');
    const name = await stale.first().locator('strong').textContent();
    expect(uid).toBeTruthy();
    const moved = await fetch(`${cloud.url}/__tovra/test/driver-positions`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ driverUid: uid, lat: 40.7812, lng: -73.9665 }),
    });
    expect(moved.status, await moved.text()).toBe(200);
    await page.click('button[title="Refresh driver locations"]');
    await expect
      .poll(async () => (await mapView()).points.find((point) => point.uid === uid)?.coordinates, { timeout: 20_000 })
      .toEqual([-73.9665, 40.7812]);
    await page.fill('input[aria-label="Search by name or email"]', name ?? '');
    await expect.poll(() => rows.first().textContent()).toMatch(/Updated (just now|\d+m ago)/);
    expect(await rows.count()).toBe(1);
    await page.fill('input[aria-label="Search by name or email"]', '');
  });

  it('draws the active trip of the driver selected on it', async () => {
    const working = page.locator('.driver-row', { has: page.locator('button[title="Fit active route"]') });
    await expect.poll(() => working.count(), { timeout: 20_000 }).toBe(1);
    expect(await working.textContent()).toMatch(/Reservation #\d+ · On the way/);
    await working.locator('button[title="Fit active route"]').click();
    await expect.poll(() => working.getAttribute('aria-pressed')).toBe('true');
    await expect.poll(() => page.locator('[data-route-marker]').allTextContents()).toEqual(expect.arrayContaining(['PU', 'DO']));
    // The straight line through the stops is replaced by the Directions stand-in's road path.
    await expect.poll(async () => (await mapView()).routePoints, { timeout: 20_000 }).toBeGreaterThan(2);
    await page.screenshot({ path: join(screenshots, 'dashboard-route.png') });
  });

  it('shows the upcoming reservations and this month’s income of the seed', async () => {
    const cards = page.locator('[data-testid=upcoming-card]');
    await expect.poll(() => cards.count(), { timeout: 20_000 }).toBeGreaterThan(1);
    expect(await cards.count()).toBeLessThanOrEqual(12);
    expect(await page.textContent('[data-testid=upcoming-count]')).toMatch(/^\d+ upcoming$/);
    expect(await page.textContent('[data-testid=upcoming-position]')).toBe(`1 / ${await cards.count()}`);
    expect(await cards.first().textContent()).toMatch(/Reservation #\d+/);
    await page.click('button[title="Next reservations"]');
    await expect.poll(() => page.textContent('[data-testid=upcoming-position]')).toBe(`2 / ${await cards.count()}`);

    const widget = page.locator('[data-testid=income-widget]');
    await expect.poll(() => widget.locator('.income-widget__net-value').textContent(), { timeout: 20_000 }).toMatch(/\$[\d,]+/);
    expect(Number((await widget.locator('dd').nth(3).textContent())?.replace(/,/g, ''))).toBeGreaterThan(0);
    expect(await page.textContent('[data-testid=metric-linked-drivers] .dashboard-metric__value')).toBe(String(seeded.total));
    await page.locator('[data-testid=metric-clients]').scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(screenshots, 'dashboard-lower.png') });
  });
});
