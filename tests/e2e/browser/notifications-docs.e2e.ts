// The bell, the notifications view and the Docs library of the built workspace against a seeded
// local cloud. The platform writes notifications and the workspace may not create them, so the
// test emits them through the local cloud's test hook.
import { execFileSync } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { crc32, deflateSync } from 'node:zlib';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { adminRest, type AdminRest, type Plain } from './resources-admin-rest';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';
import { repoRoot } from './support/sdkHarnessBuild';

const screenshots = join(repoRoot, 'tests/e2e/artifacts');

let cloud: LocalCloud;
let browser: LaunchedBrowser;
let admin: AdminRest;
let reservationId = '';

type Fields = { [member: string]: Plain };

/** Emits notices the way the platform does, through the local cloud's test hook. */
async function emitNotices(notices: Record<string, Fields>): Promise<void> {
  for (const [id, notification] of Object.entries(notices)) {
    const response = await fetch(`${cloud.url}/__tovra/test/notifications`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ tenantUid: admin.uid, id, notification }),
    });
    expect(response.status, await response.text()).toBe(200);
  }
}

/** A small solid-colour PNG, so the thumbnails have something to show. */
function solidPng(red: number, green: number, blue: number, size = 48): Buffer {
  const chunk = (type: string, data: Buffer) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const typed = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const checksum = Buffer.alloc(4);
    checksum.writeUInt32BE(crc32(typed) >>> 0);
    return Buffer.concat([length, typed, checksum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array.from({ length: size }, () => [red, green, blue]).flat())]);
  const pixels = deflateSync(Buffer.concat(Array.from({ length: size }, () => row)));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', pixels),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const pdf = Buffer.from(`%PDF-1.4\n1 0 obj <<>> endobj\n${'% padding\n'.repeat(40_000)}trailer <<>>\n%%EOF\n`);

beforeAll(async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  await mkdir(screenshots, { recursive: true });
  cloud = await startLocalCloud({ seed: true, testHooks: true, staticDir: join(repoRoot, 'build/app') });
  admin = await adminRest(cloud);
  const minute = 60;
  const now = Math.floor(Date.now() / 1000);
  // The demo company comes with notices and documents of its own; this test starts without them.
  const cleared = await fetch(`${cloud.url}/__tovra/test/activity`, {
    method: 'DELETE',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ tenantUid: admin.uid }),
  });
  expect(cleared.status, await cleared.text()).toBe(200);
  reservationId = await admin.firstId('reservations');
  expect(reservationId).not.toBe('');
  await emitNotices({
    'n-reservation': {
      message: `Reservation ${reservationId} was created`,
      type: 'reservation',
      typeLabel: 'Reservation',
      target: reservationId,
      readed: false,
      created_at: now - minute,
      user: { email: 'dispatch@tovra.local' },
    },
    'n-client': {
      message: 'Client Ada Moss was updated',
      type: 'client-updated',
      typeLabel: 'Client',
      entityType: 'client',
      clientId: 'client-001',
      readed: false,
      created_at: now - 5 * minute,
    },
    'n-tax': { message: 'Tax NY sales changed', type: 'tax', typeLabel: 'Tax', readed: false, created_at: now - 9 * minute },
    'n-old': { message: 'Partner linked', type: 'user-linking', typeLabel: 'Partner', readed: true, created_at: now - 60 * minute },
    'n-archived': {
      message: 'Vehicle removed',
      type: 'vehicle',
      readed: false,
      dismissed: false,
      dismissed_at: String((now - minute) * 1000),
      created_at: now - 90 * minute,
    },
  });
  browser = await launchBrowser();
}, 600_000);

afterAll(async () => {
  expect(browser?.blockedRequests ?? []).toEqual([]);
  await browser?.close();
  await cloud?.stop();
});

async function signIn(): Promise<Page> {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1360, height: 860 });
  await page.goto(`${cloud.url}/#/login`);
  // The browser profile keeps the session between the tests.
  await page.waitForSelector('input[name=email], .desktop-shell');
  if (await page.$('input[name=email]')) {
    await page.fill('input[name=email]', cloud.adminEmail);
    await page.fill('input[name=password]', cloud.adminPassword);
    await page.click('button[type=submit]');
  }
  await page.waitForSelector('.desktop-shell');
  return page;
}

const badge = (page: Page) => page.locator('[data-test=notification-badge]');

describe('notifications', () => {
  it('opens a reservation notice, and the badge follows the server through "Mark all read"', async () => {
    const page = await signIn();
    await expect.poll(() => badge(page).textContent(), { timeout: 20_000 }).toBe('3');

    await page.click('[data-test=notification-bell]');
    const entries = page.locator('[data-test=notification-entry]');
    await expect.poll(() => entries.count()).toBe(4);
    expect(await entries.first().textContent()).toContain(`Reservation ${reservationId} was created`);
    await page.screenshot({ path: join(screenshots, 'notification-bell.png') });

    await entries.first().click();
    await page.waitForURL(`**/#/reservations/${reservationId}`);
    await expect.poll(() => badge(page).textContent()).toBe('2');
    const opened = () => admin.read(admin.tenant('notifications', 'n-reservation'));
    await expect.poll(async () => (await opened())['readed']).toEqual({ booleanValue: true });
    expect((await opened())['readed_at']?.['stringValue']).toMatch(/^\d{13}$/);

    await page.click('[data-test=notification-bell]');
    await page.click('button:has-text("Mark all read")');
    await expect.poll(() => badge(page).count()).toBe(0);
    // The SDK shows its own pending writes at once; the server's copy follows.
    const storedReadFlag = async (id: string) => (await admin.read(admin.tenant('notifications', id)))['readed'];
    await expect.poll(() => storedReadFlag('n-tax')).toEqual({ booleanValue: true });
    expect(await storedReadFlag('n-client')).toEqual({ booleanValue: true });
    // The dismissed notice is not visible, so "Mark all read" leaves it alone.
    expect(await storedReadFlag('n-archived')).toEqual({ booleanValue: false });

    await page.click('button:has-text("View all notifications")');
    await page.waitForURL('**/#/notifications');
    const card = (key: string) => page.textContent(`[data-test=notifications-${key}] .summary-card__value`);
    await expect.poll(() => card('active')).toBe('4');
    expect(await card('unread')).toBe('0');
    expect(await card('dismissed')).toBe('1');

    const clientRow = page.locator('[data-test=notice-row]', { hasText: 'Client Ada Moss' });
    await clientRow.locator('button:has-text("Mark unread")').click();
    await expect.poll(() => card('unread')).toBe('1');
    await clientRow.locator('button:has-text("Dismiss")').click();
    await expect.poll(() => card('dismissed')).toBe('2');
    const client = () => admin.read(admin.tenant('notifications', 'n-client'));
    await expect.poll(async () => (await client())['dismissed']).toEqual({ booleanValue: true });
    expect((await client())['readed_at']).toHaveProperty('nullValue');
    expect((await client())['dismissed_at']?.['stringValue']).toMatch(/^\d{13}$/);

    await page.selectOption('select[aria-label=Status]', 'all');
    await page.screenshot({ path: join(screenshots, 'notifications-view.png'), fullPage: true });
    await page.close();
  });
});

describe('docs library', () => {
  it('creates a folder, uploads two images and a PDF with progress, reorders, renames and deletes', async () => {
    const page = await signIn();
    await page.goto(`${cloud.url}/#/docs-library`);
    await page.waitForSelector('text=Your library is ready');

    await page.click('button:has-text("New folder")');
    await page.fill('input[aria-label="Folder name"]', '  Brand assets ');
    await page.click('button:has-text("Create folder")');
    await page.waitForSelector('text=Folder “Brand assets” created.');
    await page.click('.docs-card__name:has-text("Brand assets")');
    await page.waitForSelector('text=This folder is empty');

    // Every progress text the panel shows is kept, however briefly it is there.
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { progressSeen: string[] }).progressSeen = seen;
      new MutationObserver(() => {
        const panel = document.querySelector('[data-test=docs-upload-progress]');
        if (panel?.textContent) seen.push(panel.textContent.replace(/\s+/g, ' ').trim());
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await page.setInputFiles('[data-test=docs-file-input]', [
      { name: 'logo-teal.png', mimeType: 'image/png', buffer: solidPng(32, 150, 140) },
      { name: 'logo-amber.png', mimeType: 'image/png', buffer: solidPng(220, 150, 40) },
      { name: 'rate-card.pdf', mimeType: 'application/pdf', buffer: pdf },
    ]);
    await page.waitForSelector('text=3 files uploaded.', { timeout: 30_000 });
    const progress = await page.evaluate(() => (window as unknown as { progressSeen: string[] }).progressSeen);
    expect(progress.some((text) => /logo-teal\.png.*\d+ %/.test(text))).toBe(true);
    expect(progress.some((text) => /rate-card\.pdf.*\d+ %/.test(text))).toBe(true);

    const names = () => page.locator('.docs-card__name').allTextContents();
    await expect.poll(names).toEqual(['logo-teal.png', 'logo-amber.png', 'rate-card.pdf']);
    await expect.poll(() => page.locator('.docs-card__preview img').count(), { timeout: 15_000 }).toBe(2);
    expect(await page.textContent('[data-test=docs-summary]')).toBe('3 items · Inside Brand assets');
    expect(await page.locator('.docs-card__detail').last().textContent()).toMatch(/^\d+\.\d KB$/);

    await page.locator('[data-test=docs-card]').nth(2).locator('button[aria-label="Move earlier"]').click();
    await expect.poll(names).toEqual(['logo-teal.png', 'rate-card.pdf', 'logo-amber.png']);

    page.once('dialog', (dialog) => void dialog.accept('Rate card 2026.pdf'));
    await page.locator('[data-test=docs-card]').nth(1).locator('button[aria-label=Rename]').click();
    await expect.poll(names).toEqual(['logo-teal.png', 'Rate card 2026.pdf', 'logo-amber.png']);
    await page.screenshot({ path: join(screenshots, 'docs-library.png') });

    await page.click('.docs-crumb:has-text("All files")');
    await page.locator('[data-test=docs-card]', { hasText: 'Brand assets' }).locator('button[aria-label=Delete]').click();
    await page.waitForSelector('text=This folder still contains items. Move or delete them before deleting the folder.');

    await page.click('.docs-card__name:has-text("Brand assets")');
    const amber = page.locator('[data-test=docs-card]', { hasText: 'logo-amber.png' });
    await amber.locator('button[aria-label=Delete]').click();
    await page.waitForSelector('text=Delete “logo-amber.png”?');
    await page.click('.confirmation-button.is-danger');
    await page.waitForSelector('text=Item deleted.');
    await expect.poll(names).toEqual(['logo-teal.png', 'Rate card 2026.pdf']);
    await page.close();
  });
});
