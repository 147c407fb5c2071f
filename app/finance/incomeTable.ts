/** The income breakdown table: search, totals and the CSV export of the shown rows. */
import { buildSpreadsheetCsv } from '../core/csv/spreadsheetCsv';
import { localDateOfSeconds } from './incomeDates';
import { roundMoney, type IncomeRow } from './incomeSummary';

export function incomeRowsMatching(rows: readonly IncomeRow[], search: string): IncomeRow[] {
  const query = search.trim().toLowerCase();
  if (!query) return [...rows];
  return rows.filter((row) =>
    `${row.readableId} ${row.client} ${row.company} ${row.status}`.toLowerCase().includes(query),
  );
}

export interface IncomeTotals {
  reservations: number;
  booked: number;
  collected: number;
  refunded: number;
  outstanding: number;
  driverCost: number;
  margin: number;
}

export function incomeTotals(rows: readonly IncomeRow[]): IncomeTotals {
  const sum = (pick: (row: IncomeRow) => number) => roundMoney(rows.reduce((total, row) => total + pick(row), 0));
  return {
    reservations: rows.length,
    booked: sum((row) => row.booked),
    collected: sum((row) => row.collected),
    refunded: sum((row) => row.refunded),
    outstanding: sum((row) => row.outstanding),
    driverCost: sum((row) => row.driverCost),
    margin: sum((row) => row.margin),
  };
}

export const INCOME_CSV_HEADER = [
  'Reservation',
  'Pickup',
  'Client',
  'Company',
  'Status',
  'Currency',
  'Booked',
  'Collected',
  'Refunded',
  'Outstanding',
  'Driver cost',
  'Projected margin',
  'Transactions',
] as const;

export const INCOME_CSV_MIME_TYPE = 'text/csv;charset=utf-8';

/**
 * Every cell quoted, lines joined by a line feed, no byte order mark and no final line feed.
 * Client and company names are typed by people, so a text that a spreadsheet would run as a
 * formula is neutralised.
 */
export function buildIncomeCsv(rows: readonly IncomeRow[]): string {
  return buildSpreadsheetCsv([
    INCOME_CSV_HEADER,
    ...rows.map((row) => [
      row.readableId,
      localDateOfSeconds(row.day),
      row.client,
      row.company,
      row.status,
      row.currency,
      row.booked,
      row.collected,
      row.refunded,
      row.outstanding,
      row.driverCost,
      row.margin,
      row.transactions,
    ]),
  ]);
}

export function incomeCsvFileName(firstDate: string, lastDate: string, currency: string): string {
  return `tovra-income-${firstDate}-${lastDate}-${currency}.csv`;
}
