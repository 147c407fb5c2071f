// The reservation detail of the built workspace against the seeded local cloud with its test hooks:
// opening by id and by number, payments (cash, a new test card through the card-entry stand-in,
// a declined card retried with the same payment method, a partial refund, deleting a manual
// record), e-mail notifications, a live job-log event, duplicate and permanent deletion.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';
import { repoRoot } from './support/sdkHarnessBuild';

const webApiKey = 'local-cloud-web-api-key-0000000000000000';
type Members = Record<string, unknown>;
type Reservation = Members & { id: string; readableId?: unknown; transactions?: Members[] };

let cloud: LocalCloud;
let browser: LaunchedBrowser;
let tenantUid = '';
let token = '';
let reservations: Reservation[] = [];
let cardEntryAvailable = false;
const used = new Set<string>();

const api = (path: string) => `${cloud.url}/tovra-local/us-central1/api/${path}`;

async function hook(path: string, body: unknown): Promise<Response> {
  return fetch(`${cloud.url}/__tovra/test/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
}

beforeAll(async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  cloud = await startLocalCloud({ seed: true, staticDir: join(repoRoot, 'build/app'), testHooks: true });
  const signIn = await fetch(`${cloud.url}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=${webApiKey}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: cloud.adminEmail, password: cloud.adminPassword, returnSecureToken: true }),
  });
  ({ localId: tenantUid, idToken: token } = (await signIn.json()) as { localId: string; idToken: string });
  const list = await fetch(`${api('reservations/filter')}?pageSize=500`, { headers: { Authorization: `Bearer ${token}` } });
  reservations = ((await list.json()) as { results: Reservation[] }).results;
  const script = await fetch(`${cloud.url}/v3/`);
  cardEntryAvailable = script.status === 200 && (script.headers.get('content-type') ?? '').includes('javascript');
  browser = await launchBrowser();
}, 300_000);

afterAll(async () => {
  expect(browser?.blockedRequests ?? []).toEqual([]);
  await browser?.close();
  await cloud?.stop();
});

const transactionsOf = (reservation: Reservation) => (Array.isArray(reservation.transactions) ? reservation.transactions : []);
const isCancelled = (reservation: Reservation) => JSON.stringify(reservation['reservationStatus'] ?? '').toLowerCase().includes('cancel');

function pick(description: string, test: (reservation: Reservation) => boolean): Reservation {
  const found = reservations.find((reservation) => !used.has(reservation.id) && test(reservation));
  if (!found) throw new Error(`The seed has no reservation that ${description}`);
  used.add(found.id);
  return found;
}

const unpaidWithClient = (reservation: Reservation) =>
  transactionsOf(reservation).length === 0 &&
  !isCancelled(reservation) &&
  reservation['autoRate'] !== false &&
  Number((reservation['rateData'] as Members | undefined)?.['price'] ?? 0) > 0 &&
  Boolean(reservation['client']);

async function signedInPage(): Promise<Page> {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1500, height: 950 });
  await page.goto(`${cloud.url}/#/login`);
  await page.waitForSelector('input[name=email], .desktop-shell');
  if (await page.locator('input[name=email]').count()) {
    await page.fill('input[name=email]', cloud.adminEmail);
    await page.fill('input[name=password]', cloud.adminPassword);
    await page.click('button[type=submit]');
  }
  await page.waitForSelector('.desktop-shell');
  return page;
}

async function openDetail(page: Page, idOrNumber: string, tab = ''): Promise<void> {
  await page.goto(`${cloud.url}/#/reservations/${encodeURIComponent(idOrNumber)}${tab ? `?tab=${tab}` : ''}`);
  await page.waitForSelector('[data-testid=detail-heading]', { timeout: 30_000 });
}

const success = (page: Page, text: string) => page.waitForSelector(`[data-testid=detail-success]:has-text("${text}")`, { timeout: 30_000 });

describe('reservation detail', { timeout: 120_000 }, () => {
  it('opens a reservation by its id and by its number', async () => {
    const reservation = pick('has a number', (candidate) => candidate.readableId !== undefined);
    const page = await signedInPage();
    for (const address of [reservation.id, String(reservation.readableId)]) {
      await openDetail(page, address);
      expect(await page.textContent('[data-testid=detail-heading]')).toBe(`#${String(reservation.readableId)}`);
    }
    await page.close();
  });

  it('collects the balance in cash and the payment label becomes Paid', async () => {
    const reservation = pick('is unpaid with a client', unpaidWithClient);
    const page = await signedInPage();
    await openDetail(page, reservation.id, 'payments');
    await page.selectOption('select[name=paymentMethod]', 'cash');
    expect(Number(await page.inputValue('input[name=collectAmount]'))).toBeGreaterThan(0);
    await page.click('button:has-text("Submit payment")');
    await success(page, 'Payment submitted.');
    await page.waitForSelector('[data-testid=payment-label]:has-text("Paid")');
    expect(await page.textContent('[data-testid=payment-label]')).toBe('Paid');
    await page.close();
  });

  it('pays with a new test card entered through the card-entry stand-in; a declined card is retried with the same payment method', async (context) => {
    if (!cardEntryAvailable) context.skip();
    const page = await signedInPage();
    const submitted: unknown[] = [];
    page.on('request', (request) => {
      if (request.url().endsWith('/submit-payment')) submitted.push(JSON.parse(request.postData() ?? '{}'));
    });
    const enterCard = async (number: string) => {
      await page.selectOption('select[name=paymentMethod]', 'credit-card');
      await page.waitForSelector('select[name=merchantAccount] option:nth-child(2)', { state: 'attached' });
      const stripeAccount = await page.$eval('select[name=merchantAccount]', (select) =>
        [...(select as HTMLSelectElement).options].find((option) => /stripe/i.test(option.text))?.value ?? '',
      );
      expect(stripeAccount).not.toBe('');
      await page.selectOption('select[name=merchantAccount]', stripeAccount);
      await page.click('button[role=radio]:has-text("New card")');
      const frame = page.frameLocator('[data-testid=card-element] iframe[src*="/v3/elements/card-frame"]');
      await frame.locator('#number').waitFor({ timeout: 15_000 });
      await frame.locator('#number').fill(number);
      await frame.locator('#expiry').fill('12 / 34');
      await frame.locator('#cvc').fill('123');
      await page.fill('input[name=nameOnCard]', 'Test Holder');
      await page.fill('input[name=billingZip]', '10001');
    };

    const declined = pick('is unpaid with a client', unpaidWithClient);
    await openDetail(page, declined.id, 'payments');
    await enterCard('4000000000000002');
    await page.click('button:has-text("Submit payment")');
    await page.waitForSelector('[data-testid=detail-error]:has-text("declined")', { timeout: 30_000 });
    await page.click('button:has-text("Submit payment")');
    await page.waitForSelector('[data-testid=detail-error]:has-text("declined")', { timeout: 30_000 });
    const methods = submitted.map((body) => (body as { transaction: { paymentMethodId: string } }).transaction.paymentMethodId);
    expect(methods).toHaveLength(2);
    expect(methods[0]).toMatch(/^pm_/);
    expect(methods[1]).toBe(methods[0]);

    const paid = pick('is unpaid with a client', unpaidWithClient);
    await openDetail(page, paid.id, 'payments');
    await enterCard('4242424242424242');
    await page.click('button:has-text("Submit payment")');
    await success(page, 'Payment submitted.');
    await page.waitForSelector('[data-testid=payment-label]:has-text("Paid")');
    await page.close();
  });

  it('refunds part of a card payment', async () => {
    const reservation = pick('has a card payment without refunds', (candidate) =>
      transactionsOf(candidate).some((t) => t['action'] === 'collect' && t['type'] === 'stripe' && !t['refunded'] && !t['partiallyRefunded'] && !t['refunds']),
    );
    const page = await signedInPage();
    await openDetail(page, reservation.id, 'payments');
    const before = await page.locator('[data-transaction]').count();
    await page.click('[aria-label="Refund transaction"]');
    await page.click('button[role=radio]:has-text("Partial refund")');
    await page.fill('input[name=refundAmount]', '1.25');
    await page.click('form[role=dialog] button[type=submit]');
    await success(page, 'Transaction refunded.');
    await page.waitForFunction((count) => document.querySelectorAll('[data-transaction]').length === count + 1, before);
    const pills = await page.locator('[data-transaction] .pill').allTextContents();
    expect(pills.filter((text) => text === 'Partial refund')).toHaveLength(1);
    expect(pills.filter((text) => text === 'Partially refunded')).toHaveLength(1);
    await page.close();
  });

  it('deletes a manual transaction', async () => {
    const reservation = pick('has a cash payment', (candidate) =>
      transactionsOf(candidate).some((t) => t['action'] === 'collect' && t['paymentMethod'] === 'cash' && !t['deleted'] && !t['refunded']),
    );
    const page = await signedInPage();
    page.on('dialog', (dialog) => void dialog.accept());
    await openDetail(page, reservation.id, 'payments');
    await page.click('[aria-label="Delete manual transaction"]');
    await success(page, 'Transaction deleted.');
    await page.waitForSelector('[data-transaction] >> text=Deleted');
    expect(await page.locator('[aria-label="Delete manual transaction"]').count()).toBe(0);
    await page.close();
  });

  it('previews an e-mail and sends it to two recipients, who land in the outbox', async () => {
    const reservation = pick('is not cancelled', (candidate) => !isCancelled(candidate) && Boolean(candidate['client']));
    const page = await signedInPage();
    await openDetail(page, reservation.id, 'messages');
    await page.locator('.email-action:not([disabled])').first().click();
    await page.waitForSelector('.recipient', { timeout: 30_000 });
    const frame = page.locator('iframe.email-preview__frame');
    if (await frame.count()) expect(await frame.getAttribute('sandbox')).toBe('');
    const recipients = await page.locator('.recipient input[type=checkbox]').count();
    for (let index = 1; index < recipients; index += 1) await page.locator('.recipient input[type=checkbox]').nth(index).uncheck();
    await page.fill('input[name=additionalEmail]', 'second.recipient@example.com');
    await page.click('button:has-text("Send 2 emails")');
    await success(page, 'queued correctly.');
    const outbox = await cloud.cli(['outbox']);
    expect(outbox.stdout).toContain('second.recipient@example.com');
    await page.close();
  });

  it('shows a job-log event added by the driver application live', async () => {
    const reservation = pick('is not cancelled', (candidate) => !isCancelled(candidate));
    const page = await signedInPage();
    await openDetail(page, reservation.id, 'logs');
    const answer = await hook('job-logs', {
      tenantUid,
      reservationId: reservation.id,
      log: { type: 'tripArrivedAtStop', stopNumber: 2, actualLocation: { name: 'Stop two', lat: 40.75, lng: -73.99 } },
    });
    expect(answer.status).toBe(200);
    await page.waitForSelector('[data-testid=job-log-table] >> text=Arrived at stop #2', { timeout: 30_000 });
    expect(await page.textContent('[data-testid=job-log-table]')).toContain('40.750000, -73.990000');
    await page.close();
  });

  it('duplicates a reservation and opens the copy', async () => {
    const reservation = pick('is not cancelled and names its company profile', (candidate) => !isCancelled(candidate) && Boolean((candidate['companyProfile'] as Members | undefined)?.['id']));
    const page = await signedInPage();
    page.on('dialog', (dialog) => void dialog.accept(dialog.defaultValue()));
    await openDetail(page, reservation.id);
    await page.click('button:has-text("Duplicate")');
    await page.waitForFunction((id) => !location.hash.includes(id), reservation.id, { timeout: 30_000 });
    await page.waitForSelector('[data-testid=detail-heading]');
    await page.waitForFunction((number) => document.querySelector('[data-testid=detail-heading]')?.textContent !== `#${number}`, String(reservation.readableId));
    await page.close();
  });

  it('creates the round trip and cancels the original', async () => {
    const reservation = pick('is not cancelled and names its company profile', (candidate) => !isCancelled(candidate) && Boolean((candidate['companyProfile'] as Members | undefined)?.['id']));
    const page = await signedInPage();
    page.on('dialog', (dialog) => void dialog.accept(dialog.type() === 'prompt' ? dialog.defaultValue() : undefined));
    await openDetail(page, reservation.id);
    await page.click('button:has-text("Round trip")');
    await page.waitForFunction((id) => !location.hash.includes(id), reservation.id, { timeout: 30_000 });
    const copyId = decodeURIComponent(new URL(page.url()).hash.split('/').pop() ?? '');
    const read = async (id: string) => {
      const answer = await fetch(`${cloud.url}/v1/projects/tovra-local/databases/(default)/documents/users/${tenantUid}/reservations/${id}`, {
        headers: { Authorization: `Bearer ${token}` },
      });
      expect(answer.status).toBe(200);
      return JSON.stringify(await answer.json());
    };
    const copy = await read(copyId);
    expect(copy).toContain('"roundTrip":{"booleanValue":true}');
    expect(copy).toContain(`"originId":{"stringValue":"${reservation.id}"}`);

    await openDetail(page, reservation.id);
    const statusBefore = JSON.stringify(reservation['reservationStatus'] ?? null);
    await page.locator('button', { has: page.locator('.material-icons', { hasText: /^block$/ }) }).click();
    await success(page, 'Reservation cancelled.');
    const stored = JSON.parse(await read(reservation.id)) as { fields: Record<string, { stringValue?: string }> };
    expect(JSON.stringify(stored.fields['reservationStatus']?.stringValue ?? null)).not.toBe(statusBefore);
    await page.close();
  });

  it('deletes a reservation permanently and returns to the list', async () => {
    const reservation = pick('has no payments', (candidate) => transactionsOf(candidate).length === 0);
    const page = await signedInPage();
    await openDetail(page, reservation.id);
    await page.click('button:has-text("Delete permanently")');
    await page.click('.confirmation-dialog button:has-text("Delete permanently")');
    await page.waitForFunction(() => location.hash === '#/reservations', undefined, { timeout: 30_000 });
    const gone = await fetch(`${cloud.url}/v1/projects/tovra-local/databases/(default)/documents/users/${tenantUid}/reservations/${reservation.id}`, {
      headers: { Authorization: `Bearer ${token}` },
    });
    expect(gone.status).toBe(404);
    await page.close();
  });
});
