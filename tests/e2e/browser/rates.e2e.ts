// The rate generator list of the built workspace against a seeded local cloud: the demo
// company's vehicle types with their completeness, and the quote switch stored for good.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';
import { repoRoot } from './support/sdkHarnessBuild';

let cloud: LocalCloud;
let browser: LaunchedBrowser;
let page: Page;

beforeAll(async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  cloud = await startLocalCloud({ seed: true, staticDir: join(repoRoot, 'build/app') });
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await page.goto(`${cloud.url}/#/rates`);
  await page.fill('input[name=email]', cloud.adminEmail);
  await page.fill('input[name=password]', cloud.adminPassword);
  await page.click('button[type=submit]');
  await page.waitForSelector('.rate-row');
}, 600_000);

afterAll(async () => {
  expect(browser?.blockedRequests ?? []).toEqual([]);
  await browser?.close();
  await cloud?.stop();
});

const rowTexts = () =>
  page.$$eval('.rate-row', (rows) =>
    rows.map((row) => ({
      id: row.getAttribute('data-vehicle-type') ?? '',
      text: row.textContent ?? '',
      quote: (row.querySelector('input[role=switch]') as HTMLInputElement).checked,
    })),
  );

describe('rate generator list', () => {
  it('lists the seeded vehicle types with their completeness and keeps a quote-mode change', async () => {
    const before = await rowTexts();
    expect(before.length).toBeGreaterThan(1);
    expect(before.some((row) => row.text.includes('Rates complete') && row.text.includes('100%'))).toBe(true);
    await page.screenshot({ path: join(repoRoot, 'build/rates-list.png'), fullPage: true });

    const target = before.find((row) => !row.quote)!;
    await page.click(`.rate-row[data-vehicle-type="${target.id}"] input[role=switch]`);
    await page.waitForSelector('text=rate mode queued for synchronization.');
    expect(new URL(page.url()).hash).toBe('#/rates'); // the switch does not open the row
    await page.waitForFunction(() => !document.querySelector('[data-test=sync-indicator]')?.textContent?.includes('Syncing'));

    await page.reload();
    await page.waitForSelector('.rate-row');
    const after = await rowTexts();
    const changed = after.find((row) => row.id === target.id)!;
    expect(changed.quote).toBe(true);
    expect(changed.text).toContain('Quote mode ready');
    expect(changed.text).toContain('Manual review');

    await page.fill('input[type=search]', 'no such vehicle type anywhere');
    await page.waitForSelector('text=No vehicle types found');
  });
});
