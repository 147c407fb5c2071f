// The workspace across a whole browser restart: Chromium is closed and started again on the same
// profile folder, and the session and the dark theme chosen before are still there.
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, type BrowserContext } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { isLoopbackUrl } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';
import { repoRoot } from './support/sdkHarnessBuild';

let cloud: LocalCloud;
let profile: string;
const blockedRequests: string[] = [];

// The shared launcher removes its profile on close; a restart needs one that outlives the browser.
async function launchOnProfile(): Promise<BrowserContext> {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  await context.route('**/*', async (route) => {
    const url = route.request().url();
    if (isLoopbackUrl(url)) return route.continue();
    blockedRequests.push(url);
    return route.abort('blockedbyclient');
  });
  return context;
}

beforeAll(async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  cloud = await startLocalCloud({ seed: true, staticDir: join(repoRoot, 'build/app') });
  profile = await mkdtemp(join(tmpdir(), 'tovra-chromium-restart-'));
}, 600_000);

afterAll(async () => {
  expect(blockedRequests).toEqual([]);
  await cloud?.stop();
  if (profile) await rm(profile, { recursive: true, force: true });
});

const isDark = () => document.documentElement.classList.contains('theme-dark');

describe('workspace across a browser restart', () => {
  it('keeps the session and the dark theme when Chromium starts again on the same profile', async () => {
    const first = await launchOnProfile();
    const page = await first.newPage();
    await page.goto(`${cloud.url}/#/resources/addons`);
    await page.waitForSelector('text=Sign in to your workspace');
    // The address as people type it: padded and capitalised.
    const typed = ' Admin@Tovra.Local ';
    expect(typed.trim().toLowerCase()).toBe(cloud.adminEmail);
    await page.fill('input[name=email]', typed);
    await page.fill('input[name=password]', cloud.adminPassword);
    await page.click('button[type=submit]');
    await page.waitForSelector('.desktop-shell');
    expect(new URL(page.url()).hash).toBe('#/resources/addons');
    expect(await page.evaluate(isDark)).toBe(false);

    await page.click('[data-test=account-summary]');
    await page.click('[data-test=theme-switch]');
    expect(await page.evaluate(isDark)).toBe(true);
    await first.close();

    const second = await launchOnProfile();
    try {
      const again = await second.newPage();
      await again.goto(`${cloud.url}/#/resources/addons`);
      await again.waitForSelector('.desktop-shell, input[name=email]');
      expect(await again.$('input[name=email]')).toBeNull();
      expect(await again.evaluate(isDark)).toBe(true);
      await again.click('[data-test=account-summary]');
      expect(await again.textContent('.account-panel')).toContain(cloud.adminEmail);
      expect(await again.isChecked('[data-test=theme-switch]')).toBe(true);
    } finally {
      await second.close();
    }
  });
});
