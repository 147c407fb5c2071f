// On demand: light and dark screenshots of the income view with the seeded demo data, written
// to $TOVRA_SHOT_DIR (default /tmp). Expects the front end built in build/app.
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { launchBrowser } from '../../tests/e2e/browser/support/browser';
import { startLocalCloud } from '../../tests/e2e/browser/support/localcloud';
import { repoRoot } from '../../tests/e2e/browser/support/sdkHarnessBuild';

it('draws the income view in both themes', async () => {
  const directory = process.env['TOVRA_SHOT_DIR'] ?? '/tmp';
  const cloud = await startLocalCloud({ seed: true, staticDir: join(repoRoot, 'build/app') });
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1440, height: 1100 });
    await page.goto(`${cloud.url}/#/login`);
    await page.fill('input[name=email]', cloud.adminEmail);
    await page.fill('input[name=password]', cloud.adminPassword);
    await page.click('button[type=submit]');
    await page.waitForSelector('.desktop-shell');
    for (const theme of ['light', 'dark']) {
      await page.evaluate((chosen) => localStorage.setItem('tovra-company-theme', chosen), theme);
      await page.goto(`${cloud.url}/#/income`);
      await page.reload();
      await page.waitForSelector('[data-testid=income-table]', { timeout: 30_000 });
      await page.screenshot({ path: join(directory, `income-${theme}.png`), fullPage: false });
    }
    expect(browser.blockedRequests).toEqual([]);
  } finally {
    await browser.close();
    await cloud.stop();
  }
});
