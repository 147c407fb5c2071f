// How one relationship record reads in the partner tables and dialogs: its name, contacts,
// areas, status, date and the driver validation cell.
import { Timestamp } from 'firebase/firestore';
import type { DriverCompleteness } from './driverCompleteness';
import { isDriverRecord, type PartnerRecord } from './partnerRequests';

export type PartnerTab = 'incoming' | 'linked' | 'outgoing';

export const partnerCollections: Record<PartnerTab, string> = {
  incoming: 'incoming-user-requests',
  linked: 'linked-users',
  outgoing: 'outgoing-user-requests',
};

export interface PartnerTabText {
  id: PartnerTab;
  label: string;
  eyebrow: string;
  title: string;
  text: string;
  emptyTitle: string;
  emptyText: string;
  dateColumn: string;
}

export const partnerTabs: readonly PartnerTabText[] = [
  {
    id: 'incoming',
    label: 'Incoming requests',
    eyebrow: 'Incoming',
    title: 'Incoming enrollment requests',
    text: 'Accept or reject partners who want to connect with your company.',
    emptyTitle: 'No incoming requests',
    emptyText: 'New partner requests will appear here automatically.',
    dateColumn: 'Received',
  },
  {
    id: 'linked',
    label: 'Active partners',
    eyebrow: 'Network',
    title: 'Active linked partners',
    text: 'Review shared contact, service-area, and driver validation information.',
    emptyTitle: 'No linked partners',
    emptyText: 'Search for a partner and send your first enrollment request.',
    dateColumn: 'Linked',
  },
  {
    id: 'outgoing',
    label: 'Enrollment requests',
    eyebrow: 'Outgoing',
    title: 'Partner enrollment requests',
    text: 'Track or withdraw invitations that are awaiting confirmation.',
    emptyTitle: 'No outgoing requests',
    emptyText: 'Search by unique code or email to connect with a partner.',
    dateColumn: 'Sent',
  },
];

type Plain = Record<string, unknown>;

function objectOf(value: unknown): Plain {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Plain) : {};
}

function text(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return '';
}

function listOf(value: unknown): unknown[] {
  if (Array.isArray(value)) return value;
  return value === undefined || value === null ? [] : [value];
}

/** Trimmed, non-empty texts, each once, in first-seen order. */
export function distinctValues(values: readonly unknown[]): string[] {
  const seen = new Set<string>();
  for (const value of values) {
    const trimmed = text(value).trim();
    if (trimmed) seen.add(trimmed);
  }
  return [...seen];
}

/** Bound between Unix seconds and milliseconds. */
const millisecondsFrom = 100_000_000_000;

function numericMillis(value: number): number {
  if (!Number.isFinite(value)) return 0;
  return value < millisecondsFrom ? value * 1000 : value;
}

export function timestampMillis(value: unknown): number {
  if (value instanceof Timestamp) return value.toMillis();
  if (typeof value === 'number') return numericMillis(value);
  if (typeof value === 'string') {
    const trimmed = value.trim();
    if (trimmed !== '' && Number.isFinite(Number(trimmed))) return numericMillis(Number(trimmed));
    const parsed = Date.parse(trimmed);
    return Number.isNaN(parsed) ? 0 : parsed;
  }
  const seconds = objectOf(value)['seconds'];
  if (typeof seconds === 'number' && Number.isFinite(seconds)) return seconds * 1000;
  return 0;
}

export function newestFirst<T extends Plain>(records: readonly T[]): T[] {
  return [...records].sort((a, b) => timestampMillis(b['timestamp']) - timestampMillis(a['timestamp']));
}

export function partnerEmails(record: Plain): string[] {
  return distinctValues([record['email'], record['mail'], objectOf(record['auth'])['email']]);
}

export function partnerName(record: Plain): string {
  const parts = distinctValues([record['name'], record['lastname']]);
  let name = parts.length === 2 ? parts.join(' ') : text(record['displayName']).trim() || text(record['fullName']).trim() || (parts[0] ?? '');
  if (!name) {
    name = text(objectOf(record['auth'])['displayName']).trim() || partnerEmails(record)[0] || text(record['code']).trim() || 'Partner';
  }
  return name;
}

/** The line under the name: the first e-mail, unless it is the name itself. */
export function secondaryEmail(record: Plain): string {
  const email = partnerEmails(record)[0] ?? '';
  return email === partnerName(record) ? '' : email;
}

function profilesOf(record: Plain): Plain[] {
  return Array.isArray(record['profiles']) ? record['profiles'].map(objectOf) : [];
}

export function partnerPhones(record: Plain): string[] {
  const values: unknown[] = listOf(record['phones']);
  for (const profile of profilesOf(record)) {
    const data = objectOf(profile['data']);
    const phones = data['phones'];
    if (phones !== undefined && phones !== null && !(Array.isArray(phones) && phones.length === 0)) values.push(...listOf(phones));
    else values.push(objectOf(data['general'])['phone']);
  }
  return distinctValues(values);
}

function areaLabel(entry: unknown, first: 'formatted_address' | 'name'): unknown {
  const area = objectOf(entry);
  const second = first === 'name' ? 'formatted_address' : 'name';
  if (typeof entry !== 'object' || entry === null) return entry;
  return text(area[first]).trim() || text(area[second]).trim();
}

export function partnerAreas(record: Plain): string[] {
  const values: unknown[] = listOf(record['areas']).map((entry) => areaLabel(entry, 'formatted_address'));
  for (const profile of profilesOf(record)) {
    values.push(...listOf(profile['matchedAreas']).map((entry) => areaLabel(entry, 'name')));
  }
  return distinctValues(values);
}

export function partnerSearchText(record: Plain): string {
  return [partnerName(record), secondaryEmail(record), text(record['code']), text(record['role']), ...partnerPhones(record), ...partnerAreas(record)]
    .join(' ')
    .toLowerCase();
}

export function matchesSearch(record: Plain, query: string): boolean {
  const wanted = query.trim().toLowerCase();
  return wanted === '' || partnerSearchText(record).includes(wanted);
}

export function roleLabel(role: unknown): string {
  const words = text(role).replaceAll('-', ' ').split(' ');
  const label = words.map((word) => (word ? word[0]!.toUpperCase() + word.slice(1) : word)).join(' ').trim();
  return label || 'Partner';
}

export function roleIcon(role: unknown): string {
  const value = text(role).toLowerCase();
  if (value.includes('driver')) return 'directions_car';
  if (value.includes('company')) return 'business';
  if (value.includes('dispatcher')) return 'support_agent';
  return 'person';
}

export type PartnerState = 'rejected' | 'active' | 'new' | 'pending';

export function partnerStatus(record: Plain, tab: PartnerTab): { label: string; state: PartnerState } {
  if (record['rejected'] === true) return { label: 'Rejected', state: 'rejected' };
  if (tab === 'linked') return { label: 'Linked', state: 'active' };
  if (tab === 'incoming' && record['readed'] === false) return { label: 'New', state: 'new' };
  return { label: 'Awaiting confirmation', state: 'pending' };
}

const dateFormat = new Intl.DateTimeFormat('en-US', { dateStyle: 'medium', timeStyle: 'short' });

export function partnerDate(value: unknown, tab: PartnerTab): string {
  if (value === undefined || value === null || value === '') return tab === 'linked' ? 'Active relationship' : 'Not recorded';
  const millis = timestampMillis(value);
  if (!millis) return 'Not recorded';
  return dateFormat.format(new Date(millis));
}

/** Rejected incoming requests are hidden until "Show rejected" is on. */
export function visibleRecords(records: readonly PartnerRecord[], tab: PartnerTab, showRejected: boolean, query: string): PartnerRecord[] {
  return records.filter((record) => (tab !== 'incoming' || showRejected || record['rejected'] !== true) && matchesSearch(record, query));
}

export interface ValidationCell {
  applicable: boolean;
  headline: string;
  detail: string;
  width: number;
  state: 'advanced' | 'pending' | 'complete' | 'unavailable';
}

export function validationCell(record: Plain, completeness: ReadonlyMap<string, DriverCompleteness>, validating: boolean): ValidationCell {
  if (!isDriverRecord(record)) return { applicable: false, headline: 'Not applicable', detail: '', width: 0, state: 'unavailable' };
  const entry = completeness.get(text(record['uid']));
  if (!entry) {
    return {
      applicable: true,
      headline: validating ? 'Checking…' : 'Unavailable',
      detail: validating ? 'Checking profile' : 'Current progress unavailable',
      width: validating ? 18 : 8,
      state: 'unavailable',
    };
  }
  const hasPending = entry.pending > 0;
  return {
    applicable: true,
    headline: `${entry.percent}%`,
    detail: hasPending ? `${entry.pending} pending of ${entry.total}` : `Complete · ${entry.total} checks passed`,
    width: Math.max(8, entry.percent),
    state: !hasPending ? 'complete' : entry.percent >= 70 ? 'advanced' : 'pending',
  };
}
