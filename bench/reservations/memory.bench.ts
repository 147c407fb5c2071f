// In-memory costs in Node: the income summary of 20 000 reservations, and merging one changed
// reservation into 12 cached list pages of 50 rows.
import { expect, it } from 'vitest';
import { summarizeIncome } from '../../app/finance/incomeSummary';
import { createReservationListCache, type ReservationRow } from '../../app/reservations/reservationListCache';
import type { ReservationRecord } from '../../app/reservations/reservationRecord';

const currencies = ['USD', 'USD', 'USD', 'EUR', 'GBP'];
const start = Math.floor(new Date(2025, 2, 1).getTime() / 1000);
const span = 61 * 86_400;

function reservation(index: number): ReservationRecord & { id: string } {
  const price = 80 + (index % 400);
  return {
    id: `r${index}`,
    readableId: 10_000 + index,
    day: start + ((index * 7919) % span),
    autoRate: index % 5 !== 0,
    rateData: { price },
    manualRatesPack: { roundedPrice: price },
    commerce: { currency: currencies[index % currencies.length] },
    reservationStatus: index % 11 === 0 ? { name: 'Cancelled' } : { name: 'Confirmed' },
    client: { id: `c${index % 300}`, firstName: 'Client', lastName: String(index % 300) },
    companyProfile: { id: `p${index % 3}`, name: `Profile ${index % 3}` },
    driverAmount: price * 0.6,
    transactions:
      index % 3 === 0
        ? []
        : [
            { id: `t${index}`, type: 'stripe', amount: price, status: 'SUCCESS' },
            ...(index % 13 === 0 ? [{ id: `u${index}`, type: 'refund', amount: 20, refundedId: `t${index}`, status: 'SUCCESS' }] : []),
          ],
  } as ReservationRecord & { id: string };
}

function percentile(samples: number[], fraction: number): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(fraction * sorted.length))] ?? NaN;
}

/** Wall-clock milliseconds per run; `cpu` receives this process's CPU milliseconds per run. */
function time(runs: number, work: () => void, cpu: number[] = []): number[] {
  const samples: number[] = [];
  for (let run = 0; run < runs; run += 1) {
    const cpuBefore = process.cpuUsage();
    const began = performance.now();
    work();
    samples.push(performance.now() - began);
    const used = process.cpuUsage(cpuBefore);
    cpu.push((used.user + used.system) / 1000);
  }
  return samples;
}

it('summarises 20 000 reservations', () => {
  const reservations = Array.from({ length: 20_000 }, (_, index) => reservation(index));
  // Enough warm-up runs for the JIT to settle; the first runs are several times slower.
  time(10, () => summarizeIncome(reservations, start, start + span));
  const cpu: number[] = [];
  const samples = time(15, () => summarizeIncome(reservations, start, start + span), cpu);
  console.log(
    `summarizeIncome, 20 000 reservations: median ${percentile(samples, 0.5).toFixed(1)} ms wall, ${percentile(cpu, 0.5).toFixed(1)} ms CPU; p90 ${percentile(samples, 0.9).toFixed(1)} ms wall`,
  );
  expect(summarizeIncome(reservations, start, start + span).currencies).toHaveLength(3);
});

it('merges one changed reservation into 12 cached pages of 50', async () => {
  const cache = createReservationListCache('bench', {
    fetchList: (query) => {
      const page = Number(query['page']);
      // Every page also holds reservation r0, so the change reaches all 12 of them.
      const rows = Array.from({ length: 50 }, (_, index) => reservation(index === 0 ? 0 : page * 50 + index) as ReservationRow);
      return Promise.resolve({ results: rows, totalResults: 600 });
    },
    readDocument: () => Promise.reject(new Error('not used')),
    watchDocument: () => () => undefined,
    readOffers: () => Promise.reject(new Error('not used')),
    watchOffers: () => () => undefined,
    now: () => performance.now(),
    logger: console,
  });
  let delivered = 0;
  for (let page = 1; page <= 12; page += 1) {
    await cache.load({ page, pageSize: 50, sort: 'day' });
    cache.subscribe({ page, pageSize: 50, sort: 'day' }, () => (delivered += 1));
  }
  delivered = 0;
  let revision = 0;
  const samples = time(2000, () => cache.merge({ id: 'r0', comment: `revision ${++revision}` }, 'realtime'));
  console.log(`row merge into 12 pages: median ${(percentile(samples, 0.5) * 1000).toFixed(0)} µs, p99 ${(percentile(samples, 0.99) * 1000).toFixed(0)} µs`);
  expect(delivered).toBe(2000 * 12);
});
