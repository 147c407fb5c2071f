/** Columns, sorting, paging and totals of the studio's result table. */
import { humanizedLabel } from './discoveredFields';
import { fieldValue } from './reportFields';
import { normalizeForComparison, type Normalized } from './reportFormat';
import type { ReportContext, ReportReservation } from './reportValues';

export interface ReportColumn {
  path: string;
  label: string;
}

export type SortDirection = 'asc' | 'desc';

export const DEFAULT_COLUMNS: readonly ReportColumn[] = [
  { path: 'report.readableId', label: 'Reservation #' },
  { path: 'day', label: 'Scheduled day' },
  { path: 'jobType.name', label: 'Job type' },
  { path: 'report.reservationStatus', label: 'Reservation status' },
  { path: 'report.driverStatus', label: 'Driver status' },
  { path: 'report.paymentStatus', label: 'Payment status' },
  { path: 'report.clientName', label: 'Client' },
  { path: 'report.companyProfileName', label: 'Company' },
  { path: 'report.pickupAddress', label: 'Pickup' },
  { path: 'report.dropoffAddress', label: 'Dropoff' },
  { path: 'report.vehicleTypeName', label: 'Vehicle type' },
  { path: 'report.price', label: 'Price' },
];

export const PAGE_SIZES = [25, 50, 100, 250] as const;

/** Columns without repeated paths; missing labels become humanized labels. */
export function uniqueColumns(columns: readonly Partial<ReportColumn>[]): ReportColumn[] {
  const seen = new Set<string>();
  const result: ReportColumn[] = [];
  for (const column of columns) {
    const path = typeof column.path === 'string' ? column.path.trim() : '';
    if (!path || seen.has(path)) continue;
    seen.add(path);
    result.push({ path, label: typeof column.label === 'string' && column.label ? column.label : humanizedLabel(path) });
  }
  return result;
}

/** Moves the column at `from` to the position `to`. */
export function moveColumn(columns: readonly ReportColumn[], from: number, to: number): ReportColumn[] {
  const next = [...columns];
  if (from < 0 || from >= next.length || to < 0 || to >= next.length || from === to) return next;
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved!);
  return next;
}

function isEmptyKey(key: Normalized): boolean {
  return key === undefined || key === '';
}

function readableIdOf(reservation: ReportReservation): number {
  const value = Number(reservation.readableId);
  return Number.isFinite(value) ? value : 0;
}

/**
 * Sorted by the column's normalized value. Empty values go last in both directions, equal
 * values by reservation number ascending, and values of different kinds keep their order.
 */
export function sortReservations<T extends ReportReservation>(
  reservations: readonly T[],
  path: string,
  direction: SortDirection,
  context: ReportContext,
): T[] {
  const keyed = reservations.map((reservation) => ({
    reservation,
    key: normalizeForComparison(fieldValue(reservation, path, context)),
    readableId: readableIdOf(reservation),
  }));
  const sign = direction === 'desc' ? -1 : 1;
  keyed.sort((a, b) => {
    const aEmpty = isEmptyKey(a.key);
    const bEmpty = isEmptyKey(b.key);
    if (aEmpty || bEmpty) return aEmpty && bEmpty ? a.readableId - b.readableId : aEmpty ? 1 : -1;
    if (a.key === b.key) return a.readableId - b.readableId;
    const bothNumbers = typeof a.key === 'number' && typeof b.key === 'number';
    const sameKind = typeof a.key === typeof b.key;
    if (!bothNumbers && !sameKind) return 0;
    return (a.key! < b.key! ? -1 : 1) * sign;
  });
  return keyed.map((entry) => entry.reservation);
}

export function nextSort(current: { path: string; direction: SortDirection }, clicked: string): { path: string; direction: SortDirection } {
  if (current.path === clicked) return { path: clicked, direction: current.direction === 'asc' ? 'desc' : 'asc' };
  return { path: clicked, direction: 'asc' };
}

export function pageCount(rows: number, pageSize: number): number {
  return Math.max(1, Math.ceil(rows / pageSize));
}

export function pageRows<T>(rows: readonly T[], page: number, pageSize: number): T[] {
  const start = (page - 1) * pageSize;
  return rows.slice(start, start + pageSize);
}

/** "{first}–{last} of {rows}", or "0 rows". */
export function pageSummary(rows: number, page: number, pageSize: number): string {
  if (rows === 0) return '0 rows';
  const first = (page - 1) * pageSize + 1;
  return `${first}–${Math.min(rows, page * pageSize)} of ${rows}`;
}

const MONEY = /price|amount|paid|subtotal|tax|fee|fare|refund|cost|earning|rate/i;
const NOT_MONEY = /count|quantity|qty|miles|longitude|latitude/i;

export function isMoneyColumn(column: ReportColumn): boolean {
  const text = `${column.path} ${column.label}`;
  return MONEY.test(text) && !NOT_MONEY.test(text);
}

function addable(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0;
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value.trim());
    return Number.isFinite(parsed) ? parsed : 0;
  }
  return 0;
}

/**
 * The totals row: money columns summed over every filtered row (lists item by item) with two
 * decimals, "Total" in a first column that is not money, null when no column is money.
 */
export function totalsRow(rows: readonly ReportReservation[], columns: readonly ReportColumn[], context: ReportContext): string[] | null {
  const money = columns.map(isMoneyColumn);
  if (!money.some(Boolean)) return null;
  return columns.map((column, index) => {
    if (money[index]) {
      let sum = 0;
      for (const row of rows) {
        const value = fieldValue(row, column.path, context);
        if (Array.isArray(value)) for (const item of value) sum += addable(item);
        else sum += addable(value);
      }
      return sum.toFixed(2);
    }
    return index === 0 ? 'Total' : '';
  });
}
