/**
 * The dashboard's strip of the next reservations: the list query, the filter that keeps what is
 * still ahead and not cancelled, the card texts and the strip's progress.
 */

type Bag = Record<string, unknown>;

export const UPCOMING_LIMIT = 12;
export const UPCOMING_DAYS = 90;
export const CARD_GAP_PX = 14;
export const DEFAULT_CARD_WIDTH_PX = 350;

function bag(value: unknown): Bag | null {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Bag) : null;
}

function text(value: unknown): string {
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

export interface UpcomingUser {
  uid: string;
  email: string;
  activeRole: string;
}

/** Now up to the end of the day 90 days ahead (local time), soonest first, one page of 12. */
export function upcomingQuery(user: UpcomingUser, now: Date) {
  const end = new Date(now.getFullYear(), now.getMonth(), now.getDate() + UPCOMING_DAYS, 23, 59, 59, 999);
  return {
    user: user.uid,
    resOwnerUid: user.uid,
    requesterRole: user.activeRole,
    requesterEmail: user.email,
    fromDate: Math.floor(now.getTime() / 1000),
    toDate: Math.floor(end.getTime() / 1000),
    page: 1,
    pageSize: UPCOMING_LIMIT,
    sort: 'day',
    sortOrder: 'asc',
  };
}

/** A reservation's `day` in milliseconds: stored timestamps, seconds below 10¹⁰, else milliseconds, or a date text. */
export function dayMillis(value: unknown): number | null {
  const stored = bag(value);
  if (stored) {
    const seconds = stored['seconds'] ?? stored['_seconds'];
    return typeof seconds === 'number' && Number.isFinite(seconds) ? seconds * 1000 : null;
  }
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return null;
    return value < 1e10 ? value * 1000 : value;
  }
  if (typeof value === 'string' && value.trim()) {
    const parsed = Date.parse(value);
    return Number.isFinite(parsed) ? parsed : null;
  }
  return null;
}

/** A status value's name: a known status id gives its name, other texts stay, objects give their name. */
export type StatusNamer = (value: string) => string;

export function reservationStatusText(record: Bag, statusName: StatusNamer): string {
  return nameOf(record['reservationStatus'], statusName, 'Pending');
}

export interface UpcomingResult<T> {
  reservations: T[];
  total: number;
}

/** What is still ahead and not cancelled, soonest first, at most 12; the count is the larger of that and the total. */
export function filterUpcoming<T extends Bag>(results: readonly T[], totalResults: unknown, now: number, statusName: StatusNamer): UpcomingResult<T> {
  const kept = results
    .map((record) => ({ record, day: dayMillis(record['day']) }))
    .filter((entry): entry is { record: T; day: number } => entry.day !== null && entry.day >= now)
    .filter((entry) => !reservationStatusText(entry.record, statusName).toLowerCase().includes('cancel'))
    .sort((a, b) => a.day - b.day)
    .slice(0, UPCOMING_LIMIT)
    .map((entry) => entry.record);
  const total = typeof totalResults === 'number' && Number.isFinite(totalResults) ? totalResults : 0;
  return { reservations: kept, total: Math.max(kept.length, total) };
}

/** A name on a card: a status id gives the status's name; a person or record gives its name. */
export function nameOf(value: unknown, statusName: StatusNamer, fallback = 'Not specified'): string {
  if (value === null || value === undefined || value === '') return fallback;
  if (typeof value === 'string') return statusName(value.trim()) || value.trim() || fallback;
  const record = bag(value);
  if (!record) return text(value) || fallback;
  const full = [text(record['firstName']), text(record['lastName']) || text(record['lastname'])].filter(Boolean).join(' ');
  for (const candidate of [record['displayName'], record['companyName'], record['name'], full, record['email'], record['id']]) {
    const found = text(candidate);
    if (found) return found;
  }
  return fallback;
}

export type ChipTone = 'success' | 'danger' | 'warning' | 'neutral';

export function statusTone(status: string): ChipTone {
  const folded = status.toLowerCase();
  if (/confirm|complete|paid/.test(folded)) return 'success';
  if (/cancel|fail|late/.test(folded)) return 'danger';
  if (/quote|hold|pending/.test(folded)) return 'warning';
  return 'neutral';
}

export type AssignmentKind = 'assigned' | 'offered' | 'hold' | 'unassigned';

export function assignmentStatus(record: Bag, statusName: StatusNamer): { text: string; kind: AssignmentKind; icon: string } {
  const assigned = Boolean(record['assignedDriver']);
  let label: string;
  if (record['directAssignment'] && assigned) label = 'Directly assigned';
  else if (record['driverStatus']) label = nameOf(record['driverStatus'], statusName, 'Pending');
  else label = assigned ? 'Assigned' : 'Unassigned';
  const folded = label.toLowerCase();
  if (folded.includes('assign') && !folded.includes('unassign')) return { text: label, kind: 'assigned', icon: 'verified' };
  if (/accept|pre-assign|offer/.test(folded)) return { text: label, kind: 'offered', icon: 'local_offer' };
  if (folded.includes('hold')) return { text: label, kind: 'hold', icon: 'pause' };
  return { text: label, kind: 'unassigned', icon: 'person_off' };
}

export function placeText(place: unknown): string {
  const record = bag(place);
  if (!record) return text(place) || 'Location not specified';
  for (const member of ['formatted_address', 'formattedAddress', 'description', 'address']) {
    const found = text(record[member]);
    if (found) return found;
  }
  return 'Location not specified';
}

export function passengerText(record: Bag, statusName: StatusNamer): string {
  const passengers = record['passengers'];
  const first = Array.isArray(passengers) && passengers.length ? passengers[0] : undefined;
  return nameOf(first ?? record['passenger'] ?? record['client'], statusName);
}

export function vehicleText(record: Bag, vehicleTypes: readonly Bag[]): string {
  const vehicle = record['vehicleType'] ?? record['vehicleTypeId'];
  const named = bag(vehicle);
  if (named) {
    const found = text(named['type']) || text(named['name']) || text(named['displayName']);
    if (found) return found;
  }
  const reference = text(named ? named['id'] : vehicle);
  const id = reference.split('/').filter(Boolean).pop() ?? '';
  const type = vehicleTypes.find((candidate) => candidate['id'] === id);
  const found = type ? text(type['type']) || text(type['name']) || text(type['displayName']) : '';
  return found || 'Unavailable vehicle type';
}

export function driverText(record: Bag, statusName: StatusNamer): string {
  const driver = record['assignedDriver'] ?? record['driver'] ?? record['offerAssigned'];
  return driver ? nameOf(driver, statusName, 'Unassigned') : 'Unassigned';
}

export function driverInitials(name: string): string {
  if (!name || name === 'Unassigned') return '?';
  return (
    name
      .split(/\s+/)
      .filter(Boolean)
      .slice(0, 2)
      .map((word) => word[0]!.toUpperCase())
      .join('') || '?'
  );
}

const DAY_MS = 86_400_000;

/** "Today", "Tomorrow", the weekday within six days, else "Tue, Jun 4". */
export function relativeDay(day: number, now: Date): string {
  const start = (date: Date) => new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
  const days = Math.round((start(new Date(day)) - start(now)) / DAY_MS);
  if (days === 0) return 'Today';
  if (days === 1) return 'Tomorrow';
  if (days > 1 && days <= 6) return new Date(day).toLocaleDateString('en-US', { weekday: 'long' });
  return new Date(day).toLocaleDateString('en-US', { weekday: 'short', month: 'short', day: 'numeric' });
}

export interface CarouselProgress {
  position: number;
  widthPercent: number;
}

/** Where the strip stands: the card under the scroll offset (1-based) and the bar's width. */
export function carouselProgress(scrollLeft: number, cardWidth: number, count: number): CarouselProgress {
  if (count <= 0) return { position: 0, widthPercent: 0 };
  const step = (cardWidth > 0 ? cardWidth : DEFAULT_CARD_WIDTH_PX) + CARD_GAP_PX;
  const position = Math.min(count, Math.max(1, Math.round(Math.max(0, scrollLeft) / step) + 1));
  return { position, widthPercent: Math.max(8, (position / count) * 100) };
}

export function scrollStep(cardWidth: number): number {
  return (cardWidth > 0 ? cardWidth : DEFAULT_CARD_WIDTH_PX) + CARD_GAP_PX;
}
