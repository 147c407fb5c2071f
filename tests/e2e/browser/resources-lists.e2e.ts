// The resource lists of the built workspace against a real local cloud: titles from the
// catalog, search through members that are not shown, paging through a long list, a change
// by another client arriving live, drag-and-drop order and switches that survive a reload,
// and a switch whose write the server refuses rolling back with the server's message.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { adminRest, type AdminRest } from './resources-admin-rest';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';
import { repoRoot } from './support/sdkHarnessBuild';

let cloud: LocalCloud;
let browser: LaunchedBrowser;
let admin: AdminRest;

beforeAll(async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  cloud = await startLocalCloud({ seed: true, staticDir: join(repoRoot, 'build/app') });
  admin = await adminRest(cloud);
  await admin.createClient({ firstName: 'Ada', lastName: 'Lovelace', email: 'ada@analytical.test', phone: '+1 212 555 0101' });
  await admin.createClient({ firstName: 'Grace', lastName: 'Hopper', email: 'grace@cobol.test', phone: '+1 212 555 0102' });
  await admin.commit([
    ...['Test Sedan', 'Test SUV', 'Test Sprinter'].map((type, index) => ({
      set: admin.tenant('vehicle-types', `test-vt-${index + 1}`),
      record: { type, description: `${type} for the list test`, passengers: 3 + index, luggage: 2, order: 101 + index },
    })),
    {
      set: admin.tenant('fleet', 'test-fleet-1'),
      record: { name: 'Black Escalade', mainInfo: { plate: 'T700123C', brand: 'Cadillac', carModel: 'Escalade' }, order: 1 },
    },
    {
      set: admin.tenant('geofences', 'test-jfk'),
      record: { name: 'JFK Test Airport', code: 'JFKT', path: [], paths: [], order: 1 },
    },
    ...['airport-fee', 'broken-fee'].map((id, index) => ({
      set: admin.tenant('taxes', id),
      record: { name: index === 0 ? 'Test airport fee' : 'Test broken fee', type: 'fixed', value: 5, enabled: false, order: 1 + index },
    })),
    ...Array.from({ length: 64 }, (_, index) => ({
      set: admin.tenant('add-ons', `test-addon-${String(index + 1).padStart(2, '0')}`),
      record: { name: `Test add-on ${String(index + 1).padStart(2, '0')}`, order: index + 1 },
    })),
  ]);
  browser = await launchBrowser();
  // Building the front end on a busy machine can take most of the default hook time.
}, 300_000);

afterAll(async () => {
  expect(browser?.blockedRequests ?? []).toEqual([]);
  await browser?.close();
  await cloud?.stop();
});

let signedInPage: Page | undefined;

async function workspacePage(): Promise<Page> {
  if (signedInPage) return signedInPage;
  const page = await browser.context.newPage();
  await page.goto(`${cloud.url}/#/login`);
  await page.fill('input[name=email]', cloud.adminEmail);
  await page.fill('input[name=password]', cloud.adminPassword);
  await page.click('button[type=submit]');
  await page.waitForSelector('.desktop-shell');
  signedInPage = page;
  return page;
}

/** Opens an address and waits until the list of that kind has its first snapshot on screen. */
async function openList(page: Page, address: string, resourceKey = address.split('/').pop()): Promise<void> {
  await page.goto(`${cloud.url}/#${address}`);
  const list = `.resource-list[data-resource="${resourceKey}"]`;
  await page.waitForSelector(`${list} .resource-list__rows, ${list} .resource-list__empty`);
}

// The machine may be busy: a live change or a reload can take seconds to reach the screen.
const eventually = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 20_000 });

const rowLabels = (page: Page) => page.$$eval('.resource-row__label', (labels) => labels.map((label) => label.textContent));
const rowOf = (page: Page, label: string) => page.locator('.resource-row', { hasText: label });

describe('resource lists', () => {
  it('shows each kind under its own title and finds records by members that are not shown', async () => {
    const page = await workspacePage();
    await openList(page, '/resources/clients');
    expect(await page.textContent('.topbar__title')).toBe('Clients');
    expect(await page.textContent('.topbar .eyebrow')).toBe('Company management');
    expect(await page.$('.resource-row__handle')).toBeNull();
    await page.fill('input[type=search]', 'LOVELACE');
    await eventually(() => rowLabels(page)).toEqual(['Ada']);
    expect(await page.textContent('[data-test=record-count]')).toBe('1 records');

    await openList(page, '/resources/vehicleTypes');
    expect(await page.textContent('.topbar__title')).toBe('Vehicle types');
    expect(await page.getAttribute('.desktop-shell', 'class')).toContain('desktop-shell--enlarged');
    await page.fill('input[type=search]', 'sprinter for the list');
    await eventually(() => rowLabels(page)).toEqual(['Test Sprinter']);

    await openList(page, '/resources/fleet');
    expect(await page.textContent('.topbar__title')).toBe('Fleet');
    expect(await rowOf(page, 'Black Escalade').locator('.resource-chip').allTextContents()).toEqual(['Cadillac', 'T700123C']);

    await openList(page, '/geofences', 'geofences');
    expect(new URL(page.url()).hash).toBe('#/resources/geofences');
    expect(await page.textContent('.topbar__title')).toBe('Geofences');
    expect(await page.textContent('a.nav-entry[aria-current=page]')).toContain('Geofences');
    expect(await rowLabels(page)).toContain('JFK Test Airport');
  });

  it('pages through a long list and shows another client\'s change without a reload', async () => {
    const page = await workspacePage();
    await openList(page, '/resources/addons');
    await page.fill('input[type=search]', 'test add-on');
    await page.waitForSelector('.resource-list[data-search="test add-on"]');
    await eventually(() => page.textContent('.paginator-range')).toBe('Showing 1–10 of 64');
    for (const range of ['11–20', '21–30', '31–40', '41–50', '51–60', '61–64']) {
      await page.click('button[aria-label="Next page"]');
      await eventually(() => page.textContent('.paginator-range')).toBe(`Showing ${range} of 64`);
    }
    expect(await rowLabels(page)).toEqual(['Test add-on 61', 'Test add-on 62', 'Test add-on 63', 'Test add-on 64']);
    expect(await page.isDisabled('button[aria-label="Next page"]')).toBe(true);

    await page.selectOption('.paginator-size select', '50');
    expect(await page.textContent('.paginator-range')).toBe('Showing 1–50 of 64');

    await admin.commit([{ set: admin.tenant('add-ons', 'test-addon-65'), record: { name: 'Test add-on 65', order: 65 } }]);
    await eventually(() => page.textContent('.paginator-range')).toBe('Showing 1–50 of 65');
  });

  it('keeps a dragged order across a reload', async () => {
    const page = await workspacePage();
    await openList(page, '/resources/vehicleTypes');
    await page.fill('input[type=search]', 'for the list test');
    await eventually(() => rowLabels(page)).toEqual(['Test Sedan', 'Test SUV', 'Test Sprinter']);
    await rowOf(page, 'Test Sprinter').dragTo(rowOf(page, 'Test Sedan'));
    await eventually(() => rowLabels(page)).toEqual(['Test Sprinter', 'Test Sedan', 'Test SUV']);
    const storedOrder = async (id: string) => Number((await admin.read(admin.tenant('vehicle-types', id)))['order']?.['integerValue']);
    await eventually(async () => (await storedOrder('test-vt-3')) < (await storedOrder('test-vt-1'))).toBe(true);
    expect(page.url()).toContain('/resources/vehicleTypes');

    await page.reload();
    await page.waitForSelector('.resource-row');
    await page.fill('input[type=search]', 'for the list test');
    await eventually(() => rowLabels(page)).toEqual(['Test Sprinter', 'Test Sedan', 'Test SUV']);
  });

  it('flips a switch that persists, and rolls back a switch whose write the server refuses', async () => {
    const page = await workspacePage();
    await openList(page, '/resources/taxes');
    expect(await page.textContent('.topbar__title')).toBe('Taxes and fees');
    const airportSwitch = page.getByRole('switch', { name: 'Enable Test airport fee' });
    await airportSwitch.click();
    await eventually(() => page.getByRole('switch', { name: 'Disable Test airport fee' }).textContent()).toContain('Enabled');
    await eventually(async () => (await admin.read(admin.tenant('taxes', 'airport-fee')))['enabled']).toEqual({ booleanValue: true });
    await page.reload();
    await eventually(() => page.getByRole('switch', { name: 'Disable Test airport fee' }).count()).toBe(1);

    // The write for this record is sent to a document the server does not have, as if the
    // record had been removed server-side a moment before; the row stays on screen.
    await page.route('**/google.firestore.v1.Firestore/Write/channel**', async (route) => {
      const body = route.request().postData() ?? '';
      if (body.includes('broken-fee')) await route.continue({ postData: body.replaceAll('broken-fee', 'broken-fee-removed') });
      else await route.continue();
    });
    await page.getByRole('switch', { name: 'Enable Test broken fee' }).click();
    await eventually(() => page.textContent('[data-test=list-error]')).toContain('No document to update');
    await eventually(() => page.getByRole('switch', { name: 'Enable Test broken fee' }).textContent()).toContain('Disabled');
    expect(await page.textContent('[data-test=sync-indicator]')).toContain('Sync failed');
    expect((await admin.read(admin.tenant('taxes', 'broken-fee')))['enabled']).toEqual({ booleanValue: false });
    await page.unroute('**/google.firestore.v1.Firestore/Write/channel**');
  });
});
