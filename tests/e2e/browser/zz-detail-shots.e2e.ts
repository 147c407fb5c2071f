// Throwaway: screenshots of the detail's tabs and dialogs (not committed).
import { join } from 'node:path';
import { it } from 'vitest';
import { launchBrowser } from './support/browser';
import { startLocalCloud } from './support/localcloud';
import { repoRoot } from './support/sdkHarnessBuild';

it('shots', { timeout: 600_000 }, async () => {
  const cloud = await startLocalCloud({ seed: true, staticDir: join(repoRoot, 'build/app'), testHooks: true });
  const browser = await launchBrowser();
  const signIn = await fetch(`${cloud.url}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=local-cloud-web-api-key-0000000000000000`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: cloud.adminEmail, password: cloud.adminPassword, returnSecureToken: true }),
  });
  const { idToken } = (await signIn.json()) as { idToken: string };
  const list = await fetch(`${cloud.url}/tovra-local/us-central1/api/reservations/filter?pageSize=500`, { headers: { Authorization: `Bearer ${idToken}` } });
  const results = ((await list.json()) as { results: Record<string, unknown>[] }).results;
  const rich = results.find((r) => Array.isArray(r['transactions']) && (r['transactions'] as unknown[]).length >= 2 && r['flightNumber']) ??
    results.find((r) => Array.isArray(r['transactions']) && (r['transactions'] as unknown[]).length >= 2)!;
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 1000 });
  await page.goto(`${cloud.url}/#/login`);
  await page.fill('input[name=email]', cloud.adminEmail);
  await page.fill('input[name=password]', cloud.adminPassword);
  await page.click('button[type=submit]');
  await page.waitForSelector('.desktop-shell');
  for (const tab of ['overview', 'rates', 'people', 'dispatch', 'payments', 'messages', 'logs', 'data']) {
    await page.goto(`${cloud.url}/#/reservations/${rich['id']}?tab=${tab}`);
    await page.waitForSelector('[data-testid=detail-heading]', { timeout: 60_000 });
    await page.waitForTimeout(2500);
    await page.screenshot({ path: `/tmp/detail-${tab}.png`, fullPage: true });
  }
  await page.goto(`${cloud.url}/#/reservations/${rich['id']}?tab=payments`);
  await page.waitForSelector('[aria-label="View transaction"]');
  await page.click('[aria-label="View transaction"]');
  await page.waitForTimeout(500);
  await page.screenshot({ path: '/tmp/detail-dialog-transaction.png' });
  await page.keyboard.press('Escape');
  await page.click('.money-dialog button:has-text("Close")').catch(() => undefined);
  if (await page.locator('[aria-label="Refund transaction"]').count()) {
    await page.click('[aria-label="Refund transaction"]');
    await page.click('button[role=radio]:has-text("Partial refund")');
    await page.fill('input[name=refundAmount]', '99999');
    await page.click('form[role=dialog] button[type=submit]');
    await page.waitForTimeout(400);
    await page.screenshot({ path: '/tmp/detail-dialog-refund.png' });
    await page.click('form[role=dialog] button:has-text("Cancel")');
  }
  await page.goto(`${cloud.url}/#/reservations/${rich['id']}?tab=messages`);
  await page.waitForSelector('[data-testid=detail-heading]');
  await page.waitForTimeout(1500);
  const action = page.locator('.email-action:not([disabled])').first();
  if (await action.count()) {
    await action.click();
    await page.waitForTimeout(3000);
    await page.screenshot({ path: '/tmp/detail-dialog-email.png' });
    await page.click('.email-dialog button:has-text("Close")');
  }
  await page.click('button:has-text("Delete permanently")');
  await page.waitForTimeout(400);
  await page.screenshot({ path: '/tmp/detail-dialog-delete.png' });
  await page.evaluate(() => document.documentElement.classList.add('theme-dark'));
  await page.keyboard.press('Escape');
  await page.goto(`${cloud.url}/#/reservations/${rich['id']}?tab=payments`);
  await page.waitForTimeout(2500);
  await page.evaluate(() => document.documentElement.classList.add('theme-dark'));
  await page.screenshot({ path: '/tmp/detail-payments-dark.png', fullPage: true });
  await browser.close();
  await cloud.stop();
});
