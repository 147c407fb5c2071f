// On demand: from navigating to /reservations (the shell already up) to the first rows painted,
// beside a bare `reservations/filter` request for the same page made from the same page in the
// same run, against the seeded local cloud. Also counts which rows the DOM touches when one
// reservation changes live, and what the 30 s clock refresh touches.
import { execFileSync } from 'node:child_process';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { launchBrowser } from '../../tests/e2e/browser/support/browser';
import { startLocalCloud } from '../../tests/e2e/browser/support/localcloud';
import { repoRoot } from '../../tests/e2e/browser/support/sdkHarnessBuild';

const webApiKey = 'local-cloud-web-api-key-0000000000000000';
const runs = Number(process.env['TOVRA_BENCH_RUNS'] ?? 15);

function median(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}

function p90(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.9))] ?? NaN;
}

it('navigation to the first rows painted, beside a bare reservations/filter request', async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  const cloud = await startLocalCloud({ seed: true, staticDir: join(repoRoot, 'build/app') });
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1500, height: 950 });
    await page.goto(`${cloud.url}/#/login`);
    await page.fill('input[name=email]', cloud.adminEmail);
    await page.fill('input[name=password]', cloud.adminPassword);
    await page.click('button[type=submit]');
    await page.waitForSelector('.desktop-shell');
    // The first visit loads the view's code and the first page from the network; later visits
    // find the page in the list cache (the repository keeps it) and only revalidate.
    await page.waitForTimeout(1500);
    const cold = await page.evaluate(
      () =>
        new Promise<number>((resolve) => {
          const started = performance.now();
          const observer = new MutationObserver(() => {
            if (!document.querySelector('[data-testid=reservation-row]')) return;
            observer.disconnect();
            requestAnimationFrame(() => resolve(performance.now() - started));
          });
          observer.observe(document.body, { childList: true, subtree: true });
          location.hash = '#/reservations';
        }),
    );

    const signIn = await fetch(`${cloud.url}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=${webApiKey}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: cloud.adminEmail, password: cloud.adminPassword, returnSecureToken: true }),
    });
    const { idToken, localId: uid } = (await signIn.json()) as { idToken: string; localId: string };
    const view: number[] = [];
    const bare: number[] = [];
    const load = loadavg()[0] ?? NaN;
    for (let run = 0; run < runs; run += 1) {
      await page.evaluate(() => {
        location.hash = '#/income';
      });
      await page.waitForSelector('.income-view');
      const elapsed = await page.evaluate(
        () =>
          new Promise<number>((resolve) => {
            const started = performance.now();
            const observer = new MutationObserver(() => {
              if (!document.querySelector('[data-testid=reservation-row]')) return;
              observer.disconnect();
              requestAnimationFrame(() => resolve(performance.now() - started));
            });
            observer.observe(document.body, { childList: true, subtree: true });
            location.hash = '#/reservations';
          }),
      );
      view.push(elapsed);
      // The same page of the same query, requested bare from here with the same account's token.
      const address = await page.evaluate(
        () => (performance.getEntriesByType('resource').filter((entry) => entry.name.includes('/reservations/filter')).pop()?.name ?? ''),
      );
      const started = performance.now();
      const response = await fetch(address, { headers: { Authorization: `Bearer ${idToken}` } });
      await response.text();
      bare.push(response.ok ? performance.now() - started : Number.NaN);
    }
    console.info(
      `[bench] list navigation to first rows painted: median ${median(view).toFixed(1)} ms, p90 ${p90(view).toFixed(1)} ms over ${runs} runs; ` +
        `load average ${load.toFixed(2)} at start, ${(loadavg()[0] ?? NaN).toFixed(2)} at end`,
    );
    console.info(`[bench] first visit (view code and page from the network): ${cold.toFixed(1)} ms`);
    console.info(`[bench] bare reservations/filter: median ${median(bare).toFixed(1)} ms, p90 ${p90(bare).toFixed(1)} ms`);
    expect(view.every(Number.isFinite)).toBe(true);

    // Which rows the DOM touches: a live change of one reservation on a page of 50, then a clock tick.
    await page.selectOption('.list-paginator select', '50');
    await page.waitForFunction(() => document.querySelectorAll('[data-testid=reservation-row]').length === 50);
    await page.waitForFunction(() => !document.body.textContent?.includes('Loading offers…'));
    await page.waitForTimeout(1500);
    await page.evaluate(() => {
      const touched = new Set<string>();
      const labelsOnly = { other: 0 };
      (window as unknown as { __touched: Set<string>; __labels: typeof labelsOnly }).__touched = touched;
      (window as unknown as { __labels: typeof labelsOnly }).__labels = labelsOnly;
      new MutationObserver((records) => {
        for (const record of records) {
          const element = record.target instanceof Element ? record.target : record.target.parentElement;
          const row = element?.closest('[data-testid=reservation-row]');
          if (row) touched.add(row.getAttribute('data-reservation-id') ?? '');
          if (!element?.closest('[data-testid=relative-label]')) labelsOnly.other += 1;
        }
      }).observe(document.querySelector('[data-testid=reservations-table]') as Element, { childList: true, subtree: true, characterData: true, attributes: true });
    });
    const changedId = (await page.locator('[data-testid=reservation-row]').nth(2).getAttribute('data-reservation-id')) ?? '';
    // One minute later pickup, saved through the company API as the form would: its time and
    // relative label change, nothing else on the page does.
    const pageAddress = await page.evaluate(
      () => performance.getEntriesByType('resource').filter((entry) => entry.name.includes('/reservations/filter')).pop()?.name ?? '',
    );
    const api = pageAddress.split('/reservations/filter')[0] ?? '';
    const shownPage = (await (await fetch(pageAddress, { headers: { Authorization: `Bearer ${idToken}` } })).json()) as {
      results: (Record<string, unknown> & { id: string; day: number })[];
    };
    const record = shownPage.results.find((row) => row.id === changedId);
    if (!record) throw new Error(`reservation ${changedId} is not on the shown page`);
    const patched = await fetch(`${api}/reservation/update/${encodeURIComponent(changedId)}`, {
      method: 'PATCH',
      headers: { Authorization: `Bearer ${idToken}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ userReservationTenantUid: uid, reservation: { ...record, day: record.day + 60 }, sendNotifications: false }),
    });
    expect(patched.status).toBe(200);
    await page.waitForTimeout(3000);
    const touched = await page.evaluate(() => [...(window as unknown as { __touched: Set<string> }).__touched]);
    console.info(`[bench] rows whose DOM changed after a live change of ${changedId}: ${JSON.stringify(touched)}`);
    await page.evaluate(() => {
      (window as unknown as { __touched: Set<string> }).__touched.clear();
      (window as unknown as { __labels: { other: number } }).__labels.other = 0;
    });
    await page.waitForTimeout(31_000);
    const afterTick = await page.evaluate(() => ({
      rows: (window as unknown as { __touched: Set<string> }).__touched.size,
      outsideLabels: (window as unknown as { __labels: { other: number } }).__labels.other,
    }));
    console.info(`[bench] after one clock tick: ${afterTick.rows} rows touched, ${afterTick.outsideLabels} mutations outside the relative labels`);
  } finally {
    await browser.close();
    await cloud.stop();
  }
});
