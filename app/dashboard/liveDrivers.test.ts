import { describe, expect, it } from 'vitest';
import { driverTimeText, isTransientAuthFailure, lastUpdateText, normalizeDriver, normalizeDrivers, type LiveDriver } from './liveDrivers';

describe('normalizeDriver', () => {
  it.each([
    ['no identity is dropped', { displayName: 'Nobody', lat: 40, lng: -73 }, null],
    ['uid, then id, then email', { id: 'd-2', email: 'a@b.c' }, { uid: 'd-2', name: 'a@b.c' }],
    ['first and last name', { email: 'a@b.c', firstName: 'Ana', lastName: 'Lima' }, { uid: 'a@b.c', name: 'Ana Lima', initials: 'AL' }],
    ['nothing to call it', { uid: 'u1' }, { name: 'Driver', initials: 'D' }],
    // 0,0 is no position; the e-mail then describes the driver.
    ['0,0 is no position', { uid: 'u1', email: 'z@x.y', lat: 0, lng: 0 }, { position: null, detail: 'z@x.y' }],
    ['0,0 without more', { uid: 'u1', position: { lat: 0, lng: 0.0000001 } }, { position: null, detail: 'Location sharing off' }],
    ['nested geo point', { uid: 'u1', geoPoint: { _lat: 40.75, _long: -73.99 } }, { position: { lat: 40.75, lng: -73.99 }, detail: '40.7500, -73.9900' }],
    ['own members before nested ones', { uid: 'u1', latitude: 41, lon: -72, position: { lat: 1, lng: 1 } }, { position: { lat: 41, lng: -72 } }],
    ['stale wins over a green marker', { uid: 'u1', liveLocationStatus: 'Stale', markerColor: 'green' }, { status: 'stale', statusColor: '#e05259' }],
    ['missing is grey', { uid: 'u1', liveLocationStatus: 'missing', markerColor: 'orange' }, { statusColor: '#9aa3aa', isSharing: false }],
    ['shared flag means sharing', { uid: 'u1', shared: true, markerColor: 'Yellow' }, { status: 'sharing', statusColor: '#d8aa1d', isSharing: true }],
    ['unknown colour is green', { uid: 'u1', liveLocationStatus: 'sharing', markerColor: 'purple' }, { statusColor: '#20b66a' }],
    ['seconds and milliseconds alike', { uid: 'u1', updatedAt: 1_700_000_000 }, { updatedAt: 1_700_000_000_000 }],
    ['a stored timestamp', { uid: 'u1', lastSeenAt: { seconds: 1_700_000_000 } }, { updatedAt: 1_700_000_000_000 }],
    [
      'active job labels',
      { uid: 'u1', activeJob: { id: 'r1', readableId: 1042, tripStatus: { name: 'Picked up' }, companyProfileName: 'Hudson' }, address: '5th Ave' },
      { activeJobLabel: 'Reservation #1042 · Picked up', activeJobProfileLabel: 'Profile: Hudson', detail: 'Reservation #1042 · Picked up', placeLabel: '5th Ave' },
    ],
    ['a job without id is none', { uid: 'u1', activeJob: { readableId: 5 } }, { activeJob: null, activeJobLabel: '' }],
  ])('%s', (_name, raw, expected) => {
    const driver = normalizeDriver(raw);
    if (expected === null) expect(driver).toBeNull();
    else expect(driver).toMatchObject(expected);
  });
});

describe('driver order', () => {
  it('puts drivers on a job first, then sharing ones, then the most recent, then by name', () => {
    const ordered = normalizeDrivers([
      { uid: 'old', name: 'Old', liveLocationStatus: 'stale', updatedAtMillis: 5_000_000_000_000 },
      { uid: 'b', name: 'Bea', liveLocationStatus: 'sharing', updatedAtMillis: 1_100_000_000_000 },
      { uid: 'a', name: 'Abe', liveLocationStatus: 'sharing', updatedAtMillis: 1_100_000_000_000 },
      { uid: 'new', name: 'New', liveLocationStatus: 'sharing', updatedAtMillis: 2_000_000_000_000 },
      { uid: 'job', name: 'Job', liveLocationStatus: 'missing', activeJob: { id: 'r1' } },
      { name: 'dropped' },
    ]);
    expect(ordered.map((driver) => driver.uid)).toEqual(['job', 'new', 'a', 'b', 'old']);
  });
});

describe('transient authentication failures', () => {
  it.each([
    ['16 UNAUTHENTICATED: Request had invalid credentials', true],
    ['Error 16: token unauthenticated', true],
    ['Mint used too late', true],
    ['failed RpcSecurityPolicy check', true],
    ['security-context-from-creds missing', true],
    ['UNAUTHENTICATED', false],
    ['16 drivers found', false],
    ['Request failed with status 500', false],
  ])('%s → %s', (message, transient) => {
    expect(isTransientAuthFailure(message)).toBe(transient);
  });
});

describe('time texts', () => {
  const now = 10_000_000_000_000;
  const at = (minutes: number) => now - minutes * 60_000;
  const driver = (updatedAt: number, isSharing: boolean, status = 'sharing') => ({ updatedAt, isSharing, status }) as Pick<LiveDriver, 'updatedAt' | 'isSharing' | 'status'>;
  it.each([
    [driver(0, false, 'missing'), 'No shared location received yet'],
    [driver(0, true), 'Location time unavailable'],
    [driver(at(0.5), true), 'Updated just now'],
    [driver(at(12), true), 'Updated 12m ago'],
    [driver(at(12), false, 'stale'), 'Last shared 12m ago'],
    [driver(at(61), true), 'Last shared 1h ago'],
    [driver(at(60 * 49), false, 'stale'), 'Last shared 2d ago'],
  ])('row %#', (entry, expected) => {
    expect(driverTimeText(entry, now)).toBe(expected);
  });
  it.each([
    [0, 'Waiting for first update'],
    [now - 9_000, 'Updated just now'],
    [now - 42_000, 'Updated 42s ago'],
    [now - 185_000, 'Updated 3m ago'],
  ])('footer %#', (last, expected) => {
    expect(lastUpdateText(last, now)).toBe(expected);
  });
});
