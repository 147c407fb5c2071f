// The reports studio of the built workspace against a seeded local cloud, in a browser whose
// clock runs in Tokyo: a week's report with a rule, added and dragged columns, sorting with
// totals, the CSV and PDF it downloads, a saved preset after a reload, and the TLC preset's
// New York dates.
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { decodePDFRawStream, PDFArray, PDFDocument, PDFRawStream, type PDFPage } from 'pdf-lib';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';
import { repoRoot } from './support/sdkHarnessBuild';

const projectId = 'tovra-local';
const webApiKey = 'local-cloud-web-api-key-0000000000000000';

let cloud: LocalCloud;
let browser: LaunchedBrowser;
let page: Page;

async function signInToken(): Promise<{ uid: string; token: string }> {
  const answer = await fetch(`${cloud.url}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=${webApiKey}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: cloud.adminEmail, password: cloud.adminPassword, returnSecureToken: true }),
  });
  const { localId, idToken } = (await answer.json()) as { localId: string; idToken: string };
  return { uid: localId, token: idToken };
}

interface RestDocument {
  name: string;
  fields?: Record<string, { integerValue?: string; stringValue?: string; mapValue?: { fields?: Record<string, { stringValue?: string }> } }>;
}

/** Every document of a collection under `parent` ("/users/{uid}"), read through Firestore's REST query. */
async function listDocuments(token: string, parent: string, collectionId: string): Promise<RestDocument[]> {
  const answer = await fetch(`${cloud.url}/v1/projects/${projectId}/databases/(default)/documents${parent}:runQuery`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: JSON.stringify({ structuredQuery: { from: [{ collectionId }] } }),
  });
  expect(answer.status).toBe(200);
  const rows = (await answer.json()) as { document?: RestDocument }[];
  return rows.flatMap((row) => (row.document ? [row.document] : []));
}

/** The texts drawn on a page (pdf-lib writes standard-font text as hex strings). */
function pageTexts(pdfPage: PDFPage): string[] {
  const contents = pdfPage.node.Contents();
  const streams = contents instanceof PDFArray ? contents.asArray().map((ref) => pdfPage.doc.context.lookup(ref)) : [contents];
  const texts: string[] = [];
  for (const stream of streams) {
    if (!(stream instanceof PDFRawStream)) continue;
    const operators = new TextDecoder('latin1').decode(decodePDFRawStream(stream).decode());
    for (const match of operators.matchAll(/<([0-9A-Fa-f]*)> Tj/g)) {
      texts.push(match[1]!.replace(/../g, (hex) => String.fromCharCode(parseInt(hex, 16))));
    }
  }
  return texts;
}

const headings = () => page.$$eval('[data-testid=result-table] thead th', (cells) => cells.map((cell) => cell.textContent?.replace(/[▲▼]/g, '').trim() ?? ''));
const columnCells = (index: number) =>
  page.$$eval(`[data-testid=result-table] tbody tr td:nth-child(${index + 1})`, (cells) => cells.map((cell) => cell.textContent?.trim() ?? ''));
const filteredCount = async () => Number(await page.textContent('[data-testid=count-filtered]'));

async function waitForRun(): Promise<void> {
  await page.waitForFunction(() => !document.querySelector('[data-testid=result-panel] [aria-busy=true]'), undefined, { timeout: 60_000 });
}

beforeAll(async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  cloud = await startLocalCloud({ seed: true, staticDir: join(repoRoot, 'build/app') });
  browser = await launchBrowser({ timezoneId: 'Asia/Tokyo' });
  page = await browser.context.newPage();
  await page.goto(`${cloud.url}/#/login`);
  await page.fill('input[name=email]', cloud.adminEmail);
  await page.fill('input[name=password]', cloud.adminPassword);
  await page.click('button[type=submit]');
  await page.waitForSelector('.desktop-shell');
  await page.goto(`${cloud.url}/#/reports`);
  await page.waitForSelector('text=Reports studio');
  await waitForRun();
  // Seeding, building and signing in take minutes on a busy 2-core machine.
}, 600_000);

afterAll(async () => {
  expect(browser?.blockedRequests ?? []).toEqual([]);
  await browser?.close();
  await cloud?.stop();
});

describe('reports studio', () => {
  let weekRows = 0;

  it('runs the last 7 days with the default columns, a rule, added and dragged columns, and sorts by price with totals', async () => {
    await page.selectOption('select[aria-label="Preset"]', 'last7');
    await page.click('button:has-text("Run report")');
    await waitForRun();
    await page.waitForSelector('[data-testid=result-table]');
    expect(await headings()).toEqual([
      'Reservation #',
      'Scheduled day',
      'Job type',
      'Reservation status',
      'Driver status',
      'Payment status',
      'Client',
      'Company',
      'Pickup',
      'Dropoff',
      'Vehicle type',
      'Price',
    ]);
    const loaded = await filteredCount();
    expect(loaded).toBeGreaterThan(0);

    const status = (await columnCells(3))[0]!;
    await page.click('button:has-text("Add rule")');
    const rule = page.locator('[data-testid=rule-card]').first();
    await rule.locator('select[aria-label="Field"]').selectOption('__custom__');
    await rule.locator('input[aria-label="Path"]').fill('report.reservationStatus');
    await rule.locator('input[aria-label="Path"]').dispatchEvent('change');
    await rule.locator('select[aria-label="Operator"]').selectOption('equals');
    await rule.locator('input[aria-label="Value"]').fill(status.toLowerCase());
    await page.waitForSelector('text=1 active rule');
    weekRows = await filteredCount();
    expect(weekRows).toBeGreaterThan(0);
    expect(weekRows).toBeLessThanOrEqual(loaded);
    expect(new Set(await columnCells(3))).toEqual(new Set([status]));

    await page.fill('input[placeholder="Name or document path"]', 'miles');
    await page.click('[data-testid=field-browser] button[data-path="miles"]');
    await page.fill('input[placeholder="Name or document path"]', 'transaction amounts');
    await page.click('[data-testid=field-browser] button[data-path="transactions[].amount"]');
    // HTML5 drag and drop, as the browser delivers it: dragstart on the column, drop on another.
    const dataTransfer = await page.evaluateHandle(() => new DataTransfer());
    await page.dispatchEvent('[data-testid=column-list] li[data-path="miles"]', 'dragstart', { dataTransfer });
    await page.dispatchEvent('[data-testid=column-list] li[data-path="report.readableId"]', 'dragover', { dataTransfer });
    await page.dispatchEvent('[data-testid=column-list] li[data-path="report.readableId"]', 'drop', { dataTransfer });
    const order = await page.$$eval('[data-testid=column-list] li', (items) => items.map((item) => item.getAttribute('data-path')));
    expect(order.slice(0, 2)).toEqual(['miles', 'report.readableId']);
    expect(order.at(-1)).toBe('transactions[].amount');

    await page.click('[data-testid=result-table] th button:has-text("Price")');
    expect((await headings()).indexOf('Price')).toBe(12);
    expect(await page.textContent('th[aria-sort=ascending]')).toContain('Price ▲');
    const prices = (await columnCells(12)).filter((cell) => cell !== '—').map(Number);
    expect(prices).toEqual([...prices].sort((a, b) => a - b));
    const totals = await page.$$eval('[data-testid=totals-row] td', (cells) => cells.map((cell) => cell.textContent?.trim() ?? ''));
    expect(totals[0]).toBe('Total'); // Miles is no money column
    expect(totals[1]).toBe('');
    // The cells are rounded to cents, the total is not: they may differ by half a cent a row.
    if (weekRows <= 25) expect(Math.abs(Number(totals[12]) - prices.reduce((sum, price) => sum + price, 0))).toBeLessThanOrEqual(0.005 * prices.length + 1e-9);
    expect(totals[13]).toMatch(/^\d+\.\d{2}$/);
  }, 180_000);

  it('downloads the CSV and the PDF of every filtered row', async () => {
    const [csvDownload] = await Promise.all([page.waitForEvent('download'), page.click('button:has-text("Download CSV")')]);
    expect(csvDownload.suggestedFilename()).toMatch(/^reservations-report-\d{8}-\d{8}\.csv$/);
    const csv = await readFile((await csvDownload.path())!, 'utf8');
    expect(csv.charCodeAt(0)).toBe(0xfeff);
    const lines = csv.slice(1).split('\n');
    expect(lines[0]!.startsWith('"Miles","Reservation #","Scheduled day"')).toBe(true);
    expect(lines).toHaveLength(weekRows + 1);

    const [pdfDownload] = await Promise.all([page.waitForEvent('download'), page.click('button:has-text("PDF")')]);
    expect(pdfDownload.suggestedFilename()).toMatch(/^reservations-report-\d{8}-\d{8}\.pdf$/);
    await page.waitForSelector('text=PDF download started');
    const pdf = await PDFDocument.load(await readFile((await pdfDownload.path())!));
    expect(pdf.getPageCount()).toBe(Math.max(1, Math.ceil(weekRows / 23)));
    const first = pdf.getPage(0);
    expect(first.getSize().height).toBe(595);
    expect(first.getSize().width).toBeGreaterThanOrEqual(842);
    const texts = pageTexts(first);
    expect(texts[0]).toBe('Reservations report');
    expect(texts).toContain(`Page 1/${pdf.getPageCount()}`);
    expect(texts).toEqual(expect.arrayContaining(['Miles', 'Reservation #', 'Price', 'Transaction amounts']));
  }, 180_000);

  it('saves a preset, and loads it again after a reload', async () => {
    await page.click('[data-testid=preset-panel] summary');
    await page.fill('input[aria-label="Preset name"]', 'One status this week');
    await page.click('button:has-text("Save new")');
    await page.waitForSelector('text=Report preset save queued for synchronization.');
    await page.waitForSelector('select[aria-label="Load preset"] option:has-text("One status this week")', { state: 'attached' });
    await page.reload();
    await page.waitForSelector('text=Reports studio');
    await waitForRun();
    await page.click('[data-testid=preset-panel] summary');
    await page.waitForSelector('select[aria-label="Load preset"] option:has-text("One status this week")', { state: 'attached' });
    const value = await page.$eval('select[aria-label="Load preset"]', (select) =>
      [...(select as HTMLSelectElement).options].find((option) => option.text === 'One status this week')!.value,
    );
    await page.selectOption('select[aria-label="Load preset"]', value);
    await waitForRun();
    await page.waitForSelector('[data-testid=result-table]');
    expect(await page.inputValue('select[aria-label="Preset"]')).toBe('last7');
    expect(await page.locator('[data-testid=rule-card]').count()).toBe(1);
    expect((await headings()).slice(0, 2)).toEqual(['Miles', 'Reservation #']);
    expect(await filteredCount()).toBe(weekRows);
  }, 180_000);

  it('shows the TLC trip records with their 26 columns on New York dates', async () => {
    await page.selectOption('select[aria-label="Load preset"]', 'builtin:tlc-report');
    await waitForRun();
    await page.waitForSelector('[data-testid=result-table]');
    const tlcHeadings = await headings();
    expect(tlcHeadings).toHaveLength(26);
    expect(tlcHeadings.slice(0, 3)).toEqual(['dispatching_base_number', 'pickup_date', 'pickup_time']);
    expect(await page.textContent('button:has-text("Visible CSV")')).toBeTruthy();

    // The newest seeded TLC trip's pickup, as its "on board" job log records it, on New York's clock.
    const { uid, token } = await signInToken();
    const reservations = await listDocuments(token, `/users/${uid}`, 'reservations');
    const now = Date.now() / 1000;
    const tlcTrips = reservations
      .filter((document) => document.fields?.dispatchingBaseSnapshot && Number(document.fields.day?.integerValue) < now)
      .sort((a, b) => Number(b.fields!.day!.integerValue) - Number(a.fields!.day!.integerValue));
    let onBoard = 0;
    for (const trip of tlcTrips) {
      const logs = await listDocuments(token, `/${trip.name.split('/documents/')[1]}`, 'job-logs');
      const log = logs.find((entry) => entry.name.endsWith('/log-on-board'));
      if (log) {
        onBoard = Number(log.fields!.unixTimestamp!.integerValue);
        break;
      }
    }
    expect(onBoard).toBeGreaterThan(0);
    const newYork = new Intl.DateTimeFormat('en-US', {
      timeZone: 'America/New_York',
      hourCycle: 'h23',
      year: 'numeric',
      month: '2-digit',
      day: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
    }).formatToParts(new Date(onBoard * 1000));
    const part = (type: string) => newYork.find((entry) => entry.type === type)!.value;
    const expected = `${part('month')}-${part('day')}-${part('year')} ${part('hour')}:${part('minute')}:${part('second')}`;

    await page.selectOption('select[aria-label="Page size"]', '250');
    const dates = await columnCells(1);
    const times = await columnCells(2);
    expect(dates.every((date) => /^\d{2}-\d{2}-\d{4}$/.test(date))).toBe(true);
    expect(times.every((time) => /^\d{2}:\d{2}:\d{2}$/.test(time))).toBe(true);
    expect(dates.map((date, index) => `${date} ${times[index]}`)).toContain(expected);
  }, 180_000);
});
