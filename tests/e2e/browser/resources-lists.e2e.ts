// The resource lists of the built workspace against a real local cloud: titles from the
// catalog, search through members that are not shown, paging through a long list, a change
// by another client arriving live, drag-and-drop order and switches that survive a reload,
// and a switch whose write the server refuses rolling back with the server's message.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';
import { repoRoot } from './support/sdkHarnessBuild';

const projectId = 'tovra-local';
const webApiKey = 'local-cloud-web-api-key-000000000000000';

let cloud: LocalCloud;
let browser: LaunchedBrowser;
let admin: { uid: string; idToken: string };

type Plain = null | boolean | number | string | Plain[] | { [member: string]: Plain };

// Firestore's REST value encoding, enough for the records written here.
function firestoreValue(value: Plain): Record<string, unknown> {
  if (value === null) return { nullValue: null };
  if (typeof value === 'boolean') return { booleanValue: value };
  if (typeof value === 'number') return Number.isInteger(value) ? { integerValue: String(value) } : { doubleValue: value };
  if (typeof value === 'string') return { stringValue: value };
  if (Array.isArray(value)) return { arrayValue: { values: value.map(firestoreValue) } };
  return { mapValue: { fields: firestoreFields(value) } };
}

function firestoreFields(record: { [member: string]: Plain }): Record<string, unknown> {
  return Object.fromEntries(Object.entries(record).map(([member, value]) => [member, firestoreValue(value)]));
}

const documentName = (path: string) => `projects/${projectId}/databases/(default)/documents/${path}`;

async function signInAsAdmin(): Promise<{ uid: string; idToken: string }> {
  const response = await fetch(`${cloud.url}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=${webApiKey}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: cloud.adminEmail, password: cloud.adminPassword, returnSecureToken: true }),
  });
  const body = (await response.json()) as { localId: string; idToken: string };
  expect(response.status).toBe(200);
  return { uid: body.localId, idToken: body.idToken };
}

/** Writes as another client of the same company would: the admin's token, Firestore's REST commit. */
async function commitAsAdmin(writes: Array<{ set: string; record: { [member: string]: Plain } } | { remove: string }>) {
  const response = await fetch(`${cloud.url}/v1/projects/${projectId}/databases/(default)/documents:commit`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${admin.idToken}` },
    body: JSON.stringify({
      writes: writes.map((write) =>
        'set' in write
          ? { update: { name: documentName(write.set), fields: firestoreFields(write.record) } }
          : { delete: documentName(write.remove) },
      ),
    }),
  });
  expect(response.status, await response.clone().text()).toBe(200);
}

async function readAsAdmin(path: string): Promise<Record<string, Record<string, unknown>>> {
  const response = await fetch(`${cloud.url}/v1/${documentName(path)}`, {
    headers: { Authorization: `Bearer ${admin.idToken}` },
  });
  expect(response.status).toBe(200);
  return ((await response.json()) as { fields: Record<string, Record<string, unknown>> }).fields;
}

async function createClient(client: Record<string, string>): Promise<void> {
  const response = await fetch(`${cloud.url}/${projectId}/us-central1/api/clients`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${admin.idToken}` },
    body: JSON.stringify({ client: { type: 'individual', additionalPhone: '', name: '', ...client }, passengers: [], adminUid: admin.uid }),
  });
  expect(response.status, await response.clone().text()).toBe(200);
}

const tenant = (collection: string, id: string) => `users/${admin.uid}/${collection}/${id}`;

beforeAll(async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  cloud = await startLocalCloud({ seed: true, staticDir: join(repoRoot, 'build/app') });
  admin = await signInAsAdmin();
  await createClient({ firstName: 'Ada', lastName: 'Lovelace', email: 'ada@analytical.test', phone: '+1 212 555 0101' });
  await createClient({ firstName: 'Grace', lastName: 'Hopper', email: 'grace@cobol.test', phone: '+1 212 555 0102' });
  await commitAsAdmin([
    ...['Test Sedan', 'Test SUV', 'Test Sprinter'].map((type, index) => ({
      set: tenant('vehicle-types', `test-vt-${index + 1}`),
      record: { type, description: `${type} for the list test`, passengers: 3 + index, luggage: 2, order: 101 + index },
    })),
    {
      set: tenant('fleet', 'test-fleet-1'),
      record: { name: 'Black Escalade', mainInfo: { plate: 'T700123C', brand: 'Cadillac', carModel: 'Escalade' }, order: 1 },
    },
    {
      set: tenant('geofences', 'test-jfk'),
      record: { name: 'JFK Test Airport', code: 'JFKT', path: [], paths: [], order: 1 },
    },
    ...['airport-fee', 'broken-fee'].map((id, index) => ({
      set: tenant('taxes', id),
      record: { name: index === 0 ? 'Test airport fee' : 'Test broken fee', type: 'fixed', value: 5, enabled: false, order: 1 + index },
    })),
    ...Array.from({ length: 64 }, (_, index) => ({
      set: tenant('add-ons', `test-addon-${String(index + 1).padStart(2, '0')}`),
      record: { name: `Test add-on ${String(index + 1).padStart(2, '0')}`, order: index + 1 },
    })),
  ]);
  browser = await launchBrowser();
});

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
    await expect.poll(() => rowLabels(page)).toEqual(['Ada']);
    expect(await page.textContent('[data-test=record-count]')).toBe('1 records');

    await openList(page, '/resources/vehicleTypes');
    expect(await page.textContent('.topbar__title')).toBe('Vehicle types');
    expect(await page.getAttribute('.desktop-shell', 'class')).toContain('desktop-shell--enlarged');
    await page.fill('input[type=search]', 'sprinter for the list');
    await expect.poll(() => rowLabels(page)).toEqual(['Test Sprinter']);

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
    await expect.poll(() => page.textContent('.paginator-range')).toBe('Showing 1–10 of 64');
    for (let next = 0; next < 6; next += 1) await page.click('button[aria-label="Next page"]');
    expect(await page.textContent('.paginator-range')).toBe('Showing 61–64 of 64');
    expect(await rowLabels(page)).toEqual(['Test add-on 61', 'Test add-on 62', 'Test add-on 63', 'Test add-on 64']);
    expect(await page.isDisabled('button[aria-label="Next page"]')).toBe(true);

    await page.selectOption('.paginator-size select', '50');
    expect(await page.textContent('.paginator-range')).toBe('Showing 1–50 of 64');

    await commitAsAdmin([{ set: tenant('add-ons', 'test-addon-65'), record: { name: 'Test add-on 65', order: 65 } }]);
    await expect.poll(() => page.textContent('.paginator-range')).toBe('Showing 1–50 of 65');
  });

  it('keeps a dragged order across a reload', async () => {
    const page = await workspacePage();
    await openList(page, '/resources/vehicleTypes');
    await page.fill('input[type=search]', 'for the list test');
    await expect.poll(() => rowLabels(page)).toEqual(['Test Sedan', 'Test SUV', 'Test Sprinter']);
    await rowOf(page, 'Test Sprinter').dragTo(rowOf(page, 'Test Sedan'));
    await expect.poll(() => rowLabels(page)).toEqual(['Test Sprinter', 'Test Sedan', 'Test SUV']);
    await expect.poll(() => page.textContent('[data-test=sync-indicator]')).toContain('Synced');
    expect(page.url()).toContain('/resources/vehicleTypes');

    await page.reload();
    await page.waitForSelector('.resource-row');
    await page.fill('input[type=search]', 'for the list test');
    await expect.poll(() => rowLabels(page)).toEqual(['Test Sprinter', 'Test Sedan', 'Test SUV']);
  });

  it('flips a switch that persists, and rolls back a switch whose write the server refuses', async () => {
    const page = await workspacePage();
    await openList(page, '/resources/taxes');
    expect(await page.textContent('.topbar__title')).toBe('Taxes and fees');
    const airportSwitch = page.getByRole('switch', { name: 'Enable Test airport fee' });
    await airportSwitch.click();
    await expect.poll(() => page.getByRole('switch', { name: 'Disable Test airport fee' }).textContent()).toContain('Enabled');
    await expect.poll(async () => (await readAsAdmin(tenant('taxes', 'airport-fee')))['enabled']).toEqual({ booleanValue: true });
    await page.reload();
    await expect.poll(() => page.getByRole('switch', { name: 'Disable Test airport fee' }).count()).toBe(1);

    // The write for this record is sent to a document the server does not have, as if the
    // record had been removed server-side a moment before; the row stays on screen.
    await page.route('**/google.firestore.v1.Firestore/Write/channel**', async (route) => {
      const body = route.request().postData() ?? '';
      if (body.includes('broken-fee')) await route.continue({ postData: body.replaceAll('broken-fee', 'broken-fee-removed') });
      else await route.continue();
    });
    await page.getByRole('switch', { name: 'Enable Test broken fee' }).click();
    await expect.poll(() => page.textContent('[data-test=list-error]')).toContain('No document to update');
    await expect.poll(() => page.getByRole('switch', { name: 'Enable Test broken fee' }).textContent()).toContain('Disabled');
    expect(await page.textContent('[data-test=sync-indicator]')).toContain('Sync failed');
    expect((await readAsAdmin(tenant('taxes', 'broken-fee')))['enabled']).toEqual({ booleanValue: false });
    await page.unroute('**/google.firestore.v1.Firestore/Write/channel**');
  });
});
