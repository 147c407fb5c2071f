// The reports studio's work on 5 000 loaded reservations with 30 columns: filter, sort and the
// first page of cells; a later rule and a later sort; the PDF of every row. Beside each, a
// baseline in the same run: the same number of rows filtered and sorted on a plain member.
import { loadavg } from 'node:os';
import { expect, it } from 'vitest';
import { assignedOffer } from '../../app/reports/assignedOffer';
import { fieldValue } from '../../app/reports/reportFields';
import { formatReportValue } from '../../app/reports/reportFormat';
import { buildReportPdf } from '../../app/reports/reportPdf';
import { filterReservations, mergedFieldMap, newRule, type FilterInput } from '../../app/reports/reportRules';
import { DEFAULT_COLUMNS, pageRows, sortReservations, totalsRow, type ReportColumn } from '../../app/reports/reportTable';
import { TLC_FIELDS } from '../../app/reports/reportFields';
import type { ReportContext, ReportReservation } from '../../app/reports/reportValues';

const goldenTrips = Object.values(
  import.meta.glob<{ reservation: Record<string, unknown>; offers: unknown[]; jobLogs: Record<string, unknown>[]; statusMap: Record<string, string> }>(
    '../../tests/fixtures/tlc/*.json',
    { eager: true, import: 'default' },
  ),
);
const context: ReportContext = {
  timezone: 'America/New_York',
  statusMap: { s1: 'Confirmed', s2: 'Completed', s3: 'Pending' },
  statusMaps: { reservation: { s1: 'Confirmed', s2: 'Completed', s3: 'Pending' } },
};

function reservations(count: number): ReportReservation[] {
  return Array.from({ length: count }, (_, index) => {
    const trip = goldenTrips[index % goldenTrips.length]!;
    return {
      ...trip.reservation,
      id: `r${index}`,
      readableId: 10_000 + index,
      day: 1_741_543_200 + (index % 90) * 86_400 + (index % 17) * 900,
      reservationStatus: ['s1', 's2', 's3'][index % 3],
      price: 50 + ((index * 37) % 400) + (index % 4) * 0.25,
      client: { name: `Client ${index % 211}`, lastName: `Family ${index % 37}` },
      transactions: [{ type: index % 2 ? 'stripe' : 'cash', status: 'SUCCESS', amount: 20 + (index % 50), datetime: 1_741_543_200_000 + index }],
      reportAssignedOffer: assignedOffer(trip.offers, trip.statusMap) ?? null,
      reportJobLogs: trip.jobLogs,
    };
  });
}

const columns: ReportColumn[] = [
  ...DEFAULT_COLUMNS,
  ...TLC_FIELDS.slice(0, 14).map(({ path, column }) => ({ path, label: column })),
  { path: 'report.totalPaid', label: 'Total paid' },
  { path: 'transactions[].amount', label: 'Transaction amounts' },
  { path: 'report.latestPaymentMethod', label: 'Latest payment method' },
  { path: 'report.flight', label: 'Flight' },
];

function timed<T>(work: () => T): { ms: number; result: T } {
  const start = performance.now();
  const result = work();
  return { ms: performance.now() - start, result };
}

function median(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

it('filters, sorts and pages 5 000 reservations with 30 columns, and writes their PDF', async () => {
  expect(columns).toHaveLength(30);
  const loaded = reservations(5000);
  const fields = mergedFieldMap([]);
  const input: FilterInput = {
    rules: [],
    filterMode: 'all',
    fields,
    operatorMode: false,
    sourceFilter: 'all',
    sourceEntityFilters: [],
    resultSearch: '',
    columnPaths: columns.map((column) => column.path),
    context,
  };
  const firstPage = (rules: FilterInput['rules'], sortBy: string) => {
    const filtered = filterReservations(loaded, { ...input, rules });
    const sorted = sortReservations(filtered, sortBy, 'asc', context);
    const cells = pageRows(sorted, 1, 25).map((row) => columns.map((column) => formatReportValue(fieldValue(row, column.path, context), 'table')));
    const totals = totalsRow(sorted, columns, context);
    return { rows: sorted.length, cells, totals };
  };
  const baseline = () => loaded.filter((row) => row.reservationStatus !== 'x').sort((a, b) => Number(a.price) - Number(b.price)).slice(0, 25);

  const rule = newRule({ field: 'report.reservationStatus', operator: 'equals', value: 'Confirmed' });
  const runs = { open: [] as number[], rule: [] as number[], sort: [] as number[], baseline: [] as number[] };
  for (let round = 0; round < 7; round += 1) {
    runs.baseline.push(timed(baseline).ms);
    runs.open.push(timed(() => firstPage([], 'report.scheduledAt')).ms);
    runs.rule.push(timed(() => firstPage([rule], 'report.scheduledAt')).ms);
    runs.sort.push(timed(() => firstPage([rule], 'report.price')).ms);
  }
  const pdfRows = timed(() => loaded.map((row) => columns.map((column) => formatReportValue(fieldValue(row, column.path, context), 'pdf'))));
  const pdf = await (async () => {
    const start = performance.now();
    const bytes = await buildReportPdf(
      { headings: columns.map((column) => column.label), rows: pdfRows.result },
      { from: '2025-03-09', to: '2025-06-07', timeZone: 'America/New_York', rowCount: 5000, generatedAt: new Date() },
    );
    return { ms: performance.now() - start, bytes: bytes.length };
  })();
  const report = {
    loadAverage: loadavg().map((value) => value.toFixed(2)).join(' '),
    baselineFilterSortMs: median(runs.baseline).toFixed(1),
    openFilterSortFirstPageMs: median(runs.open).toFixed(1),
    laterRuleMs: median(runs.rule).toFixed(1),
    laterSortMs: median(runs.sort).toFixed(1),
    pdfCellTextsMs: pdfRows.ms.toFixed(0),
    pdfWriteMs: pdf.ms.toFixed(0),
    pdfBytes: pdf.bytes,
  };
  console.log(JSON.stringify(report, null, 2));
});
