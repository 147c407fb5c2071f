// On demand: from a click on "New reservation" in the reservations list to the form's first step
// interactive (the loading placeholder gone and the pickup field ready for typing), with a warm
// cache (the view's code and the Firestore cache filled by an earlier open: the first open is
// reported apart), beside the floor of the same work made from this process in the same run: the
// eight collections the form reads, queried in parallel through Firestore's REST interface (runQuery).
import { execFileSync } from 'node:child_process';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { launchBrowser } from '../../tests/e2e/browser/support/browser';
import { startLocalCloud } from '../../tests/e2e/browser/support/localcloud';
import { repoRoot } from '../../tests/e2e/browser/support/sdkHarnessBuild';

const webApiKey = 'local-cloud-web-api-key-0000000000000000';
const runs = Number(process.env['TOVRA_BENCH_RUNS'] ?? 15);
const tenantCollections = ['company-profiles', 'clients', 'vehicle-types', 'service-types', 'add-ons', 'geofences'];
const globalCollections = ['job-types', 'statuses'];

function median(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}
function p90(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.9))] ?? NaN;
}

it('"New reservation" to an interactive first step', async () => {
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

    const openForm = async (): Promise<number> => {
      await page.evaluate(() => {
        location.hash = '#/reservations';
      });
      await page.waitForSelector('button:has-text("New reservation")', { timeout: 60_000 });
      return page.evaluate(
        () =>
          new Promise<number>((resolve) => {
            const button = [...document.querySelectorAll('button')].find((candidate) => candidate.textContent?.includes('New reservation')) as HTMLElement;
            const started = performance.now();
            const ready = () => {
              const input = document.querySelector('[data-testid=pickup-field] input') as HTMLInputElement | null;
              return input !== null && !input.disabled && document.querySelector('[data-testid=form-loading]') === null;
            };
            const observer = new MutationObserver(() => {
              if (!ready()) return;
              observer.disconnect();
              requestAnimationFrame(() => resolve(performance.now() - started));
            });
            observer.observe(document.body, { childList: true, subtree: true });
            button.click();
          }),
      );
    };

    const base = `${cloud.url}/v1/projects/tovra-local/databases/(default)/documents`;
    const bareReads = async (): Promise<number> => {
      const started = performance.now();
      const queries = [...tenantCollections.map((name) => [`${base}/users/${uid}:runQuery`, name]), ...globalCollections.map((name) => [`${base}:runQuery`, name])];
      const answers = await Promise.all(
        queries.map(([address, collectionId]) =>
          fetch(address!, {
            method: 'POST',
            headers: { Authorization: `Bearer ${idToken}`, 'Content-Type': 'application/json' },
            body: JSON.stringify({ structuredQuery: { from: [{ collectionId }] } }),
          }),
        ),
      );
      await Promise.all(answers.map((answer) => answer.text()));
      return answers.every((answer) => answer.ok) ? performance.now() - started : Number.NaN;
    };

    const first = await openForm();
    const warm: number[] = [];
    const bare: number[] = [];
    const loadAtStart = loadavg()[0] ?? NaN;
    for (let run = 0; run < runs; run += 1) {
      warm.push(await openForm());
      bare.push(await bareReads());
    }
    console.info(
      `[bench] "New reservation" to the first step interactive (warm): median ${median(warm).toFixed(1)} ms, p90 ${p90(warm).toFixed(1)} ms over ${runs} runs; ` +
        `load average ${loadAtStart.toFixed(2)} at start, ${(loadavg()[0] ?? NaN).toFixed(2)} at end`,
    );
    console.info(`[bench] first open (view code from the network, cold Firestore cache): ${first.toFixed(1)} ms`);
    console.info(`[bench] bare REST queries of the form's eight collections in parallel: median ${median(bare).toFixed(1)} ms, p90 ${p90(bare).toFixed(1)} ms`);
    expect(warm.every(Number.isFinite)).toBe(true);
  } finally {
    await browser.close();
    await cloud.stop();
  }
});
