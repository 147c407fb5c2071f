// Signing in to the built workspace against a real local cloud: the session survives a reload,
// the theme survives a reload, sign-out returns to the sign-in view, and a wrong password shows
// the mapped message instead of the SDK's code.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';
import { repoRoot } from './support/sdkHarnessBuild';

let cloud: LocalCloud;
let browser: LaunchedBrowser;

// Type-checking and building the front end can take minutes on a busy machine.
const buildTimeoutMs = 600_000;

beforeAll(async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  cloud = await startLocalCloud({ seed: true, staticDir: join(repoRoot, 'build/app') });
  browser = await launchBrowser();
}, buildTimeoutMs);

afterAll(async () => {
  await browser?.close();
  await cloud?.stop();
});

async function signIn(page: Page, email: string, password: string): Promise<void> {
  await page.fill('input[name=email]', email);
  await page.fill('input[name=password]', password);
  await page.click('button[type=submit]');
}

const hashOf = (page: Page): string => new URL(page.url()).hash;

describe('workspace session', () => {
  it('refuses a wrong password with the mapped message and stays on the sign-in view', async () => {
    const page = await browser.context.newPage();
    await page.goto(`${cloud.url}/`);
    await page.waitForSelector('text=Sign in to your workspace');
    await expect.poll(() => page.textContent('.login-footer')).toBe('Version Development');
    await signIn(page, cloud.adminEmail, `${cloud.adminPassword}-wrong`);
    await expect.poll(() => page.textContent('[data-test=login-error]')).toContain('The email or password is incorrect.');
    expect(decodeURIComponent(hashOf(page))).toBe('#/login?redirect=/');
    await page.close();
  });

  it('signs in through a deep link, keeps the session and theme across reloads, then signs out', async () => {
    const page = await browser.context.newPage();
    await page.goto(`${cloud.url}/#/reservations/abc`);
    await page.waitForSelector('text=Sign in to your workspace');
    expect(decodeURIComponent(hashOf(page))).toBe('#/login?redirect=/reservations/abc');

    await signIn(page, `  ${cloud.adminEmail.toUpperCase()} `, cloud.adminPassword);
    await page.waitForSelector('.desktop-shell');
    expect(hashOf(page)).toBe('#/reservations/abc');
    // The reservation's own page: a breadcrumb back to the list and the number it was opened by.
    expect(await page.textContent('.topbar__breadcrumb .topbar__parent')).toBe('Reservations');
    expect(await page.textContent('.topbar__breadcrumb strong')).toBe('#abc');
    expect(await page.getAttribute('a.nav-entry[aria-current=page]', 'href')).toBe('#/reservations');
    expect(await page.evaluate(() => localStorage.getItem('tovra-company-theme'))).toBe('light');

    await page.click('[data-test=account-summary]');
    expect(await page.textContent('.account-panel')).toContain(cloud.adminEmail);
    await page.click('[data-test=theme-switch]');
    expect(await page.evaluate(() => document.documentElement.classList.contains('theme-dark'))).toBe(true);

    await page.reload();
    await page.waitForSelector('.desktop-shell');
    expect(hashOf(page)).toBe('#/reservations/abc');
    expect(await page.evaluate(() => document.documentElement.classList.contains('theme-dark'))).toBe(true);

    await page.click('[data-test=account-summary]');
    await page.click('text=Logout');
    await page.waitForSelector('text=Sign in to your workspace');
    expect(hashOf(page)).toBe('#/login');
    await page.goto(`${cloud.url}/#/income`);
    await expect.poll(() => decodeURIComponent(hashOf(page))).toBe('#/login?redirect=/income');
    await page.close();
  });

  it('refuses the driver account and sends it to access denied on the next navigation', async () => {
    const driverEmail = 'driver@tovra.local';
    const driverPassword = 'driver-pass-1';
    const set = await cloud.cli(['accounts', 'set-password', '--email', driverEmail], `${driverPassword}\n`);
    expect(set.code, set.stderr).toBe(0);

    const page = await browser.context.newPage();
    await page.goto(`${cloud.url}/#/login`);
    await signIn(page, driverEmail, driverPassword);
    await expect
      .poll(() => page.textContent('[data-test=login-error]'))
      .toBe('This account is active as driver. Switch it to company-admin in the management dashboard, then sign in again.');

    await page.goto(`${cloud.url}/#/reservations`);
    await page.waitForSelector('text=Company-admin access required');
    expect(hashOf(page)).toBe('#/access-denied');
    expect(await page.textContent('.access-card strong')).toBe('driver');

    await page.click('text=Sign out');
    await page.waitForSelector('text=Sign in to your workspace');
    expect(hashOf(page)).toBe('#/login');
    await page.close();
  });
});
