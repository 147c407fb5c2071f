// On demand: GET reservations/filter over 20 000 reservations of one company, one page of 50
// sorted by pickup, against the real local cloud. The seeded reservations are copied through
// reservation/create until the company holds 20 000. Filling takes long on a busy machine, so
// TOVRA_BENCH_DATA may name a data directory to keep and reuse between runs (its demo admin gets
// a fresh password each run).
import { randomBytes } from 'node:crypto';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { startLocalCloud } from '../../tests/e2e/browser/support/localcloud';

const webApiKey = 'local-cloud-web-api-key-0000000000000000';
const target = Number(process.env['TOVRA_BENCH_RESERVATIONS'] ?? 20_000);
const keptData = process.env['TOVRA_BENCH_DATA'];
const demoAdmin = 'admin@tovra.local';

async function startCloud() {
  if (!keptData) return startLocalCloud({ seed: true });
  if (!existsSync(join(keptData, 'cloud.db'))) {
    mkdirSync(keptData, { recursive: true });
    return startLocalCloud({ seed: true, dataDir: keptData });
  }
  const cloud = await startLocalCloud({ seed: false, dataDir: keptData });
  const adminPassword = `bench-${randomBytes(12).toString('hex')}`;
  const changed = await cloud.cli(['accounts', 'set-password', '--email', demoAdmin], `${adminPassword}\n`);
  if (changed.code !== 0) throw new Error(`set-password failed: ${changed.stdout}${changed.stderr}`);
  return { ...cloud, adminEmail: demoAdmin, adminPassword };
}

function percentile(samples: number[], fraction: number): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(fraction * sorted.length))] ?? NaN;
}

it(`pages ${target} reservations`, async () => {
  const cloud = await startCloud();
  try {
    const signIn = await fetch(`${cloud.url}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=${webApiKey}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: cloud.adminEmail, password: cloud.adminPassword, returnSecureToken: true }),
    });
    const { localId: uid, idToken } = (await signIn.json()) as { localId: string; idToken: string };
    const api = `${cloud.url}/tovra-local/us-central1/api`;
    const headers = { Authorization: `Bearer ${idToken}`, 'Content-Type': 'application/json' };
    const listQuery = (page: number, pageSize: number, search = '') =>
      new URLSearchParams({
        ...(search ? { search } : {}),
        user: uid,
        resOwnerUid: uid,
        requesterRole: 'company-admin',
        requesterEmail: cloud.adminEmail,
        page: String(page),
        pageSize: String(pageSize),
        sort: 'day',
        sortOrder: 'asc',
      });
    const list = async (page: number, pageSize: number, search = '') => {
      const response = await fetch(`${api}/reservations/filter?${listQuery(page, pageSize, search)}`, { headers });
      expect(response.status).toBe(200);
      return (await response.json()) as { results: Record<string, unknown>[]; totalResults: number };
    };

    const seeded = await list(1, 100);
    const templates = seeded.results.filter((row) => row['companyProfile'] && row['pu'] && row['do']);
    let total = seeded.totalResults;
    const started = performance.now();
    let next = 0;
    const createOne = async () => {
      const template = { ...templates[next++ % templates.length] };
      delete template['id'];
      delete template['readableId'];
      const response = await fetch(`${api}/reservation/create`, {
        method: 'POST',
        headers,
        body: JSON.stringify({ reservation: template, paymentData: {}, collect: false, sendQuote: false, transaction: {}, user: uid, creator: {} }),
      });
      if (response.status !== 200) throw new Error(`create answered ${response.status}: ${await response.text()}`);
    };
    while (total < target) {
      const batch = Math.min(16, target - total);
      await Promise.all(Array.from({ length: batch }, createOne));
      total += batch;
    }
    console.log(`filled to ${target} reservations in ${((performance.now() - started) / 1000).toFixed(0)} s`);

    expect((await list(1, 50)).totalResults).toBeGreaterThanOrEqual(target);
    const samples: number[] = [];
    for (let run = 0; run < 30; run += 1) {
      const began = performance.now();
      const page = await list(1 + (run % 5), 50);
      samples.push(performance.now() - began);
      expect(page.results).toHaveLength(50);
    }
    console.log(
      `reservations/filter, ${target} reservations, page of 50 by pickup: median ${percentile(samples, 0.5).toFixed(1)} ms, p90 ${percentile(samples, 0.9).toFixed(1)} ms`,
    );
    // With a search text: a client surname the seed gives many trips, and a two-letter text
    // (shorter than a trigram, so the full-text index cannot narrow it).
    for (const search of ['okafor', 'ok']) {
      const searched: number[] = [];
      for (let run = 0; run < 20; run += 1) {
        const began = performance.now();
        await list(1, 50, search);
        searched.push(performance.now() - began);
      }
      console.log(
        `reservations/filter, ${target} reservations, page of 50 searching "${search}": median ${percentile(searched, 0.5).toFixed(1)} ms, p90 ${percentile(searched, 0.9).toFixed(1)} ms`,
      );
    }
  } finally {
    await cloud.stop();
  }
}, 3_600_000);
