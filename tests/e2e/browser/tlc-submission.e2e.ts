// The TLC trip-record file of the built workspace against a seeded local cloud: the studio's
// "TLC CSV" for a clean period and for one with two never-assigned trips, a prepared submission
// whose downloaded file matches its fingerprint and whose handoff is recorded once, and the
// operator's audit center with a quick range, a partner filter and the clean CSV.
import { createHash } from 'node:crypto';
import { mkdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { repoRoot } from './support/sdkHarnessBuild';
import { signInThroughForm, startWorkspace, stopWorkspace, type WorkspaceRun } from './support/workspace';

const zone = 'America/New_York';
const screenshots = join(repoRoot, 'tests/e2e/artifacts');
const operatorEmail = 'operator@tovra.local';
const operatorPassword = 'operator-e2e-password-1';

let run: WorkspaceRun | undefined;
let operatorBrowser: LaunchedBrowser | undefined;
let page: Page;

/** Today's date in New York, moved by whole days. */
function newYorkDate(daysFromToday: number): string {
  const parts = new Intl.DateTimeFormat('en-CA', { timeZone: zone, year: 'numeric', month: '2-digit', day: '2-digit' }).format(new Date());
  const [year, month, day] = parts.split('-').map(Number) as [number, number, number];
  return new Date(Date.UTC(year, month - 1, day + daysFromToday)).toISOString().slice(0, 10);
}

/** Chooses a day range in a date-range field by clicking through its calendar. */
async function pickRange(scope: string, from: string, to: string): Promise<void> {
  await page.click(`${scope} .material-date-range-picker button >> nth=0`);
  for (const day of [from, to]) {
    for (let step = 0; step < 24 && !(await page.$(`[data-date="${day}"]`)); step++) {
      const current = (await page.getAttribute('[data-date]', 'data-date'))!;
      await page.click(`.calendar-month__arrow[aria-label="${day < current ? 'Previous' : 'Next'} month"]`);
    }
    await page.click(`[data-date="${day}"]`);
  }
  await page.waitForSelector('[aria-label="Select report date range"]', { state: 'detached' });
}

async function waitForRun(): Promise<void> {
  await page.waitForFunction(() => !document.querySelector('[data-testid=result-panel] [aria-busy=true]'), undefined, { timeout: 60_000 });
}

beforeAll(async () => {
  await mkdir(screenshots, { recursive: true });
  run = await startWorkspace({ timezoneId: zone });
  page = await run.browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await signInThroughForm(page, run.cloud);
  await page.goto(`${run.cloud.url}/#/reports`);
  await page.waitForSelector('text=Reports studio');
  await waitForRun();
  await page.click('[data-testid=preset-panel] summary');
  await page.selectOption('select[aria-label="Load preset"]', 'builtin:tlc-report');
  await waitForRun();
}, 600_000);

afterAll(async () => {
  expect(operatorBrowser?.blockedRequests ?? []).toEqual([]);
  await operatorBrowser?.close();
  await stopWorkspace(run);
});

describe('TLC trip-record file', () => {
  // Seeded: a finished TLC trip every third day over the last four months, nothing else that
  // long ago; two never-assigned trips 150 and 151 days ago.
  const clean = { from: newYorkDate(-100), to: newYorkDate(-70) };

  it('downloads the file for a clean period, and names the blocked trips of an incomplete one', async () => {
    await pickRange('[data-testid=scope-panel]', clean.from, clean.to);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('button:has-text("TLC CSV")')]);
    expect(download.suggestedFilename()).toBe(`tlc-trip-records-${clean.from.replace(/-/g, '')}-${clean.to.replace(/-/g, '')}.csv`);
    const lines = (await readFile((await download.path())!, 'utf8')).split('\r\n');
    expect(lines[0]!.split(',')).toHaveLength(26);
    expect(lines[0]!.startsWith('"dispatching_base_number","pickup_date"')).toBe(true);
    expect(lines.at(-1)).toBe('');
    const trips = lines.slice(1, -1);
    expect(trips.length).toBeGreaterThanOrEqual(9);
    expect(trips.every((line) => line.startsWith('"B03404",'))).toBe(true);

    await pickRange('[data-testid=scope-panel]', newYorkDate(-152), newYorkDate(-149));
    let downloads = 0;
    page.on('download', () => downloads++);
    await page.click('button:has-text("TLC CSV")');
    const banner = await page.waitForSelector('.banner--error:has-text("Preflight blocked")');
    expect(await banner.textContent()).toMatch(/Preflight blocked 2 trip\(s\)\. \d+: Missing driver TLC license number\./);
    expect(downloads).toBe(0);
    await page.click('.banner--error button:has-text("Dismiss")');
  }, 180_000);

  it('prepares a submission whose downloaded file matches its fingerprint, and records the handoff once', async () => {
    await pickRange('[data-testid=scope-panel]', clean.from, clean.to);
    await page.click('button:has-text("Prepare submission")');
    const dialog = '[data-testid=tlc-dialog]';
    await page.waitForSelector(`${dialog} >> text=Trip-record submission preparation`);
    await page.fill(`${dialog} input[placeholder="B12345"]`, 'b03404');
    await page.click(`${dialog} button:has-text("Prepare trip-record CSV")`);
    await page.waitForSelector('text=TLC handoff prepared. No information was transmitted to TLC.');
    const digest = (await page.textContent('[data-testid=tlc-sha256]'))!.trim();
    expect(digest).toMatch(/^[0-9a-f]{64}$/);
    expect(await page.textContent('[data-testid=tlc-prepared-card]')).toContain('Base:B03404');

    const [download] = await Promise.all([page.waitForEvent('download'), page.click(`${dialog} button:has-text("Download fingerprinted CSV")`)]);
    expect(download.suggestedFilename()).toBe(`tlc-trip-records-B03404-${clean.from.replace(/-/g, '')}-${clean.to.replace(/-/g, '')}.csv`);
    const bytes = await readFile((await download.path())!);
    expect(createHash('sha256').update(bytes).digest('hex')).toBe(digest);

    const record = `${dialog} button:has-text("Record completed external submission")`;
    await page.fill(`${dialog} label:has-text("Authorized submitter name") input`, 'Dana Ortiz');
    await page.fill(`${dialog} label:has-text("Non-sensitive TLC confirmation reference") input`, 'TLCUP-2026-0042');
    await page.check(`${dialog} label:has-text("completed the external upload") input`);
    expect(await page.isDisabled(record)).toBe(true);
    await page.check(`${dialog} label:has-text("The required affirmation was completed in TLC UP.") input`);
    await page.screenshot({ path: join(screenshots, 'tlc-submission-prepared.png') });
    await page.click(record);
    await page.waitForSelector('text=External TLC handoff recorded as self-reported evidence.');
    expect(await page.textContent('[data-testid=tlc-status]')).toBe('Handoff Recorded');
    await page.waitForSelector(`${dialog} >> text=This self-reported record is immutable and does not independently prove TLC acceptance.`);
    expect(await page.$(record)).toBeNull();
    expect(await page.textContent(`${dialog} .tlc-dialog__recent`)).toContain(`B03404 · ${clean.from} to ${clean.to}`);
    await page.screenshot({ path: join(screenshots, 'tlc-submission-recorded.png') });
    await page.click(`${dialog} button[aria-label="Close"]`);
  }, 180_000);
});

describe('partner audit center', () => {
  it('loads the previous 3 months for the operator, filters by a partner and downloads the clean CSV', async () => {
    const cloud = run!.cloud;
    const set = await cloud.cli(['accounts', 'set-password', '--email', operatorEmail], `${operatorPassword}\n`);
    expect(set.code, set.stderr).toBe(0);
    operatorBrowser = await launchBrowser({ timezoneId: zone });
    page = await operatorBrowser.context.newPage();
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.goto(`${cloud.url}/#/login`);
    await page.fill('input[name=email]', operatorEmail);
    await page.fill('input[name=password]', operatorPassword);
    await page.click('button[type=submit]');
    await page.waitForSelector('.desktop-shell');
    await page.goto(`${cloud.url}/#/partners/audit-center`);
    await page.waitForSelector('text=TLC trip records');

    await page.click('.audit-center__quick-buttons button:has-text("Previous 3 months")');
    await page.waitForSelector('[data-testid=audit-table]');
    const [year, month] = newYorkDate(0).split('-').map(Number) as [number, number];
    const from = new Date(Date.UTC(year, month - 4, 1)).toISOString().slice(0, 10);
    const to = new Date(Date.UTC(year, month - 1, 0)).toISOString().slice(0, 10);
    const sources = await page.$$eval('[data-testid=audit-table] tbody td:first-child', (cells) => cells.map((cell) => cell.textContent));
    expect(new Set(sources)).toEqual(new Set(['STELVO', 'Commercial partners', 'Customer booking support']));

    await page.check('.audit-center__group:has-text("Commercial partners") label:has-text("Hudson Executive Cars") input');
    const partners = await page.$$eval('[data-testid=audit-table] tbody tr', (rows) =>
      rows.map((row) => [row.children[0]!.textContent, row.children[1]!.textContent]).filter(([source]) => source === 'Commercial partners'),
    );
    expect(partners.length).toBeGreaterThan(0);
    expect(new Set(partners.map(([, name]) => name))).toEqual(new Set(['Hudson Executive Cars']));
    const shown = await page.locator('[data-testid=audit-table] tbody tr').count();
    expect(await page.textContent('[data-testid=audit-count]')).toBe(`${shown} records`);
    await page.screenshot({ path: join(screenshots, 'tlc-audit-center.png') });

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('button:has-text("Download clean TLC CSV")')]);
    expect(download.suggestedFilename()).toBe(`tlc-trip-records-clean-${from}-to-${to}.csv`);
    const text = await readFile((await download.path())!, 'utf8');
    expect(text.charCodeAt(0)).toBe(0xfeff);
    const lines = text.slice(1).split('\r\n');
    expect(lines).toHaveLength(shown + 1);
    expect(lines[0]!.split(',')).toHaveLength(26);
    expect(lines.slice(1).every((line) => line.startsWith('"B00001",') || line.startsWith('"B03404",'))).toBe(true);
  }, 240_000);
});
