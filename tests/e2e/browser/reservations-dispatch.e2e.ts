// Dispatch from the reservations list against the seeded local cloud with its test hooks: offers
// to two drivers, one accepted by the driver (test hook) and assigned, the row's card following
// live; a refused action that returns the row to the server's state; flash assignments with a
// passing and a failing live TLC check. Skipped when the local cloud has no dispatch stand-in.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';
import { repoRoot } from './support/sdkHarnessBuild';

const webApiKey = 'local-cloud-web-api-key-0000000000000000';

let cloud: LocalCloud;
let browser: LaunchedBrowser;
let tenantUid = '';
let available = false;

async function hook(path: string, body: unknown, method = 'POST'): Promise<Response> {
  return fetch(`${cloud.url}/__tovra/test/${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: method === 'DELETE' ? undefined : JSON.stringify(body),
  });
}

beforeAll(async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  // `testHooks` is understood by local clouds that have the test-only routes.
  const options = { seed: true, staticDir: join(repoRoot, 'build/app'), testHooks: true };
  cloud = await startLocalCloud(options);
  const signIn = await fetch(`${cloud.url}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=${webApiKey}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: cloud.adminEmail, password: cloud.adminPassword, returnSecureToken: true }),
  });
  ({ localId: tenantUid } = (await signIn.json()) as { localId: string });
  const probe = await hook('tlc-registry', { officialSourceAvailable: true });
  available = probe.status === 200 && (probe.headers.get('content-type') ?? '').includes('json');
  browser = await launchBrowser();
}, 300_000);

afterAll(async () => {
  expect(browser?.blockedRequests ?? []).toEqual([]);
  await browser?.close();
  await cloud?.stop();
});

async function openList(): Promise<Page> {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1500, height: 950 });
  await page.goto(`${cloud.url}/#/login`);
  await page.waitForSelector('input[name=email], .desktop-shell');
  if (await page.locator('input[name=email]').count()) {
    await page.fill('input[name=email]', cloud.adminEmail);
    await page.fill('input[name=password]', cloud.adminPassword);
    await page.click('button[type=submit]');
  }
  await page.waitForSelector('.desktop-shell');
  await page.goto(`${cloud.url}/#/reservations`);
  await page.waitForSelector('[data-testid=assignment-state]', { timeout: 30_000 });
  await page.selectOption('.list-paginator select', '50');
  await page.waitForFunction(() => document.querySelectorAll('[data-testid=reservation-row]').length > 25);
  await page.waitForFunction(() => !document.body.textContent?.includes('Loading offers…'));
  return page;
}

/** A row in that dispatch state that is not a TLC trip and that earlier cases have not used. */
async function rowInState(page: Page, state: string, used: Set<string>): Promise<{ id: string; row: Locator }> {
  const ids = await page.$$eval(
    '[data-testid=reservation-row]',
    (rows, wanted) =>
      rows
        .filter((row) => row.querySelector('[data-testid=assignment-state]')?.textContent === wanted)
        .filter((row) => !row.querySelector('[data-testid=assignment-card]')?.textContent?.includes('TLC'))
        .map((row) => row.getAttribute('data-reservation-id') ?? ''),
    state,
  );
  const id = ids.find((candidate) => !used.has(candidate));
  if (!id) throw new Error(`no reservation in state ${state} on the first page`);
  used.add(id);
  return { id, row: page.locator(`[data-reservation-id="${id}"]`) };
}

const cardState = (page: Page, id: string) => page.textContent(`[data-reservation-id="${id}"] [data-testid=assignment-state]`);
const used = new Set<string>();

describe('dispatch from the reservations list', () => {
  it('offers to two drivers, one accepts, the dispatcher assigns, and the card follows live', async (context) => {
    if (!available) context.skip();
    const page = await openList();
    const { id, row } = await rowInState(page, 'Unassigned', used);
    await row.locator('button:has-text("Offer drivers")').click();
    const dialog = page.locator('[data-testid=assignment-dialog]');
    await dialog.locator('[data-testid=builder]').waitFor();
    const selectable = dialog.locator('[data-testid=candidate-card] input:not([disabled])');
    await expect.poll(() => selectable.count(), { timeout: 15_000 }).toBeGreaterThanOrEqual(2);
    for (const index of [0, 1]) {
      const card = dialog.locator('[data-testid=candidate-card]').filter({ has: page.locator('input:not([disabled])') }).nth(index);
      await card.locator('input').first().click();
      const vehicle = card.locator('select');
      if (await vehicle.count()) {
        const value = await vehicle.locator('option:not([disabled])').first().getAttribute('value');
        if (value) await vehicle.selectOption(value);
      }
    }
    await dialog.locator('input[type=number]').last().fill('55');
    await dialog.locator('button:has-text("Send offer")').click();
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => cardState(page, id)).toBe('Offered');

    // The first offered driver accepts in the driver application, which names the offer by its id
    // (read from the pipeline, then the dialog is closed while the driver answers).
    await row.locator('button:has-text("Manage offers")').click();
    await dialog.locator('[data-testid=pipeline]').waitFor();
    const offerCards = dialog.locator('[data-testid=offer-card]');
    await expect.poll(() => offerCards.count(), { timeout: 20_000 }).toBeGreaterThanOrEqual(1);
    const offerId = (await offerCards.first().getAttribute('data-offer-id')) ?? '';
    await dialog.locator('button[aria-label=Close]').click();
    await dialog.waitFor({ state: 'detached' });
    const accepted = await hook('offers/answer', { tenantUid, reservationId: id, offerId, answer: 'accept' });
    expect(accepted.status, `answering offer ${offerId}: ${await accepted.clone().text()}`).toBe(200);
    await expect
      .poll(() => page.getAttribute(`[data-reservation-id="${id}"] [data-testid=assignment-card]`, 'title'), { timeout: 20_000 })
      .toContain('Accepted offers: 1');

    await row.locator('button:has-text("Manage offers")').click();
    await dialog.locator('[data-testid=pipeline]').waitFor();
    const acceptedCard = dialog.locator(`[data-testid=offer-card][data-offer-id="${offerId}"]`);
    await expect.poll(() => acceptedCard.locator('[data-testid=offer-state]').textContent(), { timeout: 20_000 }).toBe('Accepted');
    await acceptedCard.locator('input[type=checkbox]').check();
    await dialog.locator('button:has-text("Assign user")').click();
    await expect.poll(() => cardState(page, id)).toBe('Pre assigned');

    // The driver confirms; the card follows.
    expect((await hook('offers/confirm', { tenantUid, reservationId: id })).status).toBe(200);
    await expect.poll(() => cardState(page, id), { timeout: 20_000 }).toBe('Assigned');
    await page.close();
  }, 180_000);

  it('returns the row to the server state when the company API refuses an action', async (context) => {
    if (!available) context.skip();
    const page = await openList();
    const { id, row } = await rowInState(page, 'Offered', used);
    const armed = await hook('dispatch-failures', { path: 'reservations/offers/delete', status: 500, message: 'Offer store unavailable.' });
    expect(armed.status).toBe(200);
    await row.locator('button:has-text("Manage offers")').click();
    const dialog = page.locator('[data-testid=assignment-dialog]');
    await dialog.locator('[data-testid=pipeline]').waitFor();
    await dialog.locator('label:has-text("Select all visible") input').check();
    await dialog.locator('[data-testid=selection-bar] button:has-text("Delete")').click();
    // Deleting every offer shows the row unassigned at once, then the refusal brings "Offered" back.
    await expect.poll(() => cardState(page, id), { timeout: 20_000 }).toBe('Offered');
    await expect
      .poll(() => page.getAttribute('[data-test=sync-indicator]', 'title'), { timeout: 20_000 })
      .toMatch(/Offer store unavailable\.|Could not delete the selected offer\./);
    await page.close();
  }, 180_000);

  it('flash-assigns a driver that passes the live TLC check, and refuses one that does not', async (context) => {
    if (!available) context.skip();
    const page = await openList();
    const { id, row } = await rowInState(page, 'Unassigned', used);
    await row.locator('button:has-text("Flash assignment")').click();
    const flash = page.locator('[data-testid=flash-dialog]');
    const fill = async (name: string, plate: string, licence: string, email: string) => {
      await flash.locator('input[name=flash-driver-name]').fill(name);
      await flash.locator('input[name=flash-driver-phone]').fill('+1 212 555 0188');
      await flash.locator('input[name=flash-vehicle-plate]').fill(plate);
      await flash.locator('input[name=flash-tlc-license]').fill(licence);
      await flash.locator('input[name=flash-driver-email]').fill(email);
      await flash.locator('input[name=flash-driver-amount]').fill('60');
      await flash.locator('button:has-text("Check live TLC")').click();
      await flash.locator('[data-testid=flash-result]').waitFor();
    };

    await fill('Dmitri Volkov', 'T773456C', '5809012', 'dmitri@example.com');
    expect(await flash.locator('[data-testid=flash-result]').textContent()).toContain('TLC check required');
    expect(await flash.locator('button:has-text("Flash assign")').count()).toBe(0);

    await fill('Hannah Weiss', 'T772345C', '5808901', 'hannah@example.com');
    await expect.poll(() => flash.locator('[data-testid=flash-result]').textContent()).toContain('Live TLC check passed');
    // An edit after the check hides the button until the check is repeated.
    await flash.locator('input[name=flash-driver-email]').fill('hannah.weiss@example.com');
    expect(await flash.locator('button:has-text("Flash assign")').count()).toBe(0);
    await flash.locator('button:has-text("Check live TLC")').click();
    await flash.locator('button:has-text("Flash assign")').click();
    await flash.waitFor({ state: 'detached' });
    await expect.poll(() => cardState(page, id)).toBe('Assigned');
    await expect
      .poll(() => page.getAttribute(`[data-reservation-id="${id}"] [data-testid=assignment-card]`, 'title'), { timeout: 20_000 })
      .toContain('Hannah Weiss');
    await page.close();
  }, 180_000);
});
