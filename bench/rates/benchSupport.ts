// Shared by the rate benchmarks: a large, complete rate model, timing helpers and the load.
import { execFileSync } from 'node:child_process';
import { performance } from 'node:perf_hooks';

/** A rate model bigger than any real one: 10 bands, 12 priced tiers, 40 flat rates, 20 add-ons, all extras on. */
export function fullRateModel(seed = 0): Record<string, unknown> {
  return {
    requestQuoteEnabled: false,
    requestQuoteMode: false,
    distanceUnit: seed % 2 ? 'km' : 'mi',
    miniumRate: 50 + seed,
    base: { price: 40, includedMiles: 5 },
    distance: Array.from({ length: 10 }, (_, index) => ({ rate: 3 - index * 0.1, till: 10 + index * 10, remaining: index === 9 })),
    hourlyEnabled: true,
    hourly: Array.from({ length: 12 }, (_, index) => ({ upto: index + 1, minutes: (index + 1) * 60, price: 80 * (index + 1) })),
    flat: Array.from({ length: 40 }, (_, index) => ({
      code: `F${index}`,
      name: `Zone ${index} to zone ${index + 1}`,
      pu: `geo-${index}`,
      do: `geo-${index + 1}`,
      price: 90 + index,
    })),
    addons: Array.from({ length: 20 }, (_, index) => ({ id: `ao-${index}`, name: `Add-on ${index}`, order: index, enabled: index % 2 === 0, price: 5 + index })),
    time: null,
    traffic: null,
    waitingTime: 30,
    stop: 10,
    extras: {
      childSeat: { enabled: true, price: 15 },
      accessible: { enabled: true, price: 0 },
      meetAndGreet: { enabled: true, price: 25 },
      petFriendly: { enabled: true, price: 20 },
    },
  };
}

export function timings(work: () => unknown, rounds: number): { median: number; p95: number } {
  const samples: number[] = [];
  for (let round = 0; round < rounds; round += 1) {
    const start = performance.now();
    work();
    samples.push(performance.now() - start);
  }
  samples.sort((a, b) => a - b);
  return { median: samples[Math.floor(rounds / 2)]!, p95: samples[Math.min(rounds - 1, Math.floor(rounds * 0.95))]! };
}

export const ms = (value: number): string => `${value.toFixed(3)} ms`;

export function loadAverage(): string {
  return execFileSync('uptime', { encoding: 'utf8' }).trim().replace(/^.*load average: /, '');
}
