// How one company notice reads, where it leads and how the workspace changes its flags. The
// platform writes the notices; the workspace only ever writes the read and dismissed flags.
import { Timestamp } from 'firebase/firestore';

export type NotificationRecord = Record<string, unknown> & { id: string };

export interface NotificationPatch {
  readed?: boolean;
  dismissed?: boolean;
}

export type PreparedNotificationPatch = NotificationPatch & {
  readed_at?: string | null;
  dismissed_at?: string | null;
};

export type NotificationStatusFilter = 'active' | 'unread' | 'read' | 'dismissed' | 'all';

export const notificationStatusChoices: ReadonlyArray<{ value: NotificationStatusFilter; label: string }> = [
  { value: 'active', label: 'Active' },
  { value: 'unread', label: 'Unread' },
  { value: 'read', label: 'Read' },
  { value: 'dismissed', label: 'Dismissed' },
  { value: 'all', label: 'All' },
];

/** Writes per batch: below the database's limit of 500 with room to spare. */
export const notificationBatchSize = 450;

function text(value: unknown): string {
  return typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';
}

function member(record: Record<string, unknown>, path: string): unknown {
  let current: unknown = record;
  for (const part of path.split('.')) {
    if (current === null || typeof current !== 'object') return undefined;
    current = (current as Record<string, unknown>)[part];
  }
  return current;
}

function firstText(record: Record<string, unknown>, paths: readonly string[]): string {
  for (const path of paths) {
    const value = text(member(record, path)).trim();
    if (value) return value;
  }
  return '';
}

export function isDismissed(notice: Record<string, unknown>): boolean {
  const dismissedAt = notice['dismissed_at'];
  return notice['dismissed'] === true || (dismissedAt !== undefined && dismissedAt !== null && dismissedAt !== '');
}

export function isUnread(notice: Record<string, unknown>): boolean {
  return notice['readed'] !== true;
}

export function noticeMessage(notice: Record<string, unknown>): string {
  return text(notice['message']).trim() || 'Company activity update';
}

export function noticeTypeLabel(notice: Record<string, unknown>): string {
  return text(notice['typeLabel']).trim() || text(notice['type']).trim() || 'Notification';
}

export function noticeUserEmail(notice: Record<string, unknown>): string {
  return text(member(notice, 'user.email')).trim();
}

export function createdAtMillis(value: unknown): number {
  if (value instanceof Timestamp) return value.toMillis();
  if (typeof value === 'number') return Number.isFinite(value) ? (value < 1e11 ? value * 1000 : value) : 0;
  if (typeof value === 'string') {
    const parsed = Date.parse(value);
    return Number.isNaN(parsed) ? 0 : parsed;
  }
  if (value && typeof value === 'object') {
    const seconds = (value as Record<string, unknown>)['seconds'] ?? (value as Record<string, unknown>)['_seconds'];
    if (typeof seconds === 'number' && Number.isFinite(seconds)) return seconds * 1000;
  }
  return 0;
}

const timeFormat = new Intl.DateTimeFormat('en-US', { dateStyle: 'medium', timeStyle: 'short' });

export function noticeTimeText(notice: Record<string, unknown>): string {
  const millis = createdAtMillis(notice['created_at']);
  return millis === 0 ? 'Date unavailable' : timeFormat.format(new Date(millis));
}

export function noticeIcon(notice: Record<string, unknown>): string {
  const type = text(notice['type']).toLowerCase();
  if (type === 'reservation') return 'confirmation_number';
  if (type === 'user-linking') return 'people_alt';
  if (type.includes('community')) return 'groups';
  if (type.includes('client')) return 'person';
  if (type.includes('vehicle')) return 'airport_shuttle';
  if (type.includes('tax')) return 'receipt_long';
  return isUnread(notice) ? 'notifications_active' : 'notifications_none';
}

interface KindTarget {
  path: string;
  idFields: readonly string[];
}

const resourceTarget = (resource: string, idField: string): KindTarget => ({
  path: `/resources/${resource}`,
  idFields: [idField, 'id'],
});

const kindTargets: Record<string, KindTarget> = {
  community: resourceTarget('communities', 'communityId'),
  client: resourceTarget('clients', 'clientId'),
  offer: { path: '/trips', idFields: [] },
  addon: resourceTarget('addons', 'addonId'),
  account: resourceTarget('merchantAccounts', 'accountId'),
  'merchant-account': resourceTarget('merchantAccounts', 'accountId'),
  vehicle: resourceTarget('fleet', 'vehicleId'),
  tax: resourceTarget('taxes', 'taxId'),
  'company-profile': resourceTarget('companyProfiles', 'companyProfileId'),
};

/** The workspace address a notice leads to, or "" when it concerns nothing the workspace shows. */
export function notificationRoute(notice: Record<string, unknown>): string {
  const type = text(notice['type']).trim();
  const reservationFields = type === 'reservation' ? ['reservationId', 'reservation.id', 'resId', 'target'] : ['reservationId', 'reservation.id', 'resId'];
  const reservationId = firstText(notice, reservationFields);
  if (reservationId) return `/reservations/${encodeURIComponent(reservationId)}`;
  if (type === 'user-linking') return '/partners';
  const kind = (firstText(notice, ['entityType', 'section', 'resource']) || type).toLowerCase();
  const target = Object.hasOwn(kindTargets, kind) ? kindTargets[kind] : undefined;
  if (!target) return '';
  if (target.idFields.length === 0) return target.path;
  const id = firstText(notice, target.idFields);
  return id ? `${target.path}/${encodeURIComponent(id)}` : target.path;
}

/** Adds the time stamps that go with each flag; times are milliseconds written as text. */
export function prepareNotificationPatch(patch: NotificationPatch, nowMillis: number): PreparedNotificationPatch {
  const now = String(nowMillis);
  const prepared: PreparedNotificationPatch = { ...patch };
  if (patch.dismissed !== undefined) prepared.dismissed_at = patch.dismissed ? now : null;
  if (patch.readed === true) prepared.readed_at = now;
  if (patch.readed === false) prepared.readed_at = null;
  return prepared;
}

export function splitIntoBatches<T>(items: readonly T[], size = notificationBatchSize): T[][] {
  const batches: T[][] = [];
  for (let start = 0; start < items.length; start += size) batches.push(items.slice(start, start + size));
  return batches;
}

export function visibleNotices<T extends Record<string, unknown>>(notices: readonly T[]): T[] {
  return notices.filter((notice) => !isDismissed(notice));
}

export function unreadVisibleNotices<T extends Record<string, unknown>>(notices: readonly T[]): T[] {
  return notices.filter((notice) => !isDismissed(notice) && isUnread(notice));
}

export function unreadBadgeText(count: number): string {
  return count > 99 ? '99+' : String(count);
}

export interface NotificationFilter {
  status: NotificationStatusFilter;
  /** A type label, or "" for every type. */
  type: string;
  search: string;
}

function matchesStatus(notice: Record<string, unknown>, status: NotificationStatusFilter): boolean {
  const dismissed = isDismissed(notice);
  switch (status) {
    case 'active':
      return !dismissed;
    case 'unread':
      return !dismissed && isUnread(notice);
    case 'read':
      return !dismissed && !isUnread(notice);
    case 'dismissed':
      return dismissed;
    case 'all':
      return true;
  }
}

export function filterNotifications<T extends Record<string, unknown>>(notices: readonly T[], filter: NotificationFilter): T[] {
  const phrase = filter.search.trim().toLowerCase();
  return notices.filter((notice) => {
    if (!matchesStatus(notice, filter.status)) return false;
    if (filter.type && noticeTypeLabel(notice) !== filter.type) return false;
    if (!phrase) return true;
    const haystack = [noticeMessage(notice), noticeTypeLabel(notice), noticeUserEmail(notice)].join(' ').toLowerCase();
    return haystack.includes(phrase);
  });
}

export function notificationTypeChoices(notices: readonly Record<string, unknown>[]): string[] {
  return [...new Set(notices.map(noticeTypeLabel))].sort((first, second) => first.localeCompare(second));
}

export function notificationCounts(notices: readonly Record<string, unknown>[]): { active: number; unread: number; dismissed: number } {
  const visible = visibleNotices(notices);
  return {
    active: visible.length,
    unread: visible.filter(isUnread).length,
    dismissed: notices.length - visible.length,
  };
}

export function noticeStatusLabel(notice: Record<string, unknown>): 'Dismissed' | 'Read' | 'Unread' {
  if (isDismissed(notice)) return 'Dismissed';
  return isUnread(notice) ? 'Unread' : 'Read';
}
