// @vitest-environment node
// The resource list in the built workspace in Chromium, against a real local cloud holding
// 2 000 add-ons: time from the end of a search's debounce to the updated page, and which rows
// change on screen when another client changes one record.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { adminRest } from '../../tests/e2e/browser/resources-admin-rest';
import { launchBrowser } from '../../tests/e2e/browser/support/browser';
import { startLocalCloud } from '../../tests/e2e/browser/support/localcloud';
import { repoRoot } from '../../tests/e2e/browser/support/sdkHarnessBuild';

const recordCount = 2000;
const searchDebounceMs = 450;
const words = ['airport', 'child seat', 'meet and greet', 'wifi', 'water', 'flowers', 'extra stop', 'pet'];

function percentile(samples: number[], fraction: number): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(fraction * sorted.length))]!;
}

it('measures the add-on list with 2 000 records in Chromium', async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  const cloud = await startLocalCloud({ seed: true, staticDir: join(repoRoot, 'build/app') });
  const browser = await launchBrowser();
  try {
    const admin = await adminRest(cloud);
    const ids = Array.from({ length: recordCount }, (_, index) => `bench-${String(index + 1).padStart(4, '0')}`);
    for (let start = 0; start < recordCount; start += 400) {
      await admin.commit(
        ids.slice(start, start + 400).map((id, offset) => ({
          set: admin.tenant('add-ons', id),
          record: { name: `Add-on ${start + offset + 1} ${words[(start + offset) % words.length]}`, order: start + offset + 1 },
        })),
      );
    }
    const page = await browser.context.newPage();
    await page.goto(`${cloud.url}/#/resources/addons`);
    await page.fill('input[name=email]', cloud.adminEmail);
    await page.fill('input[name=password]', cloud.adminPassword);
    await page.click('button[type=submit]');
    await page.waitForSelector('.resource-list[data-resource="addons"] .resource-row');
    await expect.poll(() => page.textContent('[data-test=record-count]'), { timeout: 30_000 }).toBe(`${recordCount} records`);

    const queries = ['airport', 'add-on 1999', 'wifi', 'meet', 'nothing matches', 'add-on 1', 'pet', ''];
    const samples: number[] = [];
    for (let round = 0; round < 4; round += 1) {
      for (const query of queries) {
        samples.push(
          await page.evaluate(
            ({ query, debounce }) =>
              new Promise<number>((resolve) => {
                const input = document.querySelector<HTMLInputElement>('.resource-list input[type=search]')!;
                const panel = document.querySelector('.resource-list__panel')!;
                let typedAt = 0;
                const observer = new MutationObserver(() => {
                  const updatedAt = performance.now();
                  observer.disconnect();
                  resolve(updatedAt - typedAt - debounce);
                });
                observer.observe(panel, { childList: true, subtree: true, characterData: true, attributes: true });
                input.value = query;
                typedAt = performance.now();
                input.dispatchEvent(new Event('input'));
              }),
            { query, debounce: searchDebounceMs },
          ),
        );
        await page.waitForTimeout(50);
      }
    }

    // Which rows change on screen when another client renames the third add-on.
    await page.evaluate(() => {
      const rows = document.querySelector('.resource-list__rows')!;
      const touched = new Set<string>();
      (window as unknown as { touchedRows: Set<string> }).touchedRows = touched;
      new MutationObserver((mutations) => {
        for (const mutation of mutations) {
          const target = mutation.target instanceof Element ? mutation.target : mutation.target.parentElement;
          touched.add(target?.closest('.resource-row')?.getAttribute('data-record-id') ?? 'list');
        }
      }).observe(rows, { childList: true, subtree: true, characterData: true, attributes: true });
    });
    await admin.commit([{ set: admin.tenant('add-ons', ids[2]!), record: { name: 'Add-on 3 renamed', order: 3 } }]);
    await expect.poll(() => page.textContent(`[data-record-id="${ids[2]}"] .resource-row__label`)).toBe('Add-on 3 renamed');
    await page.waitForTimeout(300);
    const touched = await page.evaluate(() => [...(window as unknown as { touchedRows: Set<string> }).touchedRows]);

    console.log(
      [
        `records: ${recordCount} (Chromium ${browser.context.browser()?.version() ?? ''})`,
        `search, end of debounce to updated page: median ${percentile(samples, 0.5).toFixed(2)} ms, p95 ${percentile(samples, 0.95).toFixed(2)} ms, max ${Math.max(...samples).toFixed(2)} ms over ${samples.length} searches`,
        `rows changed on screen by another client's change of one record: ${touched.join(', ')}`,
      ].join('\n'),
    );
    expect(touched).toEqual([ids[2]]);
  } finally {
    await browser.close();
    await cloud.stop();
  }
}, 300_000);
