// The community and client editors of the built workspace against a seeded local cloud: a
// driver community gathers the drivers of its vehicle type and stores them as group documents;
// a client's passengers are edited and saved, and a Stripe test card is saved and listed.
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { adminRest, type AdminRest } from './resources-admin-rest';
import { signInThroughForm, startWorkspace, stopWorkspace, type WorkspaceRun } from './support/workspace';
import { repoRoot } from './support/sdkHarnessBuild';

const screenshots = join(repoRoot, 'tests/e2e/artifacts');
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
const field = (key: string) => `.editor-field[data-field="${key}"]`;
const text = (value: Record<string, unknown> | undefined) => String((value as { stringValue?: string } | undefined)?.stringValue ?? '');

async function openEditor(resourceKey: string, id: string): Promise<void> {
  await page.goto(`${run!.cloud.url}/#/resources/${resourceKey}/${id}`);
  await page.waitForSelector(`.resource-editor[data-resource="${resourceKey}"][data-loading="false"] form`);
}

async function choose(key: string, optionText: string): Promise<void> {
  await page.click(`${field(key)} .picker-trigger`);
  await page.click(`${field(key)} .picker-option:has-text("${optionText}")`);
  if (await page.isVisible(`${field(key)} .picker-footer`)) await page.click(`${field(key)} .picker-footer .is-primary`);
}

describe('community and client editors', () => {
  it('creates a driver community with the drivers of its vehicle type and stores them', async () => {
    await openEditor('communities', 'new');
    await page.fill(`${field('name')} input`, 'Editor Test Sedans');
    await page.selectOption(`${field('role')} select`, 'driver');
    await page.click('.community-tabs__tab[data-tab="users"]');
    expect(await page.textContent('[data-testid=available-accounts]')).toContain('Select at least one vehicle type to find eligible drivers.');

    await page.click('.community-tabs__tab[data-tab="general"]');
    await choose('vehicleType', 'Sedan');
    await page.click('.community-tabs__tab[data-tab="users"]');
    const available = page.locator('[data-testid=available-accounts] tbody tr');
    await eventually(() => available.count()).toBeGreaterThan(0);
    const offered = (await page.locator('[data-testid=available-accounts] tbody tr td:nth-child(2)').allTextContents()).sort();
    // Sedan drivers only: the Escalade and Suburban drivers are not offered.
    expect(offered).toEqual(['andre.baptiste@drivers.tovra.local', 'marcus.bell@drivers.tovra.local', 'priya.nair@drivers.tovra.local']);

    await page.fill('[data-testid=available-accounts] input[type=search]', 'priya');
    await eventually(() => available.count()).toBe(1);
    await page.fill('[data-testid=available-accounts] input[type=search]', '');
    await page.click('[aria-label="Select all available users"]');
    await page.click('button:has-text("Add 3 users")');
    await eventually(() => page.locator('[data-testid=community-membership] tbody tr').count()).toBe(3);
    expect(await page.textContent('.community-tabs__tab[data-tab="users"]')).toContain('Users (3)');
    await page.click('[aria-label="Select andre.baptiste@drivers.tovra.local for removal"]');
    await page.click('button:has-text("Remove 1 user")');
    await page.screenshot({ path: join(screenshots, 'community-members-editor.png'), fullPage: true });
    await page.click('button:has-text("Save")');

    await page.waitForSelector('.resource-list[data-resource="communities"] .resource-list__rows');
    await page.fill('input[type=search]', 'Editor Test Sedans');
    await eventually(() => page.locator('.resource-row', { hasText: 'Editor Test Sedans' }).count()).toBe(1);
    await page.locator('.resource-row', { hasText: 'Editor Test Sedans' }).click();
    await page.waitForSelector('.resource-editor[data-resource="communities"][data-loading="false"] form');
    const id = decodeURIComponent(new URL(page.url()).hash.split('/').pop() ?? '');
    await eventually(async () => (await admin.list(admin.tenant('communities', id), 'group')).map((member) => text(member['email'])).sort()).toEqual([
      'marcus.bell@drivers.tovra.local',
      'priya.nair@drivers.tovra.local',
    ]);
    // Reopened, the stored members are shown over their linked users once both have loaded.
    await eventually(() => page.textContent('.community-tabs__tab[data-tab="users"]')).toContain('Users (2)');
  });

  it("edits a client's passengers, then saves a test card and lists it", async () => {
    const clientPath = admin.tenant('clients', 'client-001');
    await openEditor('clients', 'client-001');
    const rows = page.locator('[data-testid=client-passengers] tbody tr');
    await eventually(() => rows.count()).toBe(1);
    expect(await rows.first().getAttribute('data-default')).toBe('true');

    await page.click('[data-testid=client-passengers] header button:has-text("Add passenger")');
    await page.click('[data-testid=passenger-dialog] button[type=submit]');
    expect(await page.textContent('[data-testid=passenger-dialog] [role=alert]')).toBe('Complete: Email, Name, Lastname, Phone.');
    await page.fill('input[name=passenger-email]', 'nora.vale@mail.example');
    await page.fill('input[name=passenger-firstName]', 'Nora');
    await page.fill('input[name=passenger-lastName]', 'Vale');
    await page.fill('input[name=passenger-phone]', '+1 212 555 0199');
    await page.click('[data-testid=passenger-dialog] button[type=submit]');
    await eventually(() => rows.count()).toBe(2);
    // The default passenger follows the client's e-mail.
    await page.fill(`${field('email')} input`, 'james.new@mail.example');
    await eventually(() => rows.first().textContent()).toContain('james.new@mail.example');
    await page.screenshot({ path: join(screenshots, 'client-details-editor.png'), fullPage: true });
    await page.click('button:has-text("Save")');

    await page.waitForSelector('.resource-list[data-resource="clients"]');
    await eventually(async () => (await admin.list(clientPath, 'passengers')).map((passenger) => `${text(passenger['email'])}|${passenger['default']?.['booleanValue'] === true}`).sort()).toEqual([
      'james.new@mail.example|true',
      'nora.vale@mail.example|false',
    ]);

    await openEditor('clients', 'client-001');
    await page.waitForSelector('[data-testid=client-payment-methods]');
    await page.selectOption('select[name=test-scenario]', 'visa');
    await page.click('button:has-text("Save Stripe test card")');
    await eventually(() => page.textContent('[data-testid=payment-method-list]').catch(() => '')).toContain('visa •••• 4242');
    expect(await page.textContent('[data-testid=payment-method-list]')).toContain('Default');
    expect(await page.getAttribute('[data-testid=payment-result]', 'role')).toBe('status');
    await page.screenshot({ path: join(screenshots, 'client-payment-methods.png'), fullPage: true });
  });
});
