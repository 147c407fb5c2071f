// The partner directory of the built workspace against a seeded local cloud: the company finds
// a driver by code and sends a request, the driver accepts it from its own account (the local
// cloud's test hook stands in for the driver's application), and both views follow the server.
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

beforeAll(async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  await mkdir(screenshots, { recursive: true });
  cloud = await startLocalCloud({ seed: true, testHooks: true, staticDir: join(repoRoot, 'build/app') });
  browser = await launchBrowser();
}, 600_000);

afterAll(async () => {
  expect(browser?.blockedRequests ?? []).toEqual([]);
  await browser?.close();
  await cloud?.stop();
});

async function signIn(): Promise<Page> {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`${cloud.url}/#/login`);
  await page.waitForSelector('input[name=email], .desktop-shell');
  if (await page.$('input[name=email]')) {
    await page.fill('input[name=email]', cloud.adminEmail);
    await page.fill('input[name=password]', cloud.adminPassword);
    await page.click('button[type=submit]');
  }
  await page.waitForSelector('.desktop-shell');
  return page;
}

async function hook(path: string, body: Record<string, string>): Promise<void> {
  const response = await fetch(`${cloud.url}/__tovra/test/partners/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  expect(response.status, await response.text()).toBe(200);
}

const counter = (page: Page, tab: string) => page.textContent(`[data-test=partners-count-${tab}] strong`);
const row = (page: Page, name: string) => page.locator('[data-test=partner-row]', { hasText: name });

describe('partner directory', () => {
  it('finds a driver by code, sends a request, and shows the partner as active once the driver accepts', async () => {
    const page = await signIn();
    await page.goto(`${cloud.url}/#/partners`);
    // The seed: a new, a read and a rejected incoming request, two sent, and the linked partners.
    await expect.poll(() => counter(page, 'outgoing'), { timeout: 20_000 }).toBe('2');
    expect(await counter(page, 'incoming')).toBe('3');
    await row(page, 'Hudson Black Car').waitFor();
    expect(await row(page, 'Hudson Black Car').textContent()).toContain('New');
    expect(await row(page, 'Ruben Alvarez').count()).toBe(0);
    await page.check('text=Show rejected');
    expect(await row(page, 'Ruben Alvarez').textContent()).toContain('Rejected');
    // The complete driver's validation arrives after the lists.
    await expect.poll(() => row(page, 'Nadia Costa').locator('[data-test=partner-validation]').textContent()).toContain('100%');
    await page.screenshot({ path: join(screenshots, 'partners-incoming.png') });

    await page.click('button:has-text("Search partner")');
    await page.fill('input[aria-label="Unique code or email"]', 'tv-prt00008');
    await page.click('.partner-search button[type=submit]');
    const result = page.locator('[data-test=partner-search-result]');
    await result.waitFor();
    expect(await result.textContent()).toContain('Victor Hale');
    expect(await result.textContent()).toContain('TV-PRT00008');
    await page.screenshot({ path: join(screenshots, 'partners-search.png') });
    await result.locator('button:has-text("Send request")').click();
    await page.waitForSelector('text=Enrollment request sent to Victor Hale.');
    await expect.poll(() => counter(page, 'outgoing')).toBe('3');
    await row(page, 'Victor Hale').waitFor();
    expect(await row(page, 'Victor Hale').textContent()).toContain('Awaiting confirmation');

    // The driver accepts from its own account.
    await hook('accept', { byEmail: 'victor.hale@drivers.example', fromEmail: cloud.adminEmail });
    await expect.poll(() => counter(page, 'outgoing')).toBe('2');
    await page.click('[role=tab]:has-text("Active partners")');
    const victor = row(page, 'Victor Hale');
    await victor.waitFor();
    expect(await victor.textContent()).toContain('Linked');
    // Victor shares his contact, one area and his TLC licence without its picture: 8 of 19 checks pass.
    await expect.poll(() => victor.locator('[data-test=partner-validation]').textContent()).toContain('42%');
    expect(await victor.locator('[data-test=partner-validation]').textContent()).toContain('11 pending of 19');
    await page.screenshot({ path: join(screenshots, 'partners-linked.png') });

    // Another company's request arrives live.
    await hook('request', { fromEmail: 'desk@harborshuttle.example', toEmail: cloud.adminEmail });
    await expect.poll(() => counter(page, 'incoming')).toBe('4');
    await page.close();
  });

  it('opens a linked partner’s full shared profile', async () => {
    const page = await signIn();
    await page.goto(`${cloud.url}/#/partners`);
    await page.click('[role=tab]:has-text("Active partners")');
    await row(page, 'Sofia Marin').locator('button:has-text("Details")').click();
    await page.waitForSelector('.partner-detail');
    expect(await page.textContent('.partner-detail')).toContain('TV-PRT00007');
    await page.screenshot({ path: join(screenshots, 'partners-detail.png') });
    await page.click('.partner-detail button:has-text("Full profile")');
    await page.waitForURL('**/#/partners/driver/**');
    await page.waitForSelector('.partner-profile__stepper');
    const steps = await page.locator('.partner-profile__step strong').allTextContents();
    expect(steps).toEqual(['Contact', 'DMV license', 'TLC license', 'Other licenses', 'Tax information', 'Service areas', 'Vehicles']);
    expect(await page.textContent('.partner-profile__identity')).toContain('TV-PRT00007');
    await page.click('.partner-profile__step:has-text("Vehicles")');
    await expect.poll(() => page.textContent('.partner-profile__step--active')).toContain('Vehicles');
    expect(await page.textContent('#partner-section-fleet')).toContain('Suburban');
    await page.screenshot({ path: join(screenshots, 'partner-profile.png') });
    await page.close();
  });
});
