// On demand: the rate table for a fare with 40 lines, built (pure line building and regrouping)
// and rendered (mounted and its DOM written), beside a baseline in the same run: a plain Vue table
// of the same 40 rows of pre-formatted text mounted the same way. happy-dom, so the figures cover
// Vue's work and the DOM writes, not the browser's layout and paint.
import { mount } from '@vue/test-utils';
import { loadavg } from 'node:os';
import { expect, it } from 'vitest';
import { defineComponent, h } from 'vue';
import ReservationRateTable from '../../app/payments/ReservationRateTable.vue';
import { rateTableLines } from '../../app/payments/rateLines';
import type { FareBreakdown } from '../../app/reservations/reservationRecord';

const runs = Number(process.env['TOVRA_BENCH_RUNS'] ?? 200);

function median(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}
function p90(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.9))] ?? NaN;
}

// 40 lines before regrouping: ride lines, overrides, add-ons, fees and the taxes.
const fare: FareBreakdown = {
  price: 1234.56,
  rates: { base: { includedMiles: 5 }, stop: 10, waitingTime: 45 },
  rateSpread: [{ base: true, rate: 80 }, ...Array.from({ length: 5 }, (_, i) => ({ rate: 10 + i, distanceQty: 5, ratePerDistanceUnit: 2 }))],
  stops: [{}, {}],
  validOverrides: Array.from({ length: 6 }, (_, i) => ({ name: `Override ${i}`, type: 'percentage', value: 5, unitValue: 4.5 + i })),
  validPromoCodes: Array.from({ length: 4 }, (_, i) => ({ code: `PROMO${i}`, value: -3 })),
  addons: Array.from({ length: 8 }, (_, i) => ({ name: `Add-on ${i}`, qty: 1 + (i % 3), price: 7.25 })),
  taxes: Array.from({ length: 8 }, (_, i) => ({ name: `Fee ${i}`, type: 'fixed', value: 2.5, ...(i % 2 ? { systemDefault: true } : {}) })),
  tip: 25,
  subtotals: {
    stops: 20,
    waitingTimeMinutesTotal: 12,
    waitingTimePriceTotal: 9,
    afterRideDetails: 400,
    onBaseTaxList: [{ name: 'Base levy', type: 'percentage', percentageType: 'base', value: 1 }],
    onTotalTaxList: [
      { id: 'system:black-car-fund', name: 'Black Car Fund', type: 'percentage', percentageType: 'total', value: 2.5 },
      { name: 'Green tax', type: 'percentage', percentageType: 'total', value: 1 },
    ],
    priceTotalNoTaxes: 1100,
    creditCardFeeUnitNoTaxable: 12,
    creditCardFeeUnitTaxable: 8,
    afterSaleTaxUnit: 66.6,
  },
};
const props = { rateData: fare, companyProfile: { saleTax: 8.875, creditCardFee: 3 }, currency: 'USD', total: 1234.56, netPaid: 200, balance: 1034.56 };

it('rate table with 40 lines: built and rendered, beside a plain 40-row table', () => {
  const lines = rateTableLines(props);
  expect(lines.filter((line) => line.kind === 'item').length).toBeGreaterThanOrEqual(40);
  const plainRows = lines.map((line) => [line.reference, '1.00', '2.00', '3.00']);
  const PlainTable = defineComponent({
    setup: () => () => h('table', h('tbody', plainRows.map((cells) => h('tr', cells.map((cell) => h('td', cell)))))),
  });

  const build: number[] = [];
  const render: number[] = [];
  const baseline: number[] = [];
  for (let run = 0; run < runs; run += 1) {
    let started = performance.now();
    rateTableLines(props);
    build.push(performance.now() - started);

    started = performance.now();
    const table = mount(ReservationRateTable, { props });
    render.push(performance.now() - started);
    table.unmount();

    started = performance.now();
    const plain = mount(PlainTable);
    baseline.push(performance.now() - started);
    plain.unmount();
  }
  const row = (name: string, samples: number[]) => `${name.padEnd(36)} median ${median(samples).toFixed(3)} ms, p90 ${p90(samples).toFixed(3)} ms`;
  console.log(
    [
      `rate table, ${lines.length} shown lines, ${runs} runs, load average ${loadavg().map((value) => value.toFixed(2)).join(' ')}`,
      row('lines built (pure)', build),
      row('table built and rendered (mount)', render),
      row('baseline: plain 40-row table (mount)', baseline),
    ].join('\n'),
  );
});
