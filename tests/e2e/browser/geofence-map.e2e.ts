// The geofence map against a real local cloud: the vector map from the local style, fences
// drawn by clicks and refined by dragging, undo, the auto fence from the Maps and boundaries
// stand-ins, the read-only preview, and hand drawing without the Maps script.
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureGeofenceHarness, geofenceHarnessDir, repoRoot } from './geofence-harness/build';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';

interface Point {
  lat: number;
  lng: number;
}

interface HarnessWindow {
  geofenceHarness: {
    state: { outputs: Point[][][]; boundaries: { startIndex: number; ringCount: number; data: Record<string, unknown> }[] };
    setValue(rings: unknown): void;
    value(): Point[][];
    pixel(lat: number, lng: number): { x: number; y: number };
    sourceData(): Promise<{ features: { properties: { index: number }; geometry: { type: string; coordinates: unknown } }[] }>;
    layers(): (string | null)[];
  };
}

let cloud: LocalCloud;
let browser: LaunchedBrowser;
const screenshots = join(repoRoot, 'build/screenshots');

beforeAll(async () => {
  await ensureGeofenceHarness();
  cloud = await startLocalCloud({ seed: false, staticDir: geofenceHarnessDir });
  browser = await launchBrowser();
  await mkdir(screenshots, { recursive: true });
}, 240_000);

afterAll(async () => {
  await browser?.close();
  await cloud?.stop();
});

async function openHarness(query = ''): Promise<Page> {
  const page = await browser.context.newPage();
  page.on('pageerror', (error) => console.error('[geofence harness]', error.message));
  await page.setViewportSize({ width: 1100, height: 760 });
  await page.goto(`${cloud.url}/${query}`);
  await page.waitForSelector('body[data-ready="true"]');
  await page.waitForSelector('[data-testid="geofence-map"][data-map-state="ready"]', { timeout: 30_000 });
  return page;
}

const harness = <T>(page: Page, read: (h: HarnessWindow['geofenceHarness']) => T) =>
  page.evaluate(`(${read.toString()})(window.geofenceHarness)`) as Promise<Awaited<T>>;
const lastOutput = (page: Page) => harness(page, (h) => h.state.outputs[h.state.outputs.length - 1]);
const featureTypes = async (page: Page) => (await harness(page, (h) => h.sourceData())).features.map((f) => f.geometry.type);
const footer = (page: Page) => page.locator('[data-testid="geofence-count"]').textContent();

describe('the geofence map', () => {
  it('draws by clicks, drags a vertex, undoes, and builds an auto fence for Manhattan', async () => {
    const page = await openHarness();
    expect(await harness(page, (h) => h.layers())).toEqual(['fill', 'line']);
    const canvas = (await page.locator('.geofence-canvas').boundingBox())!;
    const at = (dx: number, dy: number) => page.mouse.click(canvas.x + canvas.width / 2 + dx, canvas.y + canvas.height / 2 + dy);

    await at(-120, -60);
    await at(120, -60);
    await expect.poll(() => featureTypes(page)).toEqual(['LineString']);
    await at(0, 90);
    await expect.poll(() => featureTypes(page)).toEqual(['Polygon']);
    expect(await footer(page)).toBe('3 points · 1 ring');
    expect(await page.locator('.fence-vertex').evaluateAll((nodes) => nodes.map((node) => node.getAttribute('title')))).toEqual([
      'Fence point 1',
      'Fence point 2',
      'Fence point 3',
    ]);

    // Drag the second vertex 80 px down: only that point moves, once released.
    const drawn = (await lastOutput(page))!;
    const vertex = (await page.locator('.fence-vertex[title="Fence point 2"]').boundingBox())!;
    await page.mouse.move(vertex.x + vertex.width / 2, vertex.y + vertex.height / 2);
    await page.mouse.down();
    for (let step = 1; step <= 8; step++) await page.mouse.move(vertex.x + vertex.width / 2, vertex.y + vertex.height / 2 + step * 10);
    await page.mouse.up();
    await expect.poll(async () => (await lastOutput(page))![0]![1]!.lat).toBeLessThan(drawn[0]![1]!.lat);
    const dragged = (await lastOutput(page))!;
    expect(dragged[0]![0]).toEqual(drawn[0]![0]);
    expect(dragged[0]![2]).toEqual(drawn[0]![2]);
    expect(dragged[0]![1]!.lng).toBeCloseTo(drawn[0]![1]!.lng, 6);
    expect(dragged[0]).toHaveLength(3);

    await page.getByRole('button', { name: 'Undo point' }).click();
    expect(await footer(page)).toBe('2 points · 1 ring');
    await expect.poll(() => featureTypes(page)).toEqual(['LineString']);
    await page.screenshot({ path: join(screenshots, 'geofence-map-drawn.png') });

    // "Manhattan" geocodes to a place in the borough (a sublocality), so the city's boundary wins:
    // New York City, whose outline is two rings (Staten Island apart), each closed.
    await page.getByPlaceholder('Type place to add auto fence').fill('Manhattan');
    await page.getByPlaceholder('Type place to add auto fence').press('Enter');
    await expect.poll(() => harness(page, (h) => h.state.boundaries.length), { timeout: 15_000 }).toBe(1);
    const [event] = await harness(page, (h) => h.state.boundaries);
    expect(event).toMatchObject({ startIndex: 0, ringCount: 2, data: { geometry: { lat: expect.any(Number), lng: expect.any(Number) } } });
    expect(event!.data.name).toContain('Manhattan');
    expect(event!.data.formatted_address).toBe(event!.data.name);
    expect(event!.data.reference).not.toBe('');
    const fence = (await lastOutput(page))!;
    expect(fence).toHaveLength(2);
    for (const ring of fence) expect(ring[ring.length - 1]).toEqual(ring[0]);
    expect(await page.getByRole('button', { name: 'Create fence' }).isEnabled()).toBe(true);
    await expect.poll(() => featureTypes(page)).toEqual(['Polygon', 'Polygon']);
    await page.waitForTimeout(700); // the fit animation
    await page.screenshot({ path: join(screenshots, 'geofence-map-auto-fence.png') });
    await page.close();
  });

  it('shows a failed boundary request and keeps the drawing; draws by hand without the Maps script', async () => {
    const page = await openHarness('?standin=standin_script%3D404');
    const canvas = (await page.locator('.geofence-canvas').boundingBox())!;
    for (const [dx, dy] of [[-50, -50], [50, -50], [0, 50]]) await page.mouse.click(canvas.x + canvas.width / 2 + dx!, canvas.y + canvas.height / 2 + dy!);
    expect(await footer(page)).toBe('3 points · 1 ring');
    await page.getByRole('button', { name: 'Add hexagon' }).click();
    expect(await footer(page)).toBe('9 points · 2 rings');
    await page.getByPlaceholder('Type place to add auto fence').fill('Brooklyn');
    await page.getByPlaceholder('Type place to add auto fence').press('Enter');
    await expect.poll(() => page.getByRole('alert').textContent()).toBe('Google Maps could not be loaded.');
    expect(await footer(page)).toBe('9 points · 2 rings');
    await page.close();

    // With the Maps script, the boundary service answering 500 is reported with its status.
    const failing = await openHarness();
    await failing.route('**/v1/boundaries/part-of?*', (route) => route.continue({ url: `${route.request().url()}&standin_status=500` }));
    failing.mouse.click(canvas.x + canvas.width / 2, canvas.y + canvas.height / 2);
    await expect.poll(() => footer(failing)).toBe('1 points · 1 ring');
    await failing.getByPlaceholder('Type place to add auto fence').fill('Brooklyn');
    await failing.getByPlaceholder('Type place to add auto fence').press('Enter');
    await expect.poll(() => failing.getByRole('alert').textContent(), { timeout: 15_000 }).toBe('Boundary service failed (500).');
    expect(await footer(failing)).toBe('1 points · 1 ring');
    await failing.close();
  });

  it('previews read-only: no tools, no clicks, fixed vertices, fitted to an outside change', async () => {
    const page = await openHarness('?readOnly&points=12');
    expect(await page.getByPlaceholder('Type place to add auto fence').count()).toBe(0);
    expect(await page.locator('[data-testid="geofence-count"]').count()).toBe(0);
    expect(await page.locator('.geofence-help').textContent()).toBe('12 polygon points');
    const canvas = (await page.locator('.geofence-canvas').boundingBox())!;
    await page.mouse.click(canvas.x + 40, canvas.y + 40);
    const vertex = (await page.locator('.fence-vertex').first().boundingBox())!;
    await page.mouse.move(vertex.x + 7, vertex.y + 7);
    await page.mouse.down();
    await page.mouse.move(vertex.x + 80, vertex.y + 80, { steps: 5 });
    await page.mouse.up();
    expect(await harness(page, (h) => h.state.outputs.length)).toBe(0);

    // An outside value far away: the map follows it.
    await harness(page, (h) => h.setValue([[{ lat: 34.0, lng: -118.3 }, { lat: 34.1, lng: -118.2 }, { lat: 34.0, lng: -118.1 }]]));
    await expect.poll(() => page.locator('.geofence-help').textContent()).toBe('3 polygon points');
    await page.waitForTimeout(700);
    const inside = await harness(page, (h) => h.pixel(34.05, -118.2));
    expect(inside.x).toBeGreaterThan(canvas.x);
    expect(inside.x).toBeLessThan(canvas.x + canvas.width);
    expect(inside.y).toBeGreaterThan(canvas.y);
    expect(inside.y).toBeLessThan(canvas.y + canvas.height);
    await page.screenshot({ path: join(screenshots, 'geofence-map-read-only.png') });
    await page.close();
  });
});
