// The reservation form of the built workspace against the seeded local cloud: an airport
// reservation taken from scratch (places, pickup time, service and vehicle, the automatic fare,
// the airline and its flight, an add-on, a guest passenger, a new client, cash) that appears in
// the list with its number; editing it without recalculation; cancelling it through its status;
// and a quote sent for a quote-only vehicle. TOVRA_FORM_SHOTS=<folder> keeps a screenshot per step.
import { join } from 'node:path';
import type { Page, Request } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { signInThroughForm, startWorkspace, stopWorkspace, type WorkspaceRun } from './support/workspace';

type Members = Record<string, unknown>;
const shots = process.env['TOVRA_FORM_SHOTS'] ?? '';
let run: WorkspaceRun;
let created: { id: string; readableId: string } | null = null;
let signedIn = false;

beforeAll(async () => {
  run = await startWorkspace({ timezoneId: 'America/New_York' });
}, 600_000);
afterAll(() => stopWorkspace(run));

async function shot(page: Page, name: string) {
  if (shots) await page.screenshot({ path: join(shots, `${name}.png`), fullPage: true });
}

async function formPage(path: string): Promise<Page> {
  const page = await run.browser.context.newPage();
  await page.setViewportSize({ width: 1500, height: 1000 });
  if (!signedIn) await signInThroughForm(page, run.cloud);
  signedIn = true;
  await page.goto(`${run.cloud.url}/#${path}`);
  await page.waitForSelector('[data-testid=form-heading]');
  await page.waitForSelector('[data-testid=form-loading]', { state: 'detached', timeout: 30_000 });
  return page;
}

/** The local date tomorrow in New York, where the seeded company works. */
function tomorrowInNewYork(): string {
  const parts = new Intl.DateTimeFormat('en-CA', { timeZone: 'America/New_York', year: 'numeric', month: '2-digit', day: '2-digit' }).format(new Date(Date.now() + 86_400_000));
  return parts;
}

async function choosePickupTime(page: Page, date: string, hour: number, minute: number, period: 'AM' | 'PM') {
  await page.click('button.field-control:has-text("Select date")');
  for (let step = 0; step < 2 && !(await page.locator(`button[data-date="${date}"]`).count()); step += 1) await page.click('button[aria-label="Next month"]');
  await page.click(`button[data-date="${date}"]`);
  await page.click('button:has-text("Set date")');
  await page.click('button.field-control:has-text("Select time")');
  await page.click(`.time-grid[aria-label=Hours] button:text-is("${hour}")`);
  await page.click(`.time-grid[aria-label=Minutes] button:text-is("${String(minute).padStart(2, '0')}")`);
  await page.click(`button.time-readout__period:has-text("${period}")`);
  await page.click('button:has-text("Set time")');
}

async function choosePlace(page: Page, field: string, query: string, option: string) {
  await page.fill(`[data-testid=${field}] input`, query);
  await page.locator(`[data-testid=${field}] [role=option]:has-text("${option}")`).first().click();
}

async function pick(page: Page, picker: string, option: string) {
  await page.click(`[data-testid=${picker}] button[aria-haspopup], [data-testid=${picker}] [role=combobox]`);
  await page.locator(`[data-testid=${picker}] [role=option]:has-text("${option}")`).first().click();
}

async function next(page: Page) {
  await page.click('[data-testid=form-next]');
}

describe('reservation form', { timeout: 300_000 }, () => {
  it('takes an airport reservation from scratch and lists it with its number', async () => {
    const page = await formPage('/reservations/new');
    const ratePosts: Members[] = [];
    page.on('request', (request: Request) => {
      if (request.method() === 'POST' && request.url().includes('/vehicle-rates')) ratePosts.push(JSON.parse(request.postData() ?? '{}') as Members);
    });

    await choosePickupTime(page, tomorrowInNewYork(), 1, 30, 'PM');
    await choosePlace(page, 'pickup-field', 'LaGuardia', 'LaGuardia');
    await choosePlace(page, 'dropoff-field', 'The Plaza', 'The Plaza');
    await pick(page, 'service-type', 'Airport pickup');
    await pick(page, 'vehicle-type', 'Luxury SUV');

    await page.fill('.airline-field input', 'aal');
    await page.locator('.airline-field [role=option]:has-text("American Airlines")').first().click();
    await page.fill('input[name=flightNumber]', '1010');
    await page.waitForSelector('[data-testid=flight-status] [data-testid=flight-info]', { timeout: 20_000 });
    await shot(page, '1-route');

    // The fare arrives by itself once the trip can be priced.
    await expect.poll(() => ratePosts.length, { timeout: 20_000 }).toBeGreaterThan(0);
    await next(page);
    await page.fill('input[name=passengerQty]', '2');
    await page.fill('input[name=luggageQty]', '1');
    await shot(page, '2-general');
    await next(page);
    const confirmed = await page.$eval('select[name=reservationStatus]', (select) => [...(select as HTMLSelectElement).options].find((option) => option.text === 'Confirmed')?.value ?? '');
    await page.selectOption('select[name=reservationStatus]', confirmed);
    await shot(page, '3-dispatch');
    await next(page);

    const before = ratePosts.length;
    await page.click('[data-testid=addons-step] button[aria-label^="More"]');
    await shot(page, '4-addons');
    await expect.poll(() => ratePosts.length, { timeout: 20_000 }).toBeGreaterThan(before);
    await next(page);
    await page.waitForSelector('[data-testid=calculated-total]');
    const total = await page.textContent('[data-testid=calculated-total]');
    expect(total).toMatch(/[1-9][\d,]*\.\d\d USD/);
    await shot(page, '5-rates');
    await next(page);

    await pick(page, 'client-picker', 'Create new client');
    await page.fill('input[name=clientFirstName]', 'Ada');
    await page.fill('input[name=clientLastName]', 'Lovelace');
    const email = `ada.${Date.now()}@example.com`;
    await page.fill('input[name=clientEmail]', email);
    await page.fill('input[name=clientPhone]', '+1 212 555 0199');
    await page.locator('input[name=clientPhone]').focus();
    await page.waitForSelector('[data-testid=email-check]:has-text("Email is available for a new client.")');
    await page.fill('input[name=guestFirstName]', 'Grace');
    await page.fill('input[name=guestLastName]', 'Hopper');
    await page.fill('input[name=guestPhone]', '+1 212 555 0142');
    await page.click('[data-testid=guest-passenger] button:has-text("Add passenger")');
    await page.waitForSelector('[data-testid=selected-passengers] :text("Grace Hopper")');
    await shot(page, '6-people');
    await next(page);

    await page.selectOption('select[name=formPaymentMethod]', 'cash');
    await shot(page, '7-payment');
    const answer = page.waitForResponse((response) => response.url().includes('/reservation/create'));
    await page.click('button:has-text("Save & collect")');
    const response = await answer;
    const body = JSON.parse((await response.request().postData()) ?? '{}') as Members;
    expect(response.status()).toBe(200);
    expect(body).toMatchObject({ collect: true, sendQuote: false, transaction: { action: 'collect', type: 'cash' } });
    const reservation = body['reservation'] as Members;
    expect(reservation).toMatchObject({ flightIata: 'AA', flightIcao: 'AAL', client: { new: true, email }, passengers: [{ firstName: 'Grace', guest: true }] });
    expect((reservation['flightPack'] as Members)['number']).toBeTruthy();
    const answered = (await response.json()) as Members;
    const identity = [answered, answered['data'] as Members | undefined].find((holder) => holder && (holder['newId'] ?? holder['id'])) ?? {};
    created = { id: String(identity['newId'] ?? identity['id']), readableId: String(identity['newReadableId'] ?? identity['readableId']) };

    await page.waitForURL(/#\/reservations$/);
    await page.waitForSelector(`text=${created.readableId}`, { timeout: 30_000 });
    await shot(page, '8-list');
    await page.close();
  });

  it('opens the new reservation for editing without recalculating, then cancels it through its status', async () => {
    expect(created).not.toBeNull();
    const ratePosts: string[] = [];
    const edit = await formPage(`/reservations/${created!.id}/edit`);
    edit.on('request', (request: Request) => {
      if (request.method() === 'POST' && request.url().includes('/vehicle-rates')) ratePosts.push(request.url());
    });
    expect(await edit.textContent('[data-testid=form-heading]')).toBe(`Edit reservation #${created!.readableId}`);
    await edit.waitForTimeout(1500);
    expect(ratePosts).toEqual([]);
    await shot(edit, '9-edit');

    await edit.click('[data-step=dispatch]');
    const cancelled = await edit.$eval('select[name=reservationStatus]', (select) => [...(select as HTMLSelectElement).options].find((option) => /^cancel/i.test(option.text))?.value ?? '');
    await edit.selectOption('select[name=reservationStatus]', cancelled);
    await edit.click('.detail-header__actions button:has-text("Save")');
    await edit.waitForSelector('[data-testid=save-dialog]');
    await shot(edit, '10-save-dialog');
    const calls: string[] = [];
    edit.on('request', (request: Request) => {
      if (/\/cancel$|reservation\/update\//.test(request.url())) calls.push(`${request.method()} ${request.url().includes('/cancel') ? 'cancel' : 'update'}`);
    });
    const updated = edit.waitForResponse((response) => response.url().includes('/reservation/update/'));
    await edit.click('[data-testid=save-dialog] button:text-is("Save")');
    expect((await updated).status()).toBe(200);
    expect(calls).toEqual(['PATCH cancel', 'PATCH update']);
    await edit.waitForURL(new RegExp(`#/reservations/${created!.id}$`));
    await edit.close();
  });

  it('sends a quote for a quote-only vehicle', async () => {
    const page = await formPage('/reservations/new');
    await choosePickupTime(page, tomorrowInNewYork(), 6, 0, 'PM');
    await choosePlace(page, 'pickup-field', 'Grand Central', 'Grand Central');
    await choosePlace(page, 'dropoff-field', 'Lincoln Center', 'Lincoln Center');
    await pick(page, 'service-type', 'As directed (hourly)');
    await pick(page, 'vehicle-type', 'Stretch Limousine');
    await page.click('[data-step=rates]');
    await page.waitForSelector('[data-testid=quote-mode]');
    const prices = page.locator('.manual-row input[name=unitPrice]');
    for (let index = 0; index < (await prices.count()); index += 1) await prices.nth(index).fill(index === 0 ? '450' : '0');
    await page.click('[data-step=general]');
    await page.fill('input[name=passengerQty]', '4');
    await page.click('[data-step=people]');
    await pick(page, 'client-picker', '@example.com');
    await page.waitForSelector('[data-testid=selected-passengers] li');
    await page.click('[data-step=payment]');
    await shot(page, '11-quote-payment');
    const sendQuote = async () => {
      await page.click('[data-testid=send-quote]');
      await page.waitForSelector('[data-testid=quote-dialog]');
      await shot(page, '12-quote-dialog');
      await page.click('[data-testid=confirm-quote]');
    };
    // Saving calculates the route, which adds the requested distance as a generated row without
    // a price: the quote stops on step 5 until it is priced.
    await sendQuote();
    await page.waitForSelector('[data-testid=form-error]:has-text("requires a numeric unit price")');
    await page.waitForSelector('[data-testid=rates-step]');
    const empty = page.locator('.manual-row input[name=unitPrice]');
    for (let index = 0; index < (await empty.count()); index += 1) {
      if ((await empty.nth(index).inputValue()) === '') await empty.nth(index).fill('15');
    }
    await page.click('[data-step=payment]');
    const answer = page.waitForResponse((response) => response.url().includes('/reservation/create'));
    await sendQuote();
    const response = await answer;
    expect(response.status()).toBe(200);
    const body = JSON.parse(response.request().postData() ?? '{}') as { sendQuote: boolean; collect: boolean; reservation: Members };
    expect(body).toMatchObject({ sendQuote: true, collect: false, reservation: { requestQuote: true, quoteRequest: false, autoRate: false } });
    expect(body.reservation['quoteSentAt']).toBeGreaterThan(1e12);
    await page.close();
  });
});
