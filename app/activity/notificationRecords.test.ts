import { Timestamp } from 'firebase/firestore';
import { describe, expect, it } from 'vitest';
import {
  createdAtMillis,
  filterNotifications,
  isDismissed,
  isUnread,
  noticeIcon,
  noticeTimeText,
  noticeTypeLabel,
  notificationCounts,
  notificationRoute,
  notificationTypeChoices,
  prepareNotificationPatch,
  splitIntoBatches,
  unreadBadgeText,
  unreadVisibleNotices,
} from './notificationRecords';

describe('notificationRoute', () => {
  it.each([
    [{ type: 'reservation', target: 'R 1/2' }, '/reservations/R%201%2F2'],
    [{ type: 'client-updated', target: 'R1' }, ''],
    [{ type: 'offer', reservation: { id: 'R9' } }, '/reservations/R9'],
    [{ resId: ' ', reservationId: 'R3' }, '/reservations/R3'],
    [{ type: 'user-linking' }, '/partners'],
    [{ type: 'client-updated', clientId: 'c1' }, ''],
    [{ type: 'client-updated', entityType: 'client', clientId: 'c1' }, '/resources/clients/c1'],
    [{ type: 'x', section: 'Community', id: 'g1' }, '/resources/communities/g1'],
    [{ type: 'vehicle' }, '/resources/fleet'],
    [{ resource: 'merchant-account', accountId: 'a/1' }, '/resources/merchantAccounts/a%2F1'],
    [{ type: 'company-profile', companyProfileId: 'p1', id: 'n1' }, '/resources/companyProfiles/p1'],
    [{ type: 'offer', offerId: 'o1' }, '/trips'],
    [{ type: 'tax', id: 'n1' }, '/resources/taxes/n1'],
    [{ type: 'toString' }, ''],
    [{}, ''],
  ])('%j leads to %s', (notice, route) => {
    expect(notificationRoute(notice)).toBe(route);
  });
});

describe('notice predicates and labels', () => {
  it('counts a dismissal time as dismissed even with the flag false', () => {
    expect(isDismissed({ dismissed: false, dismissed_at: '1700000000000' })).toBe(true);
    expect(isDismissed({ dismissed: false, dismissed_at: null })).toBe(false);
    expect(isDismissed({ dismissed: true })).toBe(true);
  });

  it('treats anything but readed true as unread', () => {
    expect([{ readed: true }, { readed: 'true' }, {}].map(isUnread)).toEqual([false, true, true]);
  });

  it.each([
    [{ typeLabel: 'Reservation update', type: 'reservation' }, 'Reservation update'],
    [{ typeLabel: ' ', type: 'tax' }, 'tax'],
    [{}, 'Notification'],
  ])('type label of %j is %s', (notice, label) => expect(noticeTypeLabel(notice)).toBe(label));

  it.each([
    [{ type: 'Reservation' }, 'confirmation_number'],
    [{ type: 'user-linking' }, 'people_alt'],
    [{ type: 'community-joined' }, 'groups'],
    [{ type: 'client-updated' }, 'person'],
    [{ type: 'vehicle' }, 'airport_shuttle'],
    [{ type: 'tax' }, 'receipt_long'],
    [{ type: 'other', readed: true }, 'notifications_none'],
    [{ type: 'other' }, 'notifications_active'],
  ])('icon of %j is %s', (notice, icon) => expect(noticeIcon(notice)).toBe(icon));

  it('reads created_at in every stored shape', () => {
    const millis = 1715699100000;
    expect(createdAtMillis(millis / 1000)).toBe(millis);
    expect(createdAtMillis(millis)).toBe(millis);
    expect(createdAtMillis(Timestamp.fromMillis(millis))).toBe(millis);
    expect(createdAtMillis({ seconds: millis / 1000 })).toBe(millis);
    expect(createdAtMillis({ _seconds: millis / 1000 })).toBe(millis);
    expect(createdAtMillis('2024-05-14T15:05:00Z')).toBe(millis);
    expect([createdAtMillis('soon'), createdAtMillis(null), createdAtMillis(Number.NaN)]).toEqual([0, 0, 0]);
    expect(noticeTimeText({ created_at: millis / 1000 })).toBe(noticeTimeText({ created_at: millis }));
    expect(noticeTimeText({})).toBe('Date unavailable');
  });

  it('shows 99+ above 99 unread notices', () => {
    expect([0, 99, 100, 150].map(unreadBadgeText)).toEqual(['0', '99', '99+', '99+']);
  });
});

describe('prepareNotificationPatch', () => {
  it.each([
    [{ readed: true }, { readed: true, readed_at: '42' }],
    [{ readed: false }, { readed: false, readed_at: null }],
    [{ dismissed: true }, { dismissed: true, dismissed_at: '42' }],
    [{ dismissed: false }, { dismissed: false, dismissed_at: null }],
  ])('%j becomes %j', (patch, prepared) => expect(prepareNotificationPatch(patch, 42)).toEqual(prepared));
});

describe('splitIntoBatches', () => {
  it.each([
    [0, []],
    [150, [150]],
    [450, [450]],
    [1000, [450, 450, 100]],
  ])('%i notices are written in batches of %j', (count, sizes) => {
    const batches = splitIntoBatches(Array.from({ length: count }, (_, index) => index));
    expect(batches.map((batch) => batch.length)).toEqual(sizes);
    expect(batches.flat()).toEqual(Array.from({ length: count }, (_, index) => index));
  });
});

describe('filterNotifications', () => {
  const notices = [
    { id: 'a', message: 'Reservation R1 created', type: 'reservation', typeLabel: 'Reservation', user: { email: 'Ann@x.io' } },
    { id: 'b', message: 'Client changed', type: 'client', readed: true },
    { id: 'c', message: 'Tax removed', type: 'tax', dismissed_at: '5' },
    { id: 'd', message: 'Old reservation', typeLabel: 'Reservation', readed: true, dismissed: true },
  ];
  const ids = (status: Parameters<typeof filterNotifications>[1]['status'], type = '', search = '') =>
    filterNotifications(notices, { status, type, search }).map((notice) => notice.id);

  it('keeps the store order and filters by status, type and phrase', () => {
    expect(ids('active')).toEqual(['a', 'b']);
    expect(ids('unread')).toEqual(['a']);
    expect(ids('read')).toEqual(['b']);
    expect(ids('dismissed')).toEqual(['c', 'd']);
    expect(ids('all')).toEqual(['a', 'b', 'c', 'd']);
    expect(ids('all', 'Reservation')).toEqual(['a', 'd']);
    expect(ids('all', '', '  ann@X ')).toEqual(['a']);
    expect(ids('all', '', 'client')).toEqual(['b']);
  });

  it('counts, unread visible notices and type choices', () => {
    expect(notificationCounts(notices)).toEqual({ active: 2, unread: 1, dismissed: 2 });
    expect(unreadVisibleNotices(notices).map((notice) => notice.id)).toEqual(['a']);
    expect(notificationTypeChoices(notices)).toEqual(['client', 'Reservation', 'tax']);
  });
});
