// On demand: from a click on a row of the reservations list to the detail's header and summary
// strip painted, with a warm cache (the view's code, the company resources and the list already
// loaded: the first open is reported apart), beside a bare read of the same reservation document
// through Firestore's REST interface made from this process in the same run.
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

it('opening a reservation from the list to its header and summary painted', async () => {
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
    const signIn = await fetch(`${cloud.url}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=${webApiKey}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: cloud.adminEmail, password: cloud.adminPassword, returnSecureToken: true }),
    });
    const { idToken, localId: uid } = (await signIn.json()) as { idToken: string; localId: string };

    const openFromList = async (): Promise<{ elapsed: number; id: string }> => {
      await page.evaluate(() => {
        location.hash = '#/reservations';
      });
      await page.waitForSelector('[data-testid=reservation-row]', { timeout: 60_000 });
      return page.evaluate(
        () =>
          new Promise<{ elapsed: number; id: string }>((resolve) => {
            const row = document.querySelector('[data-testid=reservation-row]') as HTMLElement;
            const id = row.getAttribute('data-reservation-id') ?? '';
            const started = performance.now();
            const observer = new MutationObserver(() => {
              if (!document.querySelector('[data-testid=detail-heading]') || !document.querySelector('[data-testid=summary-strip]')) return;
              observer.disconnect();
              requestAnimationFrame(() => resolve({ elapsed: performance.now() - started, id }));
            });
            observer.observe(document.body, { childList: true, subtree: true });
            row.click();
          }),
      );
    };

    const first = await openFromList();
    const warm: number[] = [];
    const bare: number[] = [];
    const loadAtStart = loadavg()[0] ?? NaN;
    for (let run = 0; run < runs; run += 1) {
      warm.push((await openFromList()).elapsed);
      const started = performance.now();
      const response = await fetch(`${cloud.url}/v1/projects/tovra-local/databases/(default)/documents/users/${uid}/reservations/${first.id}`, {
        headers: { Authorization: `Bearer ${idToken}` },
      });
      await response.text();
      bare.push(response.ok ? performance.now() - started : Number.NaN);
    }
    console.info(
      `[bench] list row click to detail header and summary painted (warm): median ${median(warm).toFixed(1)} ms, p90 ${p90(warm).toFixed(1)} ms over ${runs} runs; ` +
        `load average ${loadAtStart.toFixed(2)} at start, ${(loadavg()[0] ?? NaN).toFixed(2)} at end`,
    );
    console.info(`[bench] first open (view code and company resources from the network): ${first.elapsed.toFixed(1)} ms`);
    console.info(`[bench] bare REST read of the same document: median ${median(bare).toFixed(1)} ms, p90 ${p90(bare).toFixed(1)} ms`);
    expect(warm.every(Number.isFinite)).toBe(true);
  } finally {
    await browser.close();
    await cloud.stop();
  }
});
