// @vitest-environment node
// On demand: from a click on a company profile's row in its list to the profile editor drawn with
// its eight tabs and ready to save (the covered areas read), with a warm cache (the editor's code
// and the Firestore cache filled by an earlier open: the first open is reported apart). Beside it
// in the same run: the same click on a vehicle type's row to the generic editor ready to save, and
// the floor of the profile's own reads (the profile and its area documents) made from this
// process through Firestore's REST interface.
import { loadavg } from 'node:os';
import { expect, it } from 'vitest';
import { signInThroughForm, startWorkspace } from '../../tests/e2e/browser/support/workspace';

const webApiKey = 'local-cloud-web-api-key-0000000000000000';
const runs = Number(process.env['TOVRA_BENCH_RUNS'] ?? 15);
const PROFILE = 'cp-hudson-crown';

function median(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}
function p90(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.9))] ?? NaN;
}

it('company profile row to its editor with eight tabs, beside the generic editor', async () => {
  const { cloud, browser } = await startWorkspace();
  try {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1500, height: 950 });
    await signInThroughForm(page, cloud);
    const signIn = await fetch(`${cloud.url}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=${webApiKey}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: cloud.adminEmail, password: cloud.adminPassword, returnSecureToken: true }),
    });
    const { idToken, localId: uid } = (await signIn.json()) as { idToken: string; localId: string };

    /**
     * Opens the list, then times the click on the first row until the editor's own part is drawn
     * (`ready`) and until it is also ready to save; returns both.
     */
    const openEditor = async (resourceKey: string, ready: string): Promise<{ drawn: number; saveable: number }> => {
      await page.evaluate((key) => {
        location.hash = `#/resources/${key}`;
      }, resourceKey);
      await page.waitForSelector(`.resource-list[data-resource="${resourceKey}"] .resource-row`, { timeout: 60_000 });
      return page.evaluate(
        ({ resourceKey: key, ready: selector }) =>
          new Promise<{ drawn: number; saveable: number }>((resolve) => {
            const row = document.querySelector(`.resource-list[data-resource="${key}"] .resource-row`) as HTMLElement;
            const started = performance.now();
            let drawn = Number.NaN;
            const done = () => {
              if (document.querySelectorAll(selector).length === 0) return false;
              if (Number.isNaN(drawn)) drawn = performance.now() - started;
              const save = document.querySelector('.resource-editor[data-loading="false"] button[type=submit]') as HTMLButtonElement | null;
              return save !== null && !save.disabled;
            };
            const observer = new MutationObserver(() => {
              if (!done()) return;
              observer.disconnect();
              requestAnimationFrame(() => resolve({ drawn, saveable: performance.now() - started }));
            });
            observer.observe(document.body, { childList: true, subtree: true, attributes: true });
            row.click();
          }),
        { resourceKey, ready },
      );
    };
    const openProfile = () => openEditor('companyProfiles', '.company-profile__tab:nth-child(8)');
    const openVehicleType = () => openEditor('vehicleTypes', '.resource-editor__grid .editor-field');

    const base = `${cloud.url}/v1/projects/tovra-local/databases/(default)/documents/users/${uid}/company-profiles/${PROFILE}`;
    const bareReads = async (): Promise<number> => {
      const started = performance.now();
      const headers = { Authorization: `Bearer ${idToken}` };
      const areas = { structuredQuery: { from: [{ collectionId: 'areas' }] } };
      const answers = await Promise.all([
        fetch(base, { headers }),
        fetch(`${base}:runQuery`, { method: 'POST', headers: { ...headers, 'Content-Type': 'application/json' }, body: JSON.stringify(areas) }),
      ]);
      await Promise.all(answers.map((answer) => answer.text()));
      return answers.every((answer) => answer.ok) ? performance.now() - started : Number.NaN;
    };

    const first = await openProfile();
    await openVehicleType();
    const tabs: number[] = [];
    const profile: number[] = [];
    const generic: number[] = [];
    const bare: number[] = [];
    const loadAtStart = loadavg()[0] ?? NaN;
    for (let run = 0; run < runs; run += 1) {
      const opened = await openProfile();
      tabs.push(opened.drawn);
      profile.push(opened.saveable);
      generic.push((await openVehicleType()).saveable);
      bare.push(await bareReads());
    }
    const figure = (samples: number[]) => `median ${median(samples).toFixed(1)} ms, p90 ${p90(samples).toFixed(1)} ms`;
    console.info(
      `[bench] company profile row to the editor with its eight tabs drawn (warm): ${figure(tabs)} over ${runs} runs; ` +
        `load average ${loadAtStart.toFixed(2)} at start, ${(loadavg()[0] ?? NaN).toFixed(2)} at end`,
    );
    console.info(`[bench] ... and ready to save (covered areas read): ${figure(profile)}`);
    console.info(`[bench] vehicle type row to the generic editor, ready to save (warm): ${figure(generic)}`);
    console.info(`[bench] bare REST reads of the profile and its areas in parallel: ${figure(bare)}`);
    console.info(`[bench] first profile open (editor code from the network, cold Firestore cache): ${first.saveable.toFixed(1)} ms`);
    expect([...tabs, ...profile, ...generic].every(Number.isFinite)).toBe(true);
  } finally {
    await browser.close();
    await cloud.stop();
  }
});
