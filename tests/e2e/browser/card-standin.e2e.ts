// The card-entry stand-in as a page meets it: the script from the local cloud's origin, the
// card fields in a frame from that origin (the page runs on another one), Luhn, expiry and CVC
// messages, the theme's style, and createPaymentMethod handing back only a payment method.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { FrameLocator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';

let cloud: LocalCloud;
let browser: LaunchedBrowser;
let pageDir: string;

// The page is served from 127.0.0.1 and loads the script from localhost: two origins, as the
// workspace and the card network are.
const page_html = `<!doctype html><html><body><div id="card"></div><p id="error"></p>
<script>
  window.changes = [];
  window.loadStripe = () => new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = location.origin.replace('127.0.0.1', 'localhost') + '/v3/';
    script.onload = () => resolve();
    script.onerror = () => reject(new Error('Stripe could not be initialized.'));
    document.head.appendChild(script);
  });
</script></body></html>`;

const dark = {
  base: { color: '#edf1f3', iconColor: '#83b5df', fontFamily: 'Inter, sans-serif', fontSize: '16px', '::placeholder': { color: '#8f9ca5' } },
  invalid: { color: '#ffb4ab', iconColor: '#ffb4ab' },
};
const light = { ...dark, base: { ...dark.base, color: '#28313a' } };

beforeAll(async () => {
  pageDir = await mkdtemp(join(tmpdir(), 'tovra-card-page-'));
  await writeFile(join(pageDir, 'index.html'), page_html);
  cloud = await startLocalCloud({ seed: false, staticDir: pageDir });
  browser = await launchBrowser();
});

afterAll(async () => {
  expect(browser?.blockedRequests ?? []).toEqual([]);
  await browser?.close();
  await cloud?.stop();
  await rm(pageDir, { recursive: true, force: true });
});

async function mountedCard(): Promise<{ page: Page; frame: FrameLocator }> {
  const page = await browser.context.newPage();
  await page.goto(`${cloud.url}/`);
  await page.evaluate(async (style) => {
    await (window as any).loadStripe();
    const stripe = (window as any).Stripe('pk_test_standin');
    const card = stripe.elements().create('card', { style });
    card.on('change', (event: any) => (window as any).changes.push(event));
    card.mount('#card');
    Object.assign(window, { stripe, card });
    await new Promise((resolve) => card.on('ready', resolve));
  }, dark);
  return { page, frame: page.frameLocator('#card iframe') };
}

const lastChange = (page: Page) => page.evaluate(() => (window as any).changes.at(-1));
// The frame posts its change events, so the last one arrives a moment after the keystroke.
const lastChangeSettles = (page: Page) => expect.poll(() => lastChange(page), { timeout: 10_000 });

describe('card-entry stand-in', () => {
  it('refuses keys that are not publishable keys', async () => {
    const page = await browser.context.newPage();
    await page.goto(`${cloud.url}/`);
    const refused = await page.evaluate(async () => {
      await (window as any).loadStripe();
      return ['sk_live_123', '', 'pk_x'].map((key) => {
        try {
          (window as any).Stripe(key);
          return 'accepted';
        } catch (error) {
          return (error as Error).name;
        }
      });
    });
    expect(refused).toEqual(['IntegrationError', 'IntegrationError', 'IntegrationError']);
    await page.close();
  });

  it('checks the card in its own frame, follows the style and returns only a payment method', async () => {
    const { page, frame } = await mountedCard();
    const frameUrl = await page.locator('#card iframe').getAttribute('src');
    expect(new URL(frameUrl ?? '').hostname).toBe('localhost');

    await frame.locator('#number').fill('4242424242424241');
    await lastChangeSettles(page).toMatchObject({ error: { message: 'Your card number is invalid.' } });
    expect(await frame.locator('#number').evaluate((input) => getComputedStyle(input).color)).toBe('rgb(255, 180, 171)');

    await frame.locator('#number').fill('4242424242424242');
    await frame.locator('#expiry').fill('12');
    await frame.locator('#cvc').focus();
    await lastChangeSettles(page).toMatchObject({ error: { message: "Your card's expiration date is incomplete." } });
    await frame.locator('#expiry').fill('1235');
    await frame.locator('#cvc').fill('12');
    const missing = await page.evaluate(() => (window as any).stripe.createPaymentMethod({ type: 'card', card: (window as any).card }));
    expect(missing.error.message).toBe("Your card's security code is incomplete.");
    await frame.locator('#cvc').fill('123');
    await lastChangeSettles(page).toMatchObject({ complete: true, brand: 'visa' });
    expect(await frame.locator('#number').inputValue()).toBe('4242 4242 4242 4242');
    expect(await frame.locator('#number').evaluate((input) => getComputedStyle(input).color)).toBe('rgb(237, 241, 243)');

    const created = await page.evaluate(() =>
      (window as any).stripe.createPaymentMethod({
        type: 'card',
        card: (window as any).card,
        billing_details: { name: 'Ada Client', address: { postal_code: '10001' } },
      }),
    );
    expect(created.paymentMethod.id).toMatch(/^pm_/);
    expect(created.paymentMethod.card).toMatchObject({ brand: 'visa', last4: '4242', exp_month: 12, exp_year: 2035 });
    expect(JSON.stringify(created)).not.toContain('4242424242424242');
    expect(cloud.log()).not.toContain('4242424242424242');

    await page.evaluate((style) => (window as any).card.update({ style }), light);
    await expect.poll(() => frame.locator('#number').evaluate((input) => getComputedStyle(input).color)).toBe('rgb(40, 49, 58)');
    const observed = await page.evaluate(() => {
      (window as any).card.destroy();
      const seen = (window as any).__tovraStripeStandIn;
      return { updates: seen.updates, destroyed: seen.destroyed, color: seen.lastStyle.base.color, frames: document.querySelectorAll('iframe').length };
    });
    expect(observed).toEqual({ updates: 1, destroyed: 1, color: '#28313a', frames: 0 });
    await page.close();
  });

  it('creates payment methods for declining test cards and refuses other numbers', async () => {
    const { page, frame } = await mountedCard();
    const create = () => page.evaluate(() => (window as any).stripe.createPaymentMethod({ type: 'card', card: (window as any).card }));
    await frame.locator('#expiry').fill('1235');
    await frame.locator('#cvc').fill('123');
    await frame.locator('#number').fill('4000000000000002');
    expect((await create()).paymentMethod.card.last4).toBe('0002');
    await frame.locator('#number').fill('4111111111111111');
    expect((await create()).error).toMatchObject({ type: 'card_error', code: 'card_declined' });
    await page.close();
  });
});
