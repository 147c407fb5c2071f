// The company profile editor against a seeded local cloud: the seeded profile edited through its
// tabs (an auto-fenced covered area added on the map), a terms address the check refuses failing
// the background save after the editor has returned to the list, a good one saving the profile
// and its areas, then the embed code run in a blank page and the passenger link's QR image.
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { adminRest, type AdminRest } from './resources-admin-rest';
import { signInThroughForm, startWorkspace, stopWorkspace, type WorkspaceRun } from './support/workspace';
import { repoRoot } from './support/sdkHarnessBuild';

const screenshots = join(repoRoot, 'tests/e2e/artifacts');
const PROFILE = 'cp-hudson-crown';
let run: WorkspaceRun | undefined;
let admin: AdminRest;
let page: Page;

beforeAll(async () => {
  run = await startWorkspace();
  admin = await adminRest(run.cloud);
  page = await run.browser.context.newPage();
  await signInThroughForm(page, run.cloud);
  await mkdir(screenshots, { recursive: true });
}, 600_000);

afterAll(async () => {
  await stopWorkspace(run);
});

const eventually = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 20_000 });
const tabCount = (tab: string) => page.textContent(`.company-profile__tab[data-tab="${tab}"] .company-profile__tab-count`);

async function openProfile(tab?: string): Promise<void> {
  await page.goto(`${run!.cloud.url}/#/resources/companyProfiles/${PROFILE}`);
  await page.waitForSelector('.resource-editor[data-resource="companyProfiles"][data-loading="false"] .company-profile');
  if (tab) await page.click(`.company-profile__tab[data-tab="${tab}"]`);
}

async function shot(name: string): Promise<void> {
  await page.screenshot({ path: join(screenshots, `company-profile-${name}.png`), fullPage: true });
}

async function syncSettled(): Promise<string> {
  await page.waitForFunction(() => !document.querySelector('[data-test=sync-indicator]')?.textContent?.includes('Syncing'), undefined, { timeout: 30_000 });
  return (await page.getAttribute('[data-test=sync-indicator]', 'title').catch(() => null)) ?? '';
}

async function areaNames(): Promise<string[]> {
  const documents = await admin.list(admin.tenant('company-profiles', PROFILE), 'areas');
  return documents.map((fields) => String((fields['name'] as { stringValue?: string } | undefined)?.stringValue ?? '')).sort();
}

describe('company profile editor', () => {
  it('edits the seeded profile through its tabs, fails on an unreachable terms address, then saves', async () => {
    await openProfile();
    const labels = await page.locator('.company-profile__tab-label').allTextContents();
    expect(labels).toEqual(['General', 'Covered area', 'Taxes', 'Notifications', 'Licenses', 'Dispatchers', 'Web widget', 'Passenger app']);
    expect(await tabCount('general')).toContain('Complete');
    await shot('general');

    // Covered area: the seeded area (five boroughs) and an auto fence appended as one named area.
    await page.click('.company-profile__tab[data-tab="coveredArea"]');
    await eventually(() => page.locator('[data-test=covered-area]').count()).toBe(1);
    expect(await page.textContent('[data-test=areas-summary]')).toMatch(/^1 covered area · 5 polygons · \d+ points$/);
    await page.getByPlaceholder('Type place to add auto fence').fill('Brooklyn');
    await page.getByPlaceholder('Type place to add auto fence').press('Enter');
    await eventually(() => page.locator('[data-test=covered-area]').count()).toBe(2);
    const secondName = await page.locator('[data-test=covered-area] input').nth(1).inputValue();
    expect(secondName).toContain('Brooklyn');
    await page.waitForTimeout(700); // the map's fit animation
    await shot('covered-area');

    for (const tab of ['taxes', 'notifications', 'licenses', 'dispatchers']) {
      await page.click(`.company-profile__tab[data-tab="${tab}"]`);
      await shot(tab);
    }
    expect(await page.locator('[data-test=license-card]').count()).toBe(0); // the licenses tab was drawn before
    await page.click('.company-profile__tab[data-tab="licenses"]');
    expect(await page.locator('[data-test=license-card]').count()).toBe(2);

    // A required field emptied: the save stays here, on that tab, with the field focused.
    await page.click('.company-profile__tab[data-tab="notifications"]');
    await page.fill('.editor-field[data-field="smsPhoneTarget"] input', '');
    expect(await tabCount('notifications')).toBe('1 issue');
    await page.click('.company-profile__tab[data-tab="general"]');
    await page.click('button:has-text("Save")');
    await eventually(() => page.getAttribute('.company-profile', 'data-tab')).toBe('notifications');
    expect(await page.evaluate(() => document.activeElement?.closest('[data-field]')?.getAttribute('data-field'))).toBe('smsPhoneTarget');
    await page.fill('.editor-field[data-field="smsPhoneTarget"] input', '+1 646 555 0199');

    // The web widget: ready, and a terms address the check answers 404 for.
    await page.click('.company-profile__tab[data-tab="webwidget"]');
    expect(await page.textContent('[data-test=readiness-line]')).toBe('8/8 required fields complete');
    await page.fill('[data-validation-key="webwidget.termsUrl"] input', 'https://terms.example.invalid/terms');
    await page.click('.tracked-events summary');
    await page.setViewportSize({ width: 1280, height: 2600 }); // the whole tab in one picture
    await shot('web-widget');
    await page.setViewportSize({ width: 1280, height: 720 });
    await page.click('button:has-text("Save")');
    await page.waitForSelector('.resource-list[data-resource="companyProfiles"]');
    await eventually(syncSettled).toContain('Terms URL must be a reachable HTTP or HTTPS URL.');
    expect(await areaNames()).toEqual(['New York City']);
    await page.click('[data-test=sync-indicator]'); // dismissed, so the next save reports afresh

    await openProfile('coveredArea');
    await eventually(() => page.locator('[data-test=covered-area]').count()).toBe(1);
    await page.getByPlaceholder('Type place to add auto fence').fill('Brooklyn');
    await page.getByPlaceholder('Type place to add auto fence').press('Enter');
    await eventually(() => page.locator('[data-test=covered-area]').count()).toBe(2);
    await page.click('.company-profile__tab[data-tab="webwidget"]');
    await page.fill('[data-validation-key="webwidget.termsUrl"] input', 'https://hudsoncrown.example/legal/terms');
    await page.click('button:has-text("Save")');
    await page.waitForSelector('.resource-list[data-resource="companyProfiles"]');
    await eventually(async () => {
      const fields = await admin.read(admin.tenant('company-profiles', PROFILE));
      const widget = (fields['webwidget'] as { mapValue: { fields: Record<string, { stringValue?: string }> } }).mapValue.fields;
      return widget['termsUrl']?.stringValue;
    }).toBe('https://hudsoncrown.example/legal/terms');
    expect(await syncSettled()).not.toContain('failed');
    await eventually(areaNames).toHaveLength(2);
    expect((await areaNames()).some((name) => name.includes('Brooklyn'))).toBe(true);
  }, 180_000);

  it('copies an embed code that runs in a blank page, and shows the passenger link as a QR image', async () => {
    await run!.browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: run!.cloud.url });
    await openProfile('webwidget');
    await page.waitForSelector('[data-test=embed-card]');
    await page.click('button:has-text("Copy code")');
    expect(await page.textContent('.copy-feedback')).toBe('Widget embed code copied');
    const code = await page.evaluate(() => navigator.clipboard.readText());
    expect(code).toBe(await page.textContent('[data-test=embed-code]'));
    await shot('embed-code');

    const blank = await run!.browser.context.newPage();
    await blank.goto(`${run!.cloud.url}/latest/widget.iife.js`); // any page on the loopback origin
    await blank.setContent(`<!doctype html><html><head></head><body><div id="widget-container"></div>${code}</body></html>`);
    const box = blank.locator('#widget-container > section[data-state="ready"]');
    await box.waitFor({ timeout: 10_000 });
    const config = JSON.parse((await blank.getAttribute('#widget-script', 'data-config')) ?? '{}') as Record<string, unknown>;
    expect(Object.keys(config).sort()).toEqual(['company', 'googleMapsApiKey', 'user']);
    expect(config).toMatchObject({ user: admin.uid, company: PROFILE });
    expect(await box.getAttribute('data-company')).toBe(PROFILE);
    await blank.close();

    await page.click('.company-profile__tab[data-tab="passengerApp"]');
    const shareLink = await page.inputValue('[data-test=share-link]');
    expect(shareLink).toBe(`${run!.cloud.url}/passenger-app?ownerId=${admin.uid}&userId=${admin.uid}&companyId=${PROFILE}&name=Hudson+Crown+Limousine`);
    const source = (await page.getAttribute('[data-test=passenger-qr]', 'src'))!;
    // The link travels once encoded: reading the query back gives it exactly.
    expect(new URL(source).searchParams.get('data')).toBe(shareLink);
    expect(new URL(source).pathname).toBe('/v1/create-qr-code/');
    await eventually(() => page.$eval('[data-test=passenger-qr]', (image) => (image as HTMLImageElement).naturalWidth)).toBe(220);
    await shot('passenger-app');
  }, 120_000);

  it('creates a profile with a logo and a drawn area, sent with the create call', async () => {
    const within = (key: string) => `[data-validation-key="${key}"], .editor-field[data-field="${key}"]`;
    const choose = async (key: string) => {
      await page.click(`[data-validation-key="${key}"] .picker-trigger`);
      await page.locator(`[data-validation-key="${key}"] .picker-option`).first().click();
      if (await page.isVisible(`[data-validation-key="${key}"] .picker-footer`)) await page.click(`[data-validation-key="${key}"] .picker-footer .is-primary`);
    };
    await page.goto(`${run!.cloud.url}/#/resources/companyProfiles/new`);
    await page.waitForSelector('.resource-editor[data-resource="companyProfiles"][data-loading="false"] .company-profile');
    await page.click('button:has-text("Save")');
    expect(await page.getAttribute('.company-profile', 'data-tab')).toBe('general');
    expect(await page.textContent(within('logo'))).toContain('Choose a company logo.');
    await shot('new-general-errors');

    await page.fill('.editor-field[data-field="name"] input', 'E2E Harbor Cars');
    await page.fill('[data-validation-key="address"] input', '1 Harbor Way, Jersey City, NJ');
    await page.fill('[data-validation-key="phones"] input', '+1 201 555 0101');
    await page.setInputFiles('.logo-picker__input', { name: 'harbor logo.png', mimeType: 'image/png', buffer: await page.screenshot({ clip: { x: 0, y: 0, width: 40, height: 40 } }) });
    expect(await tabCount('general')).toContain('Complete');

    await page.click('.company-profile__tab[data-tab="coveredArea"]');
    await page.click('button:has-text("Add hexagon")');
    await eventually(() => page.locator('[data-test=covered-area]').count()).toBe(1);

    await page.click('.company-profile__tab[data-tab="taxes"]');
    await page.fill('.editor-field[data-field="saleTax"] input', '6.625');
    await page.fill('.editor-field[data-field="creditCardFee"] input', '3');
    await page.click('.company-profile__tab[data-tab="notifications"]');
    await page.fill('.editor-field[data-field="mailList"] input', 'dispatch@harbor.example');
    await page.fill('.editor-field[data-field="smsPhoneTarget"] input', '+1 201 555 0102');
    await page.click('.company-profile__tab[data-tab="licenses"]');
    await page.click('button:has-text("Add license")');
    await page.fill('[data-test=license-card] input >> nth=0', 'NJ Limousine');
    await page.fill('[data-test=license-card] input >> nth=1', 'L-1001');

    await page.click('.company-profile__tab[data-tab="webwidget"]');
    await choose('serviceTypes');
    await choose('vehicleTypes');
    await choose('merchantAccount');
    await page.fill('[data-validation-key="leadTime"] input', '60');
    await page.fill('[data-validation-key="editionLeadTime"] input', '60');
    await page.fill('[data-validation-key="cancelationLeadTime"] input', '60');
    await page.fill('[data-validation-key="webwidget.websiteDomain"] input', 'https://harbor.example');
    await page.locator('[data-validation-key="webwidget.websiteDomain"] input').blur();
    expect(await page.inputValue('[aria-label="Widget URL 1"]')).toBe('https://harbor.example');
    await page.fill('[data-validation-key="webwidget.termsUrl"] input', 'https://harbor.example/terms');
    expect(await page.textContent('[data-test=readiness-line]')).toBe('8/8 required fields complete');
    expect(await page.locator('[data-test=embed-card]').count()).toBe(0); // no id to embed before the first save
    for (const tab of ['general', 'coveredArea', 'taxes', 'notifications', 'licenses', 'webwidget']) expect(await tabCount(tab)).toContain('Complete');

    await page.click('button:has-text("Save")');
    await page.waitForSelector('.resource-list[data-resource="companyProfiles"]');
    await eventually(() => page.locator('.resource-row', { hasText: 'E2E Harbor Cars' }).count()).toBe(1);
    expect(await syncSettled()).not.toContain('failed');
    await page.locator('.resource-row', { hasText: 'E2E Harbor Cars' }).click();
    await page.waitForSelector('.company-profile');
    const id = decodeURIComponent(new URL(page.url()).hash.split('/').pop() ?? '');
    const fields = await admin.read(admin.tenant('company-profiles', id));
    const logo = (fields['logo'] as { arrayValue: { values: { stringValue: string }[] } }).arrayValue.values.map((value) => value.stringValue);
    expect(logo).toHaveLength(1);
    expect(decodeURIComponent(logo[0]!)).toMatch(/users\/admin@tovra\.local\/logos\/\d+-harbor-logo\.png/);
    expect((await fetch(logo[0]!)).status).toBe(200);
    const areas = await admin.list(admin.tenant('company-profiles', id), 'areas');
    expect(areas).toHaveLength(1);
    expect(Object.keys((areas[0]!['paths'] as { mapValue: { fields: object } }).mapValue.fields)).toEqual(['0']);
  }, 120_000);

  it('shows the fixed system tax summary to the marketplace operator instead of the sales tax field', async () => {
    // The seeded operator account, given a password, signs in in a context of its own.
    const reset = await run!.cloud.cli(['accounts', 'set-password', '--email', 'operator@tovra.local'], 'operator-password\n');
    expect(reset.code, reset.stderr).toBe(0);
    const context = await run!.browser.context.browser()!.newContext({ viewport: { width: 1280, height: 720 } });
    const operator = await context.newPage();
    await operator.goto(`${run!.cloud.url}/#/login`);
    await operator.fill('input[name=email]', 'operator@tovra.local');
    await operator.fill('input[name=password]', 'operator-password');
    await operator.click('button[type=submit]');
    await operator.waitForSelector('.desktop-shell');
    await operator.goto(`${run!.cloud.url}/#/resources/companyProfiles/new`);
    await operator.waitForSelector('.resource-editor[data-resource="companyProfiles"][data-loading="false"] .company-profile');
    await operator.click('.company-profile__tab[data-tab="taxes"]');
    const summary = await operator.textContent('[data-test=system-taxes]');
    expect(summary).toContain('8.875% of taxable total');
    expect(summary).toContain('Black Car Fund');
    expect(summary).toContain('TLC system taxes and fees');
    expect(await operator.locator('.editor-field[data-field="saleTax"]').count()).toBe(0);
    await operator.screenshot({ path: join(screenshots, 'company-profile-taxes-system.png'), fullPage: true });
    await operator.click('button:has-text("Save")');
    expect(await operator.textContent('.company-profile__tab[data-tab="taxes"] .company-profile__tab-count')).toBe('1 issue'); // the credit-card fee only
    await context.close();
  }, 60_000);
});

