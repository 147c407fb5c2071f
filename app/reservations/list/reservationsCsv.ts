/** The CSV of the reservations list's current page. */
import { spreadsheetCsvCell } from '../../core/csv/spreadsheetCsv';
import { localDateText } from '../../finance/incomeDates';
import { reservationCsvCurrency, reservationListPrice } from '../reservationDerived';
import type { ReservationRecord, StatusRecord } from '../reservationRecord';
import { dropoffText, passengerCell, pickupText, reservationNumber } from './listCells';
import { pickupInstant } from './pickupTime';

export const RESERVATIONS_CSV_HEADER = ['Reservation', 'Pickup date', 'Pickup', 'Drop-off', 'Passenger', 'Status', 'Total'];
export const RESERVATIONS_CSV_MIME_TYPE = 'text/csv;charset=utf-8';

function csvPickup(record: ReservationRecord): string {
  const instant = pickupInstant(record);
  if (instant === null) return 'Date unavailable';
  return new Intl.DateTimeFormat('en-US', { dateStyle: 'medium', timeStyle: 'short' }).format(instant);
}

function csvStatus(record: ReservationRecord, statuses: readonly StatusRecord[]): string {
  const id = record.reservationStatus;
  if (id === null || id === undefined || id === '') return 'Unknown';
  return statuses.find((status) => status.id === String(id))?.name || 'Unknown';
}

export function csvTotal(record: ReservationRecord): string {
  const price = reservationListPrice(record);
  if (price === null) return '—';
  const currency = reservationCsvCurrency(record);
  try {
    return new Intl.NumberFormat('en-US', { style: 'currency', currency }).format(price);
  } catch {
    return `${currency} ${price.toFixed(2)}`;
  }
}

/**
 * Every field quoted (quotes doubled, formula-like texts neutralised), fields joined by commas,
 * lines by CR LF without a final line break, after a byte-order mark.
 */
export function buildReservationsCsv(records: readonly ReservationRecord[], statuses: readonly StatusRecord[]): string {
  const rows = records.map((record) => [
    reservationNumber(record),
    csvPickup(record),
    pickupText(record),
    dropoffText(record),
    passengerCell(record).name,
    csvStatus(record, statuses),
    csvTotal(record),
  ]);
  const lines = [RESERVATIONS_CSV_HEADER, ...rows].map((row) => row.map(spreadsheetCsvCell).join(','));
  return `\uFEFF${lines.join('\r\n')}`;
}

export function reservationsCsvFileName(today: Date): string {
  return `tovra-reservations-${localDateText(today)}.csv`;
}
