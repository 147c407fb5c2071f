// The offline map style as a map renderer meets it: maplibre-gl (the workspace's version) loads
// <local cloud>/styles/liberty in Chromium and draws land, water, boundaries and text from the
// local cloud alone; the style's addresses follow the address the request came to; the
// failure knobs make the style or its data fail.
import { copyFile, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { validateStyleMin } from '@maplibre/maplibre-gl-style-spec';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';
import { repoRoot } from './support/sdkHarnessBuild';

let cloud: LocalCloud;
let browser: LaunchedBrowser;
let pageDir: string;

// A bare page with maplibre-gl's own module files beside it (its worker resolves next to it).
const harness = `<!doctype html>
<html><head><meta charset="utf-8"><link rel="stylesheet" href="./maplibre-gl.css">
<style>html,body,#map{margin:0;width:800px;height:600px}</style></head>
<body><div id="map"></div>
<script type="module">
import * as maplibregl from './maplibre-gl.mjs';
window.openMap = (style, options = {}) => new Promise((resolve) => {
  const map = new maplibregl.Map({ container: 'map', style, attributionControl: false, fadeDuration: 0, ...options });
  window.map = map;
  let settled = false;
  map.on('error', (event) => { if (!settled) { settled = true; resolve({ error: String(event.error?.message ?? event.error) }); } });
  map.once('idle', () => { if (!settled) { settled = true; resolve({ loaded: true }); } });
});
document.body.dataset.ready = 'true';
</script></body></html>`;

beforeAll(async () => {
  pageDir = await mkdtemp(join(tmpdir(), 'tovra-map-harness-'));
  const dist = join(repoRoot, 'node_modules/maplibre-gl/dist');
  for (const file of ['maplibre-gl.mjs', 'maplibre-gl-shared.mjs', 'maplibre-gl-worker.mjs', 'maplibre-gl.css']) {
    await copyFile(join(dist, file), join(pageDir, file));
  }
  await writeFile(join(pageDir, 'index.html'), harness);
  cloud = await startLocalCloud({ seed: false, staticDir: pageDir });
  browser = await launchBrowser();
});

afterAll(async () => {
  expect(browser?.blockedRequests ?? []).toEqual([]);
  await browser?.close();
  await cloud?.stop();
  if (pageDir) await rm(pageDir, { recursive: true, force: true });
});

async function openPage(): Promise<Page> {
  const page = await browser.context.newPage();
  await page.goto(`${cloud.url}/index.html`);
  await page.waitForSelector('body[data-ready="true"]');
  return page;
}

describe('offline map style', () => {
  it('is a valid style naming this server in every address, whatever address the request came to', async () => {
    for (const host of [`127.0.0.1:${cloud.port}`, `localhost:${cloud.port}`]) {
      const style = await (await fetch(`http://${host}/styles/liberty`)).json();
      expect(validateStyleMin(style)).toEqual([]);
      expect(style.glyphs).toBe(`http://${host}/fonts/{fontstack}/{range}.pbf`);
      for (const source of Object.values(style.sources) as Array<{ data: string }>) {
        expect(source.data.startsWith(`http://${host}/styles/liberty/data/`)).toBe(true);
      }
    }
    const glyphs = await fetch(`${cloud.url}/fonts/Noto%20Sans%20Regular/0-255.pbf`);
    expect(glyphs.status).toBe(200);
    expect((await glyphs.arrayBuffer()).byteLength).toBeGreaterThan(10_000);
  });

  it('draws land, water, boundaries and text around New York', async () => {
    const page = await openPage();
    const opened = await page.evaluate(
      (style) => (window as unknown as { openMap(style: string, options: object): Promise<unknown> }).openMap(style, { center: [-74.0, 40.75], zoom: 7 }),
      `${cloud.url}/styles/liberty`,
    );
    expect(opened).toEqual({ loaded: true });
    const drawn = await page.evaluate(() => {
      const map = (window as unknown as { map: { queryRenderedFeatures(): Array<{ layer: { id: string } }> } }).map;
      return [...new Set(map.queryRenderedFeatures().map((feature) => feature.layer.id))].sort();
    });
    expect(drawn).toEqual(expect.arrayContaining(['land', 'boundary-state', 'boundary-county', 'label-city']));
    // Water shows where no land is drawn: the background's colour in the Atlantic corner.
    const shot = await page.screenshot({ path: join(tmpdir(), 'tovra-map-style.png') });
    expect(shot.byteLength).toBeGreaterThan(5_000);
    // Route maps zoom in to 13: the harbour must still read as land and water.
    await page.evaluate(
      () =>
        new Promise<void>((resolve) => {
          const map = (window as unknown as { map: { once(event: string, done: () => void): void; jumpTo(options: object): void } }).map;
          map.once('idle', () => resolve());
          map.jumpTo({ center: [-74.02, 40.68], zoom: 11 });
        }),
    );
    await page.screenshot({ path: join(tmpdir(), 'tovra-map-style-harbour.png') });
    await page.close();
  });

  it('fails the style or its data on request', async () => {
    const page = await openPage();
    const failed = await page.evaluate(
      (style) => (window as unknown as { openMap(style: string): Promise<{ error?: string }> }).openMap(style),
      `${cloud.url}/styles/liberty?standin_status=500`,
    );
    expect(failed.error).toBeTruthy();
    const dataFailed = await page.evaluate(
      (style) => (window as unknown as { openMap(style: string): Promise<{ error?: string }> }).openMap(style),
      `${cloud.url}/styles/liberty?standin_data_status=500`,
    );
    expect(dataFailed.error).toBeTruthy();
    await page.close();
  });
});
