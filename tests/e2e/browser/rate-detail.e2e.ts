// The rate generator detail of the built workspace against a seeded local cloud: a vehicle type
// without rates is given a complete rate model tab by tab (with a pickup geofence drawn in the
// inline dialog), the list then calls it complete, the company API prices trips with it, and
// quote mode set in the detail is stored.
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { adminRest, type AdminRest } from './resources-admin-rest';
import { signInThroughForm, startWorkspace, stopWorkspace, type WorkspaceRun } from './support/workspace';
import { repoRoot } from './support/sdkHarnessBuild';

const vehicleTypeId = 'vt-e2e-coupe';
const profileId = 'cp-hudson-crown';
const manhattan = { lat: 40.758, lng: -73.9855 };

let run: WorkspaceRun;
let admin: AdminRest;
let page: Page;

beforeAll(async () => {
  run = await startWorkspace();
  admin = await adminRest(run.cloud);
  await admin.commit([
    {
      set: admin.tenant('vehicle-types', vehicleTypeId),
      record: { type: 'E2E Coupe', name: 'E2E Coupe', order: 99, passengers: 3, luggage: 2, pictures: [] },
    },
  ]);
  page = await run.browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 1000 });
  await signInThroughForm(page, run.cloud);
}, 600_000);

afterAll(async () => {
  await stopWorkspace(run);
});

const shot = (name: string) => page.screenshot({ path: join(repoRoot, `build/rate-detail-${name}.png`), fullPage: true });
const field = (label: string) => page.getByLabel(label, { exact: true });
const band = (index: number) => page.locator(`[data-band="${index}"]`);
const inputValue = (selector: string) => page.locator(selector).inputValue();

async function waitForSync(): Promise<void> {
  await page.waitForFunction(() => !document.querySelector('[data-test=sync-indicator]')?.textContent?.includes('Syncing'));
}

async function openTab(label: string): Promise<void> {
  await page.click(`.rate-tabs__tab:has-text("${label}")`);
}

async function price(reservation: Record<string, unknown>): Promise<Record<string, unknown>> {
  const signIn = await fetch(
    `${run.cloud.url}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=local-cloud-web-api-key-0000000000000000`,
    {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: run.cloud.adminEmail, password: run.cloud.adminPassword, returnSecureToken: true }),
    },
  );
  const { idToken } = (await signIn.json()) as { idToken: string };
  const answer = await fetch(`${run.cloud.url}/tovra-local/us-central1/api/widget/${admin.uid}/${profileId}/vehicle-rates`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${idToken}` },
    body: JSON.stringify({ reservation: { vehicleTypeId, day: 1_780_000_000, ...reservation } }),
  });
  const body = (await answer.json()) as { ratesPack?: { fare: Record<string, unknown> }[] };
  expect(answer.status, JSON.stringify(body)).toBe(200);
  return body.ratesPack![0]!.fare;
}

describe('rate generator detail', () => {
  it('builds a complete rate model that the list scores 100 % and the company API prices with', async () => {
    await page.goto(`${run.cloud.url}/#/rates`);
    await page.click(`.rate-row[data-vehicle-type="${vehicleTypeId}"] .rate-row__title`);
    await page.waitForSelector('.rate-detail__body');
    expect(new URL(page.url()).hash).toBe(`#/rates/${vehicleTypeId}`);
    expect(await page.textContent('[data-test=rate-summary]')).toContain('0%');

    // Distance: the base grid, two bands, and the unit there and back.
    await field('Minium rate *').fill('50');
    await field('Base rate *').fill('40');
    await field('Included mi *').fill('10');
    await page.click('text=Create first rate');
    await page.click('text=Add row');
    await field('Till mi, band 1').fill('20');
    await field('Rate per mi, band 1').fill('3');
    await field('Rate per mi, band 2').fill('2');
    expect(await band(1).textContent()).toContain('Trips greater than 20 mi');
    expect(await inputValue('[data-band="0"] .distance-bands__from input')).toBe('11');
    expect(await inputValue('[data-band="1"] .distance-bands__from input')).toBe('21');

    await page.selectOption('select[aria-label=Unit]', 'km');
    expect(await field('Included km *').inputValue()).toBe('16.09344');
    expect(await field('Till km, band 1').inputValue()).toBe('32.18688');
    expect(await field('Rate per km, band 1').inputValue()).toBe('1.864114');
    expect(await inputValue('[data-band="1"] .distance-bands__from input')).toBe('33.18688');
    await page.selectOption('select[aria-label=Unit]', 'mi');
    expect(await field('Included mi *').inputValue()).toBe('10');
    expect(await field('Till mi, band 1').inputValue()).toBe('20');
    expect(await field('Rate per mi, band 1').inputValue()).toBe('3.000001');
    await shot('distance');

    // Hourly: switched on, one price is enough.
    await openTab('Hourly');
    await page.check('input[aria-label="Hourly rates"]');
    await page.waitForSelector('text=Add at least one hourly price.');
    await field('Up to 1 hour').fill('90');
    await shot('hourly');

    // Flat rate: code, name, a pickup geofence drawn inline and Manhattan as the drop-off.
    await openTab('Flat rate');
    await page.click('text=Create first flat rate');
    await field('Code, flat rate 1').fill('E2E-CITY');
    await field('Name, flat rate 1').fill('Drawn fence to Manhattan');
    await field('Price, flat rate 1').fill('120');
    await page.locator('[data-flat-row="0"] .flat-rates__fence').first().locator('text=New geofence').click();
    await page.waitForSelector('.geofence-map[data-map-state=ready]');
    await page.click('text=Save geofence');
    await page.waitForSelector('text=Fence is required and must contain at least three points.');
    await page.fill('input[name=geofence-name]', 'E2E drawn fence');
    await page.fill('input[name=geofence-code]', 'E2E');
    for (const position of [{ x: 300, y: 120 }, { x: 420, y: 120 }, { x: 360, y: 220 }]) {
      await page.click('.geofence-canvas', { position });
    }
    await page.waitForFunction(() => document.querySelector('[data-testid=geofence-count]')?.textContent?.startsWith('3 points'));
    await shot('geofence-dialog');
    await page.click('text=Save geofence');
    await page.waitForSelector('text=Pickup geofence queued and selected.');
    expect(await page.locator('[data-flat-row="0"] input[aria-label="Search pickup geofence"]').inputValue()).toBe('E2E | E2E drawn fence');
    await page.fill('input[aria-label="Search drop-off geofence"]', 'manhattan');
    await page.click('[role=option]:has-text("MAN | Manhattan")');
    await shot('flat-rate');

    // Add-ons: the company's add-ons, merged in, all off.
    await openTab('Add ons');
    expect(await page.locator('.addon-row').count()).toBeGreaterThan(0);
    await shot('addons');

    // Extras: still two issues until waiting and stop are filled.
    await page.click('button:has-text("Next")');
    expect(await page.textContent('[data-test=tab-position]')).toBe('Extras (5 of 5)');
    await field('Per hour waiting time rate *').fill('30');
    await field('Per stop fixed rate *').fill('10');
    await shot('extras');
    expect(await page.locator('[data-test=tab-badge]').allTextContents()).toEqual(['0', '0', '0', '0', '0']);
    expect(await page.textContent('[data-test=rate-summary]')).toContain('100%');

    await page.click('button:has-text("Update rates")');
    await page.waitForSelector('text=E2E Coupe rates queued for synchronization.');
    await waitForSync();
    await page.goto(`${run.cloud.url}/#/rates`);
    const row = page.locator(`.rate-row[data-vehicle-type="${vehicleTypeId}"]`);
    await expect.poll(() => row.textContent()).toContain('Rates complete');
    expect(await row.textContent()).toContain('100%');

    // The company API prices with the stored model: the bands beyond the base price …
    const byDistance = await price({
      distanceMeters: 30 * 1609.344,
      pu: { coordinates: { lat: 41.2, lng: -74.5 } },
      do: { coordinates: { lat: 41.3, lng: -74.6 } },
    });
    expect((byDistance.rateSpread as { rate: number }[]).map((line) => line.rate)).toEqual([40, 30, 20]);
    // … and the flat rate from anywhere inside the drawn fence to Manhattan.
    const fence = await admin.read(admin.tenant('geofences', (await storedFlatRow()).pu));
    const corners = (fence.path as { arrayValue: { values: { mapValue: { fields: Record<string, { doubleValue?: number; integerValue?: string }> } }[] } })
      .arrayValue.values.map(({ mapValue }) => ({
        lat: Number(mapValue.fields.lat!.doubleValue ?? mapValue.fields.lat!.integerValue),
        lng: Number(mapValue.fields.lng!.doubleValue ?? mapValue.fields.lng!.integerValue),
      }));
    expect(corners).toHaveLength(3);
    const inside = {
      lat: corners.reduce((sum, point) => sum + point.lat, 0) / 3,
      lng: corners.reduce((sum, point) => sum + point.lng, 0) / 3,
    };
    const flat = await price({ distanceMeters: 5000, pu: { coordinates: inside }, do: { coordinates: manhattan } });
    expect(flat.activeFlatRate).toMatchObject({ code: 'E2E-CITY', price: 120 });
  });

  it('stores quote mode switched in the detail', async () => {
    await page.goto(`${run.cloud.url}/#/rates/${vehicleTypeId}`);
    await page.waitForSelector('.rate-detail__body');
    await page.check('input[aria-label="Request quote mode"]');
    await page.waitForSelector('text=Paused by quote mode');
    await openTab('Distance');
    expect(await field('Minium rate *').isDisabled()).toBe(true);
    await shot('quote-mode');
    await page.click('button:has-text("Update and exit")');
    await page.waitForURL(/#\/rates$/);
    await waitForSync();
    await page.reload();
    const row = page.locator(`.rate-row[data-vehicle-type="${vehicleTypeId}"]`);
    await expect.poll(() => row.textContent()).toContain('Quote mode ready');
    expect(await row.locator('input[role=switch]').isChecked()).toBe(true);

    await page.goto(`${run.cloud.url}/#/rates/${vehicleTypeId}`);
    await page.waitForSelector('.rate-detail__body');
    expect(await page.isChecked('input[aria-label="Request quote mode"]')).toBe(true);
    await openTab('Distance');
    // The prices stay stored under quote mode.
    expect(await field('Minium rate *').inputValue()).toBe('50');
    const quoted = await price({ distanceMeters: 5000, pu: { coordinates: manhattan }, do: { coordinates: manhattan } });
    expect(quoted.requestQuote).toBe(true);
  });
});

async function storedFlatRow(): Promise<{ pu: string; do: string }> {
  const fields = await admin.read(admin.tenant('vehicle-types', vehicleTypeId));
  const rates = (fields.rates as { mapValue: { fields: Record<string, unknown> } }).mapValue.fields;
  const row = (rates.flat as { arrayValue: { values: { mapValue: { fields: Record<string, { stringValue?: string }> } }[] } }).arrayValue
    .values[0]!.mapValue.fields;
  return { pu: row.pu!.stringValue ?? '', do: row.do!.stringValue ?? '' };
}
