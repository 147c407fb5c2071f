// On demand: the rate generator list in the built workspace in Chromium, against a real local
// cloud holding 500 vehicle types with full rate models: time from a search keystroke (the list
// has no debounce) to the updated page laid out, beside a trivial DOM change in the same page.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { adminRest, type Plain } from '../../tests/e2e/browser/resources-admin-rest';
import { launchBrowser } from '../../tests/e2e/browser/support/browser';
import { startLocalCloud } from '../../tests/e2e/browser/support/localcloud';
import { repoRoot } from '../../tests/e2e/browser/support/sdkHarnessBuild';
import { fullRateModel, loadAverage, ms } from './benchSupport';

const vehicleTypeCount = 500;
const words = ['sedan', 'suv', 'sprinter', 'limousine', 'coach', 'van', 'coupe', 'minibus'];

function percentile(samples: number[], fraction: number): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(fraction * sorted.length))]!;
}

it('searches 500 vehicle types to a rendered page', async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  const cloud = await startLocalCloud({ seed: true, staticDir: join(repoRoot, 'build/app') });
  const browser = await launchBrowser();
  try {
    const admin = await adminRest(cloud);
    for (let start = 0; start < vehicleTypeCount; start += 20) {
      await admin.commit(
        Array.from({ length: 20 }, (_, offset) => {
          const index = start + offset;
          return {
            set: admin.tenant('vehicle-types', `bench-${String(index).padStart(3, '0')}`),
            record: {
              type: `Bench ${words[index % words.length]} ${index}`,
              order: 100 + index,
              passengers: 1 + (index % 14),
              luggage: index % 6,
              pictures: [],
              rates: fullRateModel(index) as { [member: string]: Plain },
            },
          };
        }),
      );
    }
    const page = await browser.context.newPage();
    await page.goto(`${cloud.url}/#/rates`);
    await page.fill('input[name=email]', cloud.adminEmail);
    await page.fill('input[name=password]', cloud.adminPassword);
    await page.click('button[type=submit]');
    await page.waitForSelector('.rate-row');
    await expect.poll(() => page.textContent('[data-test=rate-count]'), { timeout: 60_000 }).toMatch(/^50\d vehicle types$/);

    const queries = ['sprinter', 'bench coupe 4', 'zone 7 to zone 8', 'no such vehicle', 'suv 1', 'limousine', 'f39', ''];
    const searches: number[] = [];
    const baselines: number[] = [];
    for (let round = 0; round < 5; round += 1) {
      for (const query of queries) {
        const [search, baseline] = await page.evaluate(
          (text) =>
            new Promise<[number, number]>((resolve) => {
              const input = document.querySelector<HTMLInputElement>('.rate-list input[type=search]')!;
              const panel = document.querySelector<HTMLElement>('.rate-list__panel')!;
              const observer = new MutationObserver(() => {
                observer.disconnect();
                void panel.offsetHeight; // lay the new page out
                const search = performance.now() - typedAt;
                const probe = document.createElement('span');
                const baselineStart = performance.now();
                probe.textContent = text;
                panel.append(probe);
                void panel.offsetHeight;
                const baseline = performance.now() - baselineStart;
                probe.remove();
                resolve([search, baseline]);
              });
              observer.observe(panel, { childList: true, subtree: true, characterData: true, attributes: true });
              input.value = text;
              const typedAt = performance.now();
              input.dispatchEvent(new Event('input'));
            }),
          query,
        );
        searches.push(search);
        baselines.push(baseline);
        await page.waitForTimeout(30);
      }
    }
    console.log(
      `rate generator list, ${vehicleTypeCount} vehicle types, ${searches.length} searches in Chromium: keystroke to laid-out page ` +
        `median ${ms(percentile(searches, 0.5))}, p95 ${ms(percentile(searches, 0.95))}; baseline (one text node and a forced layout) ` +
        `median ${ms(percentile(baselines, 0.5))}; load average ${loadAverage()}`,
    );
  } finally {
    await browser.close();
    await cloud.stop();
  }
});
