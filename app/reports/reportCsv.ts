/**
 * The studio's CSV file: a byte order mark, every cell quoted, lines joined by a line feed and
 * no final line feed. Ordinary reports go through the spreadsheet-safe writer; the TLC trip
 * records are a submission file and stay exactly as computed.
 */
import { buildSpreadsheetCsv } from '../core/csv/spreadsheetCsv';
import { fieldValue } from './reportFields';
import { formatReportValue } from './reportFormat';
import type { ReportColumn } from './reportTable';
import type { ReportContext, ReportReservation } from './reportValues';

export const CSV_MIME_TYPE = 'text/csv;charset=utf-8;';
const BYTE_ORDER_MARK = '\uFEFF';

export type CsvKind = 'spreadsheet' | 'submission';

function quoted(text: string): string {
  return `"${text.replace(/"/g, '""')}"`;
}

export function reportCsvCells(rows: readonly ReportReservation[], columns: readonly ReportColumn[], context: ReportContext): string[][] {
  return [
    columns.map((column) => column.label || column.path),
    ...rows.map((row) => columns.map((column) => formatReportValue(fieldValue(row, column.path, context), 'csv'))),
  ];
}

export function reportCsvText(cells: readonly (readonly string[])[], kind: CsvKind): string {
  const body = kind === 'submission' ? cells.map((row) => row.map(quoted).join(',')).join('\n') : buildSpreadsheetCsv(cells);
  return BYTE_ORDER_MARK + body;
}

/** "{base}-{from}-{to}.{extension}" with the dates as YYYYMMDD. */
export function reportFileName(tlcPresetSelected: boolean, from: string, to: string, extension: 'csv' | 'pdf'): string {
  const base = tlcPresetSelected ? 'tlc-trip-records' : 'reservations-report';
  return `${base}-${from.replace(/-/g, '')}-${to.replace(/-/g, '')}.${extension}`;
}
