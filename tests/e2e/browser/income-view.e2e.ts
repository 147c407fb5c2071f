// The income view of the built workspace against a seeded local cloud: its figures for this
// month must equal a sum made here, straight from the stored reservation documents, and the
// CSV it downloads must carry the same totals.
import { readFile } from 'node:fs/promises';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { LaunchedBrowser } from './support/browser';
import type { LocalCloud } from './support/localcloud';
import { signInThroughForm, startWorkspace, stopWorkspace, type WorkspaceRun } from './support/workspace';

const projectId = 'tovra-local';
const webApiKey = 'local-cloud-web-api-key-0000000000000000';

type Fields = Record<string, FirestoreValue>;
interface FirestoreValue {
  nullValue?: null;
  booleanValue?: boolean;
  integerValue?: string;
  doubleValue?: number;
  stringValue?: string;
  timestampValue?: string;
  arrayValue?: { values?: FirestoreValue[] };
  mapValue?: { fields?: Fields };
}

function plain(value: FirestoreValue | undefined): unknown {
  if (!value) return undefined;
  if ('integerValue' in value) return Number(value.integerValue);
  if ('doubleValue' in value) return value.doubleValue;
  if ('stringValue' in value) return value.stringValue;
  if ('booleanValue' in value) return value.booleanValue;
  if ('timestampValue' in value) return Math.floor(Date.parse(value.timestampValue ?? '') / 1000);
  if ('arrayValue' in value) return (value.arrayValue?.values ?? []).map(plain);
  if ('mapValue' in value) return Object.fromEntries(Object.entries(value.mapValue?.fields ?? {}).map(([k, v]) => [k, plain(v)]));
  return null;
}

type Doc = Record<string, unknown>;

/** Every document of a collection, read as the demo admin through Firestore's REST query. */
async function readCollection(cloud: LocalCloud, token: string, parent: string, collectionId: string): Promise<Doc[]> {
  const response = await fetch(`${cloud.url}/v1/projects/${projectId}/databases/(default)/documents${parent}:runQuery`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: JSON.stringify({ structuredQuery: { from: [{ collectionId }] } }),
  });
  expect(response.status).toBe(200);
  const rows = (await response.json()) as { document?: { name: string; fields?: Fields } }[];
  return rows.flatMap((row) =>
    row.document ? [{ ...(plain({ mapValue: { fields: row.document.fields ?? {} } }) as Doc), id: row.document.name.split('/').pop() }] : [],
  );
}

interface Sums {
  count: number;
  booked: number;
  collected: number;
  refunded: number;
}

/** The month's sums per currency, by the plainest reading of the stored records. */
function monthSums(reservations: Doc[], statuses: Doc[], from: number, to: number): Map<string, Sums> {
  const statusNames = new Map(statuses.map((status) => [String(status['id'] ?? ''), String(status['name'] ?? '')]));
  const sums = new Map<string, Sums>();
  for (const reservation of reservations) {
    const day = Number(reservation['day']);
    if (!(day >= from && day <= to)) continue;
    const status = String(reservation['reservationStatus'] ?? '');
    if ((statusNames.get(status) ?? status).toLowerCase().includes('cancel')) continue;
    const manual = reservation['autoRate'] === false;
    const price = manual
      ? (reservation['manualRatesPack'] as Doc | undefined)?.['roundedPrice']
      : ((reservation['rateData'] as Doc | null)?.['price'] ?? reservation['generatedPrice']);
    const currency = String((reservation['commerce'] as Doc | undefined)?.['currency'] ?? reservation['currency'] ?? 'USD').toUpperCase();
    const entry = sums.get(currency) ?? { count: 0, booked: 0, collected: 0, refunded: 0 };
    entry.count += 1;
    entry.booked += Number(price ?? 0);
    for (const transaction of (reservation['transactions'] as Doc[] | undefined) ?? []) {
      const amount = Math.abs(Number(transaction['amount'] ?? 0));
      if (String(transaction['type'] ?? '').includes('refund')) entry.refunded += amount;
      else entry.collected += amount;
    }
    sums.set(currency, entry);
  }
  return sums;
}

// Sums of amounts with fractions of a cent carry binary noise (…034999 for …035); the view takes
// it off before formatting, and so must the expectation, or it rounds the other way.
const usd = (amount: number) =>
  new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD' }).format(Math.round(amount * 1e6) / 1e6);

let run: WorkspaceRun | undefined;
let cloud: LocalCloud;
let browser: LaunchedBrowser;
let expected: Sums;

beforeAll(async () => {
  run = await startWorkspace();
  ({ cloud, browser } = run);
  const signIn = await fetch(`${cloud.url}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=${webApiKey}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: cloud.adminEmail, password: cloud.adminPassword, returnSecureToken: true }),
  });
  const { localId, idToken } = (await signIn.json()) as { localId: string; idToken: string };
  const reservations = await readCollection(cloud, idToken, `/users/${localId}`, 'reservations');
  const statuses = await readCollection(cloud, idToken, '', 'statuses');
  const now = new Date();
  const from = Math.floor(new Date(now.getFullYear(), now.getMonth(), 1).getTime() / 1000);
  const to = Math.floor(new Date(now.getFullYear(), now.getMonth() + 1, 0, 23, 59, 59).getTime() / 1000);
  const sums = monthSums(reservations, statuses, from, to);
  expected = sums.get('USD') ?? { count: 0, booked: 0, collected: 0, refunded: 0 };
}, 300_000);

afterAll(() => stopWorkspace(run));

async function openIncome(): Promise<Page> {
  const page = await browser.context.newPage();
  await signInThroughForm(page, cloud);
  await page.goto(`${cloud.url}/#/income`);
  await page.waitForSelector('[data-testid=income-table]', { timeout: 30_000 });
  return page;
}

const figure = (page: Page, key: string) => page.textContent(`[data-figure=${key}] [data-testid=figure-value]`);

describe('income view', () => {
  it('shows this month in US dollars as the stored reservations add up, and downloads a CSV with the same totals', async () => {
    expect(expected.count).toBeGreaterThan(0);
    const page = await openIncome();
    expect(await page.inputValue('[data-testid=income-currency]')).toBe('USD');
    expect(await figure(page, 'booked')).toBe(usd(expected.booked));
    expect(await figure(page, 'net')).toBe(usd(expected.collected - expected.refunded));
    expect(await figure(page, 'refunded')).toBe(usd(expected.refunded));
    expect(await page.textContent('[data-figure=booked]')).toContain(`${expected.count} active reservations`);
    expect(await page.textContent('[data-testid=income-totals]')).toContain(`Totals · ${expected.count} reservations`);

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('button:has-text("Export CSV")')]);
    expect(download.suggestedFilename()).toMatch(/^tovra-income-\d{4}-\d{2}-01-\d{4}-\d{2}-\d{2}-USD\.csv$/);
    const csv = await readFile(await download.path(), 'utf8');
    const [header, ...lines] = csv.split('\n').map((line) => line.slice(1, -1).split('","'));
    expect(header?.[6]).toBe('Booked');
    const column = (index: number) => lines.reduce((sum, cells) => sum + Number(cells[index]), 0);
    expect(lines).toHaveLength(expected.count);
    expect(column(6)).toBeCloseTo(expected.booked, 2);
    expect(column(7)).toBeCloseTo(expected.collected, 2);
    expect(column(8)).toBeCloseTo(expected.refunded, 2);
    await page.close();
  });
});
