// The booking widget and QR-code stand-ins as a company's website meets them: embed code of the
// copied form pasted into a blank page on another origin, and the QR image as an <img>.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';

let cloud: LocalCloud;
let browser: LaunchedBrowser;
let pageDir: string;

// The embed code's shape: a script element with id "widget-script", its data-config and an
// onload call of the entry point with the container's id. `config` is the data-config text.
const embedPage = (config: string) => `<!doctype html><html><head></head><body>
<div id="widget-container"></div>
<script>(function () {
  var script = document.createElement('script');
  script.id = 'widget-script';
  script.src = location.origin.replace('127.0.0.1', 'localhost') + '/latest/widget.iife.js?ts=' + Date.now();
  script.async = true;
  script.setAttribute('data-config', ${JSON.stringify(config)});
  script.onload = function () { window.injected = window.TovraWidget.inject('widget-container'); };
  document.head.appendChild(script);
})();</script></body></html>`;

beforeAll(async () => {
  pageDir = await mkdtemp(join(tmpdir(), 'tovra-widget-page-'));
  const good = { user: 'UID1', company: 'p1', googleMapsApiKey: 'local-maps-browser-key' };
  await writeFile(join(pageDir, 'good.html'), embedPage(JSON.stringify(good)));
  await writeFile(join(pageDir, 'hostile.html'), embedPage(JSON.stringify({ user: '<img src=x onerror="window.owned=1">', company: 'p1' })));
  await writeFile(join(pageDir, 'broken.html'), embedPage('{not json'));
  cloud = await startLocalCloud({ seed: false, staticDir: pageDir });
  browser = await launchBrowser();
});

afterAll(async () => {
  expect(browser?.blockedRequests ?? []).toEqual([]);
  await browser?.close();
  await cloud?.stop();
  await rm(pageDir, { recursive: true, force: true });
});

async function placeholder(file: string) {
  const page = await browser.context.newPage();
  await page.goto(`${cloud.url}/${file}`);
  await page.waitForFunction(() => 'injected' in window);
  const box = page.locator('#widget-container > section');
  const result = {
    injected: await page.evaluate(() => (window as any).injected),
    state: await box.getAttribute('data-state'),
    user: await box.getAttribute('data-user'),
    company: await box.getAttribute('data-company'),
    text: await box.innerText(),
    owned: await page.evaluate(() => (window as any).owned ?? null),
  };
  await page.close();
  return result;
}

describe('booking widget stand-in', () => {
  it('renders what the embed code names, never the maps key, and text as text', async () => {
    const good = await placeholder('good.html');
    expect(good).toMatchObject({ injected: true, state: 'ready', user: 'UID1', company: 'p1', owned: null });
    expect(good.text).toContain('Maps key: present');
    expect(good.text).not.toContain('local-maps-browser-key');

    const hostile = await placeholder('hostile.html');
    expect(hostile.owned).toBeNull();
    expect(hostile.text).toContain('<img src=x');

    const broken = await placeholder('broken.html');
    expect(broken).toMatchObject({ injected: false, state: 'error' });
    expect(broken.text).toContain("The widget's data-config is not valid JSON.");
  });
});

describe('QR-code stand-in', () => {
  it('draws a PNG of the requested size for an <img>, and refuses bad sizes', async () => {
    const page = await browser.context.newPage();
    await page.goto(`${cloud.url}/good.html`);
    const data = encodeURIComponent(`${cloud.url}/passenger-app?ownerId=U1&name=Hudson%20Crown`);
    const size = await page.evaluate(async (source) => {
      const image = new Image();
      image.src = source;
      await image.decode();
      return [image.naturalWidth, image.naturalHeight];
    }, `${cloud.url}/v1/create-qr-code/?size=220x220&margin=12&data=${data}`);
    expect(size).toEqual([220, 220]);
    const refused = await fetch(`${cloud.url}/v1/create-qr-code/?size=220x100&data=x`);
    expect(refused.status).toBe(400);
    expect((await refused.json()).message).toContain('"size"');
    await page.close();
  });
});
