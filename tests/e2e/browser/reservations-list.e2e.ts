// The reservations list of the built workspace against the seeded local cloud: filtering,
// searching and paging, an inline status change that persists, a bulk cancellation, the
// column layout surviving a reload, and the CSV export.
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';
import { repoRoot } from './support/sdkHarnessBuild';

const webApiKey = 'local-cloud-web-api-key-0000000000000000';
const screenshots = process.env['TOVRA_SCREENSHOT_DIR'];

let cloud: LocalCloud;
let browser: LaunchedBrowser;
let token = '';
let tenantUid = '';

beforeAll(async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  cloud = await startLocalCloud({ seed: true, staticDir: join(repoRoot, 'build/app') });
  const signIn = await fetch(`${cloud.url}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=${webApiKey}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: cloud.adminEmail, password: cloud.adminPassword, returnSecureToken: true }),
  });
  ({ localId: tenantUid, idToken: token } = (await signIn.json()) as { localId: string; idToken: string });
  browser = await launchBrowser();
}, 300_000);

afterAll(async () => {
  expect(browser?.blockedRequests ?? []).toEqual([]);
  await browser?.close();
  await cloud?.stop();
});

/** One stored reservation, read back through Firestore's REST interface. */
async function storedReservation(id: string): Promise<Record<string, { stringValue?: string; nullValue?: null }>> {
  const response = await fetch(`${cloud.url}/v1/projects/tovra-local/databases/(default)/documents/users/${tenantUid}/reservations/${id}`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  expect(response.status).toBe(200);
  return ((await response.json()) as { fields: Record<string, { stringValue?: string }> }).fields;
}

async function openList(): Promise<Page> {
  const page = await browser.context.newPage();
  page.on('dialog', (dialog) => void dialog.accept());
  await page.goto(`${cloud.url}/#/login`);
  // The browser context keeps the session of an earlier case.
  await page.waitForSelector('input[name=email], .desktop-shell');
  if (await page.locator('input[name=email]').count()) {
    await page.fill('input[name=email]', cloud.adminEmail);
    await page.fill('input[name=password]', cloud.adminPassword);
    await page.click('button[type=submit]');
  }
  await page.waitForSelector('.desktop-shell');
  await page.goto(`${cloud.url}/#/reservations`);
  await page.waitForSelector('[data-testid=reservation-row]', { timeout: 30_000 });
  return page;
}

const rowIds = (page: Page) => page.$$eval('[data-testid=reservation-row]', (rows) => rows.map((row) => row.getAttribute('data-reservation-id') ?? ''));
const firstNumber = (page: Page) => page.textContent('[data-testid=reservation-row] [data-column=id]');

async function shoot(page: Page, name: string): Promise<void> {
  if (screenshots) await page.screenshot({ path: join(screenshots, `${name}.png`) });
}

describe('reservations list', () => {
  it('shows upcoming reservations by day, then filters, searches and pages', async () => {
    const page = await openList();
    await page.setViewportSize({ width: 1500, height: 950 });
    expect(await page.textContent('[data-testid=query-summary]')).toBe(
      'Showing Upcoming reservations · All statuses · All payments · sorted by Pickup date ↑',
    );
    expect(await page.locator('[data-testid=reservation-row]').count()).toBe(25);
    expect(await page.locator('[data-testid=day-heading]').first().textContent()).toMatch(/^\w+day, \w+ \d{1,2}, \d{4}\s*\d+ reservations?$/);
    expect(await page.locator('[data-testid=relative-label]').first().textContent()).toMatch(/^(IN .+|NOW|.+ AGO)$/);
    await page.waitForSelector('[data-testid=assignment-state]');
    await shoot(page, 'list');

    // The docked bar mirrors the table's sideways scrolling. How far the table overflows at a
    // given width depends on the seeded texts, so a narrower window makes the overflow certain.
    await page.setViewportSize({ width: 1100, height: 950 });
    const ranges = () =>
      page.evaluate(() => {
        const region = document.querySelector('.table-region') as HTMLElement;
        const mirror = document.querySelector('.mirror-scroll') as HTMLElement;
        return { mirror: mirror.scrollWidth - mirror.clientWidth, region: region.scrollWidth - region.clientWidth };
      });
    await expect.poll(async () => (await ranges()).region).toBeGreaterThan(100);
    await expect.poll(async () => {
      const { mirror, region } = await ranges();
      return Math.abs(mirror - region);
    }).toBeLessThanOrEqual(4);
    const regionLeft = await page.evaluate(() => {
      const region = document.querySelector('.table-region') as HTMLElement;
      const mirror = document.querySelector('.mirror-scroll') as HTMLElement;
      mirror.scrollLeft = 30;
      mirror.dispatchEvent(new Event('scroll'));
      return region.scrollLeft;
    });
    expect(regionLeft).toBe(30);
    await page.setViewportSize({ width: 1500, height: 950 });

    // Paging.
    expect(await page.textContent('[data-testid=page-of]')).toMatch(/^Page 1 of (\d+)$/);
    const firstPage = await rowIds(page);
    await page.click('button[aria-label="Next page"]');
    await page.waitForFunction(() => document.querySelector('[data-testid=page-of]')?.textContent?.startsWith('Page 2'));
    await page.waitForFunction((ids) => document.querySelector('[data-testid=reservation-row]')?.getAttribute('data-reservation-id') !== ids[0], firstPage);
    expect((await rowIds(page)).some((id) => firstPage.includes(id))).toBe(false);

    // A status filter: every row then shows it.
    await page.selectOption('select[name=reservation-status]', { label: 'Pending' });
    await page.waitForFunction(() => document.querySelector('[data-testid=query-summary]')?.textContent?.includes('· Pending ·'));
    await page.waitForFunction(() =>
      [...document.querySelectorAll('[data-testid=reservation-row] [data-column=statuses] .status-select__label')].every((label) => label.textContent === 'Pending'),
    );
    expect(await page.textContent('[data-testid=page-of]')).toMatch(/^Page 1 of/);

    // Search by the number of the first pending reservation.
    const number = ((await firstNumber(page)) ?? '').replace('#', '').trim();
    await page.fill('input[name=reservation-search]', number);
    await page.waitForFunction((wanted) => new URLSearchParams(location.hash.split('?')[1]).get('search') === wanted, number);
    await page.waitForFunction((wanted) => document.querySelector('[data-testid=reservation-row] [data-column=id]')?.textContent?.trim() === `#${wanted}`, number);
    expect(await page.textContent('[data-testid=query-summary]')).toContain(`matching “${number}”`);
    await page.close();
  });

  it('keeps the filters and the column layout across a reload', async () => {
    const page = await openList();
    if (await page.locator('button[aria-label="Clear search"]').count()) await page.click('button[aria-label="Clear search"]');
    await page.selectOption('select[name=date-range]', 'all-time');
    await page.selectOption('select[name=sort-order]', 'desc');
    await page.click('button:has-text("Columns")');
    await page.check('[data-testid=column-picker] label:has-text("PU / ST / DO") input');
    await shoot(page, 'column-picker');
    await page.click('[data-testid=column-picker] button[aria-label=Close]');
    await page.waitForFunction(() => document.querySelector('[data-testid=query-summary]')?.textContent?.includes('All-time reservations'));
    await page.waitForFunction(() => document.querySelector('[data-testid=query-summary]')?.textContent?.endsWith('↓'));
    await page.reload();
    await page.waitForSelector('[data-testid=reservation-row] [data-column=route]');
    expect(await page.textContent('[data-testid=query-summary]')).toMatch(/^Showing All-time reservations .* sorted by Pickup date ↓$/);
    // The hidden toolbar leaves the summary and its buttons in the top bar, also after a reload.
    await page.click('button:has-text("Hide toolbar")');
    await page.waitForSelector('#topbar-view-actions [data-testid=query-summary]');
    await shoot(page, 'toolbar-hidden');
    await page.reload();
    await page.waitForSelector('#topbar-view-actions button:has-text("Show toolbar")');
    expect(await page.locator('input[name=reservation-search]').count()).toBe(0);
    await page.click('#topbar-view-actions button:has-text("Show toolbar")');
    await page.waitForSelector('input[name=reservation-search]');
    // Put the list back as the other cases expect it.
    await page.selectOption('select[name=date-range]', 'upcoming');
    await page.selectOption('select[name=sort-order]', 'asc');
    await page.selectOption('select[name=reservation-status]', '');
    await page.waitForFunction(() => document.querySelector('[data-testid=query-summary]')?.textContent?.endsWith('Pickup date ↑'));
    await page.close();
  });

  it('changes a trip status inline and the change persists', async () => {
    const page = await openList();
    const row = page.locator('[data-testid=reservation-row]').first();
    const id = (await row.getAttribute('data-reservation-id')) ?? '';
    await row.locator('button[aria-label="Change trip status"]').click();
    await page.selectOption('select[aria-label="Trip status"]', { label: 'On the way' });
    await shoot(page, 'status-select');
    await page.click('button:has-text("Save status")');
    await page.waitForFunction(
      (wanted) => document.querySelector(`[data-reservation-id="${wanted}"] [data-column=tripStatus] .status-select__label`)?.textContent === 'On the way',
      id,
    );
    await expect.poll(async () => (await storedReservation(id))['tripStatus']?.stringValue ?? '', { timeout: 15_000 }).not.toBe('');
    const tripStatus = (await storedReservation(id))['tripStatus']?.stringValue;
    await page.reload();
    // After the status catalog has loaded, the stored id reads as its name again.
    await page.waitForFunction(
      (wanted) => document.querySelector(`[data-reservation-id="${wanted}"] [data-column=tripStatus] .status-select__label`)?.textContent === 'On the way',
      id,
    );
    expect(tripStatus).toBeTruthy();
    await page.close();
  });

  it('cancels one reservation in bulk', async () => {
    const page = await openList();
    // A confirmed booking of the company: which rows come first depends on the time of day, and
    // some seeded trips (imported records without a company profile) cannot be cancelled.
    const row = page
      .locator('[data-testid=reservation-row]')
      .filter({ has: page.locator('[data-column=statuses] .status-select__label', { hasText: /^Confirmed$/ }) })
      .first();
    const id = (await row.getAttribute('data-reservation-id')) ?? '';
    await row.locator('.cell--select input').check();
    expect(await page.textContent('[data-testid=bulk-bar]')).toContain('1 selected');
    await page.click('[data-testid=bulk-bar] button:has-text("Cancel selected")');
    await page.waitForSelector('[data-testid=bulk-bar]', { state: 'detached' });
    await page.waitForFunction(
      (wanted) => document.querySelector(`[data-reservation-id="${wanted}"] [data-column=statuses] .status-select__label`)?.textContent === 'Cancelled',
      id,
    );
    expect(await page.locator('[data-testid=list-error]').count()).toBe(0);
    await page.close();
  });

  it('opens the assignment and flash assignment dialogs from a row', async () => {
    const page = await openList();
    await page.setViewportSize({ width: 1500, height: 950 });
    const row = page.locator('[data-testid=reservation-row]').first();
    const number = ((await row.locator('[data-column=id]').textContent()) ?? '').trim();
    await row.locator('[data-testid=assignment-card] button').first().click();
    const dialog = page.locator('[data-testid=assignment-dialog]');
    await dialog.waitFor();
    expect(await dialog.locator('#assignment-heading').textContent()).toBe(`Reservation ${number}`);
    await page.waitForFunction(() => !document.body.textContent?.includes('Loading assignment resources…'));
    await shoot(page, 'assignment-dialog');
    await dialog.locator('button:has-text("Direct assignment")').first().click();
    expect(await dialog.textContent()).toContain('Send and manage a direct assignment');
    await dialog.locator('.assignment-dialog__footer button:has-text("Close")').click();
    await dialog.waitFor({ state: 'detached' });

    await row.locator('button:has-text("Flash assignment")').click();
    const flash = page.locator('[data-testid=flash-dialog]');
    await flash.waitFor();
    await flash.locator('button:has-text("Check live TLC")').click();
    expect(await flash.textContent()).toContain('Complete all six required fields before the live TLC check.');
    await flash.locator('input[name=flash-driver-name]').fill('Hannah Weiss');
    await shoot(page, 'flash-dialog');
    expect(await flash.locator('button:has-text("Flash assign")').count()).toBe(0);
    await flash.locator('button:has-text("Cancel")').click();
    await flash.waitFor({ state: 'detached' });
    await page.close();
  });

  it('opens the route preview from a row and draws the trip from local data', async () => {
    const page = await openList();
    await page.setViewportSize({ width: 1500, height: 950 });
    const row = page.locator('[data-testid=reservation-row]').first();
    const number = ((await row.locator('[data-column=id]').textContent()) ?? '').trim();
    await row.locator('.cell--actions button:has-text("Route")').click();
    const preview = page.locator('[data-testid=route-preview]');
    await preview.waitFor();
    expect(await preview.locator('h2').textContent()).toBe(`Reservation ${number}`);
    expect(await preview.locator('li').first().textContent()).toMatch(/^PU\s*\S/);
    // The map's own state: the base style loaded, the route source holds a line, and the markers stand.
    await preview.locator('[data-testid=route-map][data-map-state=ready]').waitFor({ timeout: 30_000 });
    await expect.poll(() => preview.locator('[data-testid=route-map]').getAttribute('data-route-source'), { timeout: 30_000 }).toMatch(/^(direct|google)$/);
    expect(Number(await preview.locator('[data-testid=route-map]').getAttribute('data-route-points'))).toBeGreaterThanOrEqual(2);
    const markers = await page.$$eval('[data-route-marker]', (found) => found.map((marker) => (marker as HTMLElement).dataset.routeMarker));
    expect(markers[0]).toBe('P');
    expect(markers.at(-1)).toBe('D');
    await shoot(page, 'route-preview');
    await page.keyboard.press('Escape');
    await preview.waitFor({ state: 'detached' });
    await page.close();
  });

  it('exports the page as CSV', async () => {
    const page = await openList();
    const shown = await page.locator('[data-testid=reservation-row]').count();
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('button:has-text("Export")')]);
    expect(download.suggestedFilename()).toMatch(/^tovra-reservations-\d{4}-\d{2}-\d{2}\.csv$/);
    const csv = await readFile(await download.path(), 'utf8');
    expect(csv.startsWith('\uFEFF"Reservation","Pickup date","Pickup","Drop-off","Passenger","Status","Total"\r\n')).toBe(true);
    expect(csv.split('\r\n')).toHaveLength(shown + 1);
    expect(await page.textContent('[data-testid=list-success]')).toContain(`${download.suggestedFilename()} downloaded.`);
    await page.close();
  });
});
