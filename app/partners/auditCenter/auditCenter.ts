/**
 * The partner audit center's TLC area: audit rows from the operator endpoint, their booking
 * source, partner and booker, the quick ranges in the report time zone, the filters and the two
 * CSV shapes. Pure: the view wires these to the page.
 */
import { TLC_COLUMNS } from '../../reports/tlcTripRecord';
import { addDays, type DayRange } from '../../reports/reportRange';
import { reservationSource, type ReservationSource } from '../../reports/reportRules';
import { isObject, type Members } from '../../reports/reportValues';

export type AuditAreaId = 'tlc' | 'black-car-fund';

export interface AuditArea {
  id: AuditAreaId;
  title: string;
  category: string;
  shortDescription: string;
  description: string;
  icon: string;
}

export const AUDIT_AREAS: readonly AuditArea[] = [
  {
    id: 'tlc',
    title: 'TLC',
    category: 'COMPLIANCE AREA 01',
    shortDescription: 'TLC requirements and records',
    description: 'TLC audit information for commercial partners will be organized in this section.',
    icon: 'local_taxi',
  },
  {
    id: 'black-car-fund',
    title: 'Black car fund',
    category: 'COMPLIANCE AREA 02',
    shortDescription: 'Black car fund requirements and records',
    description: 'Black car fund audit information for commercial partners will be organized in this section.',
    icon: 'account_balance',
  },
];

export const BOOKING_SOURCES: ReadonlyArray<{ value: ReservationSource; label: string }> = [
  { value: 'stelvo', label: 'STELVO' },
  { value: 'commercial_partner', label: 'Commercial partners' },
  { value: 'driver_owned_customer', label: 'Customer booking support' },
];

/** One reservation as the operator endpoint returns it. */
export type AuditRow = Members;

export function auditRowsOf(answer: unknown): AuditRow[] {
  const list = isObject(answer) ? answer.reservations : undefined;
  return Array.isArray(list) ? list.filter(isObject) : [];
}

// ---- Quick ranges ----

export interface QuickRange {
  label: string;
  range: DayRange;
}

function monthStart(year: number, month: number): string {
  const date = new Date(Date.UTC(year, month - 1, 1));
  return date.toISOString().slice(0, 10);
}

/** The quick ranges on `today` (YYYY-MM-DD in the report time zone): whole previous months, then the five previous years. */
export function quickRanges(today: string): QuickRange[] {
  const [year, month] = today.split('-').map(Number) as [number, number];
  const currentMonthStart = monthStart(year, month);
  const lastDay = addDays(currentMonthStart, -1);
  const months: QuickRange[] = [1, 3, 6, 12].map((n) => ({
    label: n === 1 ? 'Previous month' : `Previous ${n} months`,
    range: { from: monthStart(year, month - n), to: lastDay },
  }));
  const years: QuickRange[] = [1, 2, 3, 4, 5].map((back) => ({
    label: String(year - back),
    range: { from: `${year - back}-01-01`, to: `${year - back}-12-31` },
  }));
  return [...months, ...years];
}

/** The calendar month of `today`. */
export function currentMonth(today: string): DayRange {
  const [year, month] = today.split('-').map(Number) as [number, number];
  return { from: monthStart(year, month), to: addDays(monthStart(year, month + 1), -1) };
}

// ---- Derived values of a row ----

function mirrorOf(row: AuditRow): Members {
  return isObject(row.commercialPartnerMirror) ? row.commercialPartnerMirror : {};
}

function text(value: unknown): string {
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

export const auditSource = (row: AuditRow): ReservationSource => reservationSource(row);

export function sourceLabel(row: AuditRow): string {
  const source = auditSource(row);
  return BOOKING_SOURCES.find((entry) => entry.value === source)?.label ?? 'STELVO';
}

export function partnerName(row: AuditRow): string {
  return text(mirrorOf(row).companyName) || '—';
}

export function partnerKey(row: AuditRow): string {
  const mirror = mirrorOf(row);
  const parts = [text(mirror.ownerUid), text(mirror.companyProfileId)].filter(Boolean);
  return parts.length ? parts.join(':') : text(mirror.companyName);
}

export function bookerKey(row: AuditRow): string {
  const request = isObject(row.autoBookingRequest) ? row.autoBookingRequest : {};
  const driver = isObject(row.assignedDriver) ? row.assignedDriver : {};
  return text(mirrorOf(row).bookerUid) || text(request.requestedByBookerUid) || text(request.requestedByDriverUid) || text(driver.uid);
}

export function tlcCell(row: AuditRow, column: string): string {
  const tlcRow = isObject(row.reportTlcRow) ? row.reportTlcRow : {};
  const value = tlcRow[column];
  if (value === undefined || value === null || value === '') return '—';
  return typeof value === 'string' ? value : String(value);
}

export function reservationLabel(row: AuditRow): string {
  return text(row.readableId) || text(row.id) || '—';
}

// ---- Partner and booker choices ----

export interface AuditChoice {
  value: string;
  name: string;
  identity: string;
  fullIdentity: string;
  label: string;
}

function labelled(choices: Map<string, Omit<AuditChoice, 'label'>>): AuditChoice[] {
  const list = [...choices.values()];
  const nameCounts = new Map<string, number>();
  for (const choice of list) nameCounts.set(choice.name, (nameCounts.get(choice.name) ?? 0) + 1);
  return list
    .map((choice) => ({ ...choice, label: (nameCounts.get(choice.name) ?? 0) > 1 ? `${choice.name} · ${choice.identity}` : choice.name }))
    .sort((left, right) => left.label.localeCompare(right.label, 'en-US'));
}

export function partnerChoices(rows: readonly AuditRow[]): AuditChoice[] {
  const choices = new Map<string, Omit<AuditChoice, 'label'>>();
  for (const row of rows) {
    if (auditSource(row) !== 'commercial_partner') continue;
    const key = partnerKey(row);
    const name = partnerName(row);
    if (!key || name === '—') continue;
    const mirror = mirrorOf(row);
    const profile = text(mirror.companyProfileId);
    const owner = text(mirror.ownerUid);
    const application = text(mirror.applicationId);
    const shortIds = [profile && `profile ${profile.slice(0, 6)}`, owner && `owner ${owner.slice(-5)}`].filter(Boolean);
    const fullIds = [profile, owner, application].filter(Boolean);
    choices.set(key, {
      value: key,
      name,
      identity: shortIds.length ? shortIds.join(' · ') : application || key,
      fullIdentity: fullIds.length ? fullIds.join(' / ') : key,
    });
  }
  return labelled(choices);
}

export function bookerChoices(rows: readonly AuditRow[]): AuditChoice[] {
  const choices = new Map<string, Omit<AuditChoice, 'label'>>();
  for (const row of rows) {
    if (auditSource(row) !== 'driver_owned_customer') continue;
    const key = bookerKey(row);
    if (!key) continue;
    const driver = isObject(row.assignedDriver) ? row.assignedDriver : {};
    const general = isObject(driver.general) ? driver.general : {};
    const first = text(driver.name) || text(general.name) || text(general.firstName);
    const last = text(driver.lastname) || text(driver.lastName) || text(general.lastname) || text(general.lastName);
    const email = text(driver.email) || text(general.email);
    const name = [first, last].filter(Boolean).join(' ') || email || key;
    choices.set(key, {
      value: key,
      name,
      identity: email ? `${email} · ${key.slice(-5)}` : key,
      fullIdentity: [email, key].filter(Boolean).join(' / '),
    });
  }
  return labelled(choices);
}

// ---- Filtering ----

export interface AuditFilters {
  sources: readonly ReservationSource[];
  partners: readonly string[];
  bookers: readonly string[];
}

export function filterAuditRows(rows: readonly AuditRow[], filters: AuditFilters): AuditRow[] {
  const sources = new Set(filters.sources);
  const partners = new Set(filters.partners);
  const bookers = new Set(filters.bookers);
  return rows.filter((row) => {
    const source = auditSource(row);
    if (!sources.has(source)) return false;
    if (source === 'commercial_partner' && partners.size && !partners.has(partnerKey(row))) return false;
    if (source === 'driver_owned_customer' && bookers.size && !bookers.has(bookerKey(row))) return false;
    return true;
  });
}

// ---- CSV ----

export type AuditCsvKind = 'complete' | 'clean';

export const AUDIT_CSV_MIME_TYPE = 'text/csv;charset=utf-8';

/** The table's (and the complete CSV's) columns: source, partner, reservation, then the 26 TLC columns. */
export const COMPLETE_COLUMNS: readonly string[] = ['Booking source', 'Partner / company', 'Reservation', ...TLC_COLUMNS];

export function completeCells(row: AuditRow): string[] {
  return [sourceLabel(row), partnerName(row), reservationLabel(row), ...TLC_COLUMNS.map((column) => tlcCell(row, column))];
}

function quoted(cell: string): string {
  return `"${cell.replace(/"/g, '""')}"`;
}

export function auditCsv(rows: readonly AuditRow[], kind: AuditCsvKind): string {
  const header = kind === 'complete' ? COMPLETE_COLUMNS : [...TLC_COLUMNS];
  const lines = [header, ...rows.map((row) => (kind === 'complete' ? completeCells(row) : TLC_COLUMNS.map((column) => tlcCell(row, column))))];
  return '\uFEFF' + lines.map((cells) => cells.map(quoted).join(',')).join('\r\n');
}

export function auditCsvFileName(kind: AuditCsvKind, range: DayRange): string {
  return kind === 'complete' ? `tlc-trip-records-${range.from}-to-${range.to}.csv` : `tlc-trip-records-clean-${range.from}-to-${range.to}.csv`;
}
