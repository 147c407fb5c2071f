// The generic resource editor of the built workspace against a seeded local cloud: a vehicle
// type created from its list (the banner names what is missing until it is complete), a tax
// restricted to a geofence and an increase with a schedule, each checked in the stored document.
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
const banner = () => page.textContent('[data-test=editor-banner]');

/** Firestore's REST encoding read back into plain values. */
function plain(value: Record<string, unknown> | undefined): unknown {
  if (!value) return undefined;
  if ('nullValue' in value) return null;
  if ('booleanValue' in value) return value['booleanValue'];
  if ('integerValue' in value) return Number(value['integerValue']);
  if ('doubleValue' in value) return value['doubleValue'];
  if ('stringValue' in value) return value['stringValue'];
  if ('arrayValue' in value) return ((value['arrayValue'] as { values?: Record<string, unknown>[] }).values ?? []).map(plain);
  if ('mapValue' in value) return stored((value['mapValue'] as { fields?: Record<string, Record<string, unknown>> }).fields ?? {});
  return value;
}

function stored(fields: Record<string, Record<string, unknown>>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(fields).map(([member, value]) => [member, plain(value)]));
}

async function openList(resourceKey: string): Promise<void> {
  await page.goto(`${run!.cloud.url}/#/resources/${resourceKey}`);
  await page.waitForSelector(`.resource-list[data-resource="${resourceKey}"] .resource-list__rows`);
}

async function waitForEditor(resourceKey: string): Promise<void> {
  await page.waitForSelector(`.resource-editor[data-resource="${resourceKey}"][data-loading="false"] form`);
}

/** Opens the row of that label and returns the stored document's fields. */
async function storedRecord(resourceKey: string, collection: string, label: string): Promise<Record<string, unknown>> {
  await page.fill('input[type=search]', label);
  await eventually(() => page.locator('.resource-row', { hasText: label }).count()).toBe(1);
  await page.locator('.resource-row', { hasText: label }).click();
  await waitForEditor(resourceKey);
  const id = decodeURIComponent(new URL(page.url()).hash.split('/').pop() ?? '');
  return stored(await admin.read(admin.tenant(collection, id)));
}

async function choose(key: string, optionText: string): Promise<void> {
  await page.click(`${field(key)} .picker-trigger`);
  await page.click(`${field(key)} .picker-option:has-text("${optionText}")`);
  if (await page.isVisible(`${field(key)} .picker-footer`)) await page.click(`${field(key)} .picker-footer .is-primary`);
}

async function pickDate(scope: string, year: number, month: number, date: string): Promise<void> {
  await page.click(`${scope} .field-control:has-text("Date")`);
  await page.selectOption('.calendar-month select[aria-label=Year]', String(year));
  await page.selectOption('.calendar-month select[aria-label=Month]', String(month));
  await page.click(`.calendar-month__day[data-date="${date}"]`);
  await page.click('button:has-text("Set date")');
}

async function pickTime(scope: string, hour: number, minute: number, period: 'AM' | 'PM'): Promise<void> {
  await page.click(`${scope} .field-control:has-text("Time")`);
  await page.click(`.time-grid[aria-label=Hours] .time-grid__cell:text-is("${hour}")`);
  await page.fill('.time-exact__input', String(minute));
  await page.click(`.time-readout__period:text-is("${period}")`);
  await page.click('button:has-text("Set time")');
}

describe('resource editor', () => {
  it('creates a vehicle type once the banner has nothing left to ask', async () => {
    await openList('vehicleTypes');
    await page.click('button:has-text("New vehicle type")');
    await waitForEditor('vehicleTypes');
    expect(new URL(page.url()).hash).toBe('#/resources/vehicleTypes/new');
    expect(await page.textContent('.resource-editor h1')).toBe('Create vehicle type');
    expect(await page.textContent('.rate-card')).toContain('Save this vehicle type first to configure its rates.');

    await page.click('button:has-text("Save")');
    expect(await banner()).toBe('Complete: Name, Passengers, Luggage, Base vehicle type, Vehicle images.');
    expect(await page.textContent(`${field('type')} .editor-field__note`)).toContain('Name is required.');

    await page.fill(`${field('type')} input`, 'Editor Test Coach');
    await page.fill(`${field('passengers')} input`, '24');
    await page.fill(`${field('luggage')} input`, '20');
    // The mark of a filled field goes at once; the others stay until saved again.
    await eventually(() => page.locator(`${field('type')} .editor-field__note`).count()).toBe(0);
    await page.click('button:has-text("Save")');
    expect(await banner()).toBe('Complete: Base vehicle type, Vehicle images.');

    await eventually(() => page.locator(`${field('base')} select option`).count()).toBeGreaterThan(1);
    await page.selectOption(`${field('base')} select`, { label: 'SUV' });
    // The gallery uploads its images when the record is saved; the record keeps their addresses.
    expect(await page.locator(field('pictures')).count()).toBe(0);
    await page.setInputFiles('[data-test=gallery-input]', [
      { name: 'coach front.jpg', mimeType: 'image/jpeg', buffer: Buffer.from([0xff, 0xd8, 0xff, 0xd9]) },
      { name: 'coach-side.jpg', mimeType: 'image/jpeg', buffer: Buffer.from([0xff, 0xd8, 0xff, 0xd9]) },
    ]);
    await page.fill(`${field('description')} textarea`, 'Twenty-four seats for group transfers.');
    await page.screenshot({ path: join(screenshots, 'resource-editor-vehicle-type.png'), fullPage: true });
    await page.click('button:has-text("Save")');

    await page.waitForSelector('.resource-list[data-resource="vehicleTypes"] .resource-list__rows');
    await eventually(() => page.locator('.resource-row', { hasText: 'Editor Test Coach' }).count()).toBe(1);
    const coach = await storedRecord('vehicleTypes', 'vehicle-types', 'Editor Test Coach');
    expect(coach).toMatchObject({
      type: 'Editor Test Coach',
      description: 'Twenty-four seats for group transfers.',
      passengers: 24,
      luggage: 20,
      visible: true,
      rates: { hourlyEnabled: false, flat: [] },
    });
    const pictures = coach['pictures'] as string[];
    expect(pictures.map((url) => decodeURIComponent(url).replace(/^.*\/vehicles\/\d+-/, '').replace(/\?.*$/, ''))).toEqual([
      '0-coach-front.jpg',
      '1-coach-side.jpg',
    ]);
    expect(typeof coach['base']).toBe('string');
    expect(coach['order']).toBeGreaterThan(4);
    // Opened again it is the same record, with its link to the rate generator.
    expect(await page.textContent('.resource-editor h1')).toBe('Edit vehicle type');
    expect(await page.inputValue(`${field('passengers')} input`)).toBe('24');
    expect(await page.getAttribute('.rate-card a', 'href')).toContain('/rates/');
  });

  it('stores a tax restricted to a geofence and an increase with its schedule in the profile zone', async () => {
    await openList('taxes');
    await page.click('button:has-text("New tax or fee")');
    await waitForEditor('taxes');
    await page.fill(`${field('name')} input`, 'Editor airport toll');
    await page.selectOption(`${field('type')} select`, 'fixed');
    await page.fill(`${field('value')} input`, '6.5');
    await page.click(`${field('geofenced')} [role=switch]`);
    await page.click('button:has-text("Save")');
    expect(await banner()).toBe('Complete: Geofence trigger type.');
    expect(await page.locator(field('fence')).count()).toBe(0);

    await page.selectOption(`${field('geofenceType')} select`, 'through');
    await page.waitForSelector(field('fence'));
    await choose('fence', 'JFK | JFK International Airport');
    await page.waitForSelector('.geofence-preview [data-map-state=ready]');
    expect(await page.textContent('.geofence-preview__title')).toBe('JFK | JFK International Airport');
    expect(await page.textContent('.geofence-preview__count')).toMatch(/^[1-9]\d* polygon points$/);
    await page.screenshot({ path: join(screenshots, 'resource-editor-tax.png'), fullPage: true });
    await page.click('button:has-text("Save")');
    await page.waitForSelector('.resource-list[data-resource="taxes"] .resource-list__rows');
    expect(await storedRecord('taxes', 'taxes', 'Editor airport toll')).toMatchObject({
      name: 'Editor airport toll',
      type: 'fixed',
      value: 6.5,
      geofenced: true,
      geofenceType: 'through',
      fence: 'geo-jfk',
      companyProfiles: [],
      companyProfile: null,
    });

    await openList('overrides');
    await page.click('button:has-text("New rate override")');
    await waitForEditor('overrides');
    await page.click('button:has-text("Save")');
    expect(await banner()).toBe('Complete: Name, Method, Value, Company.');
    await choose('companyProfiles', 'Hudson Crown Limousine');
    await page.fill(`${field('name')} input`, 'Editor spring rush');
    await page.selectOption(`${field('type')} select`, 'percentage');
    await page.fill(`${field('value')} input`, '15');
    await page.click(`${field('geofenced')} [role=switch]`);
    await page.selectOption(`${field('geofenceType')} select`, 'pu-do');
    await choose('fence', 'MAN | Manhattan');
    await pickDate('[data-field=startDatetime]', 2024, 3, '2024-03-10');
    await pickTime('[data-field=startDatetime]', 7, 0, 'AM');
    await pickDate('[data-field=endDatetime]', 2024, 3, '2024-03-10');
    await pickTime('[data-field=endDatetime]', 9, 30, 'PM');
    await page.click(`${field('repeatEvery')} .weekday-select__trigger`);
    await page.click('.weekday-select__option:has-text("Sunday")');
    await page.click('.weekday-select__option:has-text("Saturday")');
    expect(await page.textContent('.weekday-select__summary')).toBe('Sunday, Saturday');
    await page.keyboard.press('Escape');
    await page.screenshot({ path: join(screenshots, 'resource-editor-override.png'), fullPage: true });
    await page.click('button:has-text("Save")');
    await page.waitForSelector('.resource-list[data-resource="overrides"] .resource-list__rows');

    const override = await storedRecord('overrides', 'overrides', 'Editor spring rush');
    expect(override).toMatchObject({
      type: 'percentage',
      value: 15,
      startDatetime: '2024-03-10',
      endDatetime: '2024-03-10',
      startTime: '07:00',
      endTime: '21:30',
      // 00:00 on the day in New York is 05:00 UTC; 23:59:59 falls after the spring change (UTC−4).
      convertedStartDateTime: Date.parse('2024-03-10T05:00:00Z') / 1000,
      convertedEndDateTime: Date.parse('2024-03-11T03:59:59Z') / 1000,
      repeatEvery: [0, 6],
      geofenced: true,
      geofenceType: 'pu-do',
      fence: 'geo-man',
      companyProfile: { id: 'cp-hudson-crown', timeZone: 'America/New_York' },
    });
    expect((override['companyProfiles'] as Record<string, unknown>[]).map((profile) => profile['id'])).toEqual(['cp-hudson-crown']);
    // Reopened, the schedule reads back as it was entered.
    expect(await page.textContent('.weekday-select__summary')).toBe('Sunday, Saturday');
    expect(await page.textContent('[data-field=startDatetime]')).toContain('7:00');
  });

  it('keeps a merchant secret on the server and only names its ending', async () => {
    const secret = 'sk_test_editor_secret_9876';
    await openList('merchantAccounts');
    await page.click('button:has-text("New merchant account")');
    await waitForEditor('merchantAccounts');
    await page.fill(`${field('name')} input`, 'Editor Stripe EUR');
    await page.fill(`${field('public')} input`, 'pk_test_editor_public');
    await page.click('button:has-text("Save")');
    expect(await banner()).toBe('Complete: Secret key.');
    await page.fill(`${field('secret')} input`, secret);
    await choose('supportedCurrencies', 'EUR');
    await page.click('button:has-text("Save")');
    await page.waitForSelector('.resource-list[data-resource="merchantAccounts"] .resource-list__rows');

    const account = await storedRecord('merchantAccounts', 'merchant-accounts', 'Editor Stripe EUR');
    expect(account).toMatchObject({ gateway: 'Stripe', public: 'pk_test_editor_public', supportedCurrencies: ['USD', 'EUR'], secretLast4: '9876' });
    expect(JSON.stringify(account)).not.toContain(secret);
    expect(await page.textContent(`${field('secret')} .editor-field__title`)).toBe('Replace secret key');
    expect(await page.textContent(field('secret'))).toContain('Saved key ending in 9876. Leave blank to keep it.');
    expect(await page.inputValue(`${field('secret')} input`)).toBe('');
    expect(await page.content()).not.toContain(secret);
    await page.screenshot({ path: join(screenshots, 'resource-editor-merchant.png'), fullPage: true });

    // A seeded geofence opens on its map.
    await page.goto(`${run!.cloud.url}/#/resources/geofences/geo-man`);
    await waitForEditor('geofences');
    await page.waitForSelector(`${field('pathText')} [data-map-state=ready] canvas`);
    expect(await page.inputValue(`${field('code')} input`)).toBe('MAN');
    expect(await page.textContent(`${field('pathText')} [data-testid=geofence-count]`)).toMatch(/^[1-9]\d* points · 1 ring$/);
    await page.screenshot({ path: join(screenshots, 'resource-editor-geofence.png'), fullPage: true });
  });
});
