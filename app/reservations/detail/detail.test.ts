import { afterEach, describe, expect, it, vi } from 'vitest';
import type { StatusRecord } from '../reservationRecord';
import {
  detailTab,
  displayName,
  distanceText,
  duplicateDefault,
  flightCode,
  formatDetailDate,
  initials,
  liveFlightStatus,
  parseLocalDateTime,
  statusName,
  statusTone,
} from './detailDerived';
import { emailsToSend, isValidAdditionalEmail, keptRecipients, readPreviews, recipientLabel } from './emailNotification';
import { eventLabel, eventLocation, eventSeconds, eventTimestamp, sortedEvents } from './jobLogs';

const statuses = [
  { id: 'st-picked', name: 'Picked up' },
  { id: 'st-conf', name: 'Confirmed' },
] as StatusRecord[];

describe('detail values', () => {
  it.each([
    ['payments', 'payments'],
    ['logs', 'logs'],
    ['invoices', 'overview'],
    [undefined, 'overview'],
  ])('tab %s → %s', (given, tab) => expect(detailTab(given)).toBe(tab));

  it.each([
    [{ name: 'Cancelled by client' }, 'Cancelled by client', 'danger'],
    ['st-conf', 'Confirmed', 'success'],
    ['pending-id', 'pending-id', 'warning'],
    [null, 'Unknown', 'warning'],
  ])('status %j is %s (%s)', (value, name, tone) => {
    expect(statusName(value, statuses)).toBe(name);
    expect(statusTone(statusName(value, statuses))).toBe(tone);
  });

  it.each([
    [{ firstName: 'Ada', lastName: 'Lovelace' }, 'Ada Lovelace', 'AL'],
    [{ email: 'x@y.z' }, 'x@y.z', 'X'],
    [null, '—', '?'],
  ])('display name of %j', (value, name, letters) => {
    expect(displayName(value)).toBe(name);
    expect(initials(displayName(value))).toBe(letters);
  });

  it.each([
    [{ distanceMeters: 16093.44 }, '10.00 mi'],
    [{ distanceMeters: 12345, commerce: { distanceUnit: 'km' } }, '12.35 km'],
    [{ miles: 3 }, '3.00 mi'],
    [{}, '—'],
  ])('distance of %j', (record, text) => expect(distanceText(record as never)).toBe(text));

  it('builds the flight code from the carrier and number without white space', () => {
    expect(flightCode({ flightIata: 'AA ', flightNumber: ' 100' } as never)).toBe('AA100');
    expect(flightCode({ flightAirline: 'Delta', flightPack: { number: '4 2' } } as never)).toBe('Delta42');
    expect(flightCode({} as never)).toBe('');
  });

  it.each([
    [{ body: '{"FlightInfoExResult":{"flights":[{"status":"Landed"}]}}' }, { status: 'Landed' }],
    [{ data: { body: { flight: { status: 'Scheduled' } } } }, { status: 'Scheduled' }],
    [{ body: 'not json' }, 'not json'],
    [{ flight: { status: 'Departed' } }, { status: 'Departed' }],
  ])('live flight status of %j', (answer, live) => expect(liveFlightStatus(answer)).toEqual(live));

  it('writes dates in the reservation zone and says "—" for no date', () => {
    expect(formatDetailDate({ seconds: 1741185000 }, 'America/New_York')).toBe('Mar 5, 2025, 9:30 AM');
    expect(formatDetailDate(1741185000000, 'Nowhere/Invalid')).toMatch(/2025/);
    expect(formatDetailDate('soon', 'UTC')).toBe('—');
  });
});

describe('duplicate question', () => {
  afterEach(() => {
    vi.unstubAllEnvs();
  });

  it('offers the pickup one day later at the same local time, across a clock change', () => {
    vi.stubEnv('TZ', 'America/New_York');
    // Saturday 2025-03-08 09:15 local; the clocks go forward that night.
    const pickup = new Date(2025, 2, 8, 9, 15).getTime() / 1000;
    const answer = duplicateDefault(pickup, 24);
    expect(answer).toBe('2025-03-09 09:15');
    expect(parseLocalDateTime(answer)! - pickup).toBe(23 * 3600);
    expect(duplicateDefault(pickup, 1)).toBe('2025-03-08 10:15');
  });

  it.each(['2025-02-30 10:00', '2025-03-09', 'tomorrow', '2025-03-09 24:00', ''])('%s is not a date and time', (answer) =>
    expect(parseLocalDateTime(answer)).toBeNull(),
  );
});

describe('job log', () => {
  it('reads milliseconds, seconds and timestamp objects as the same moment', () => {
    const seconds = 1741185000;
    expect([
      eventSeconds({ createdAt: seconds * 1000 + 999 }),
      eventSeconds({ unixTimestamp: seconds }),
      eventSeconds({ createdAt: { _seconds: seconds } }),
      eventSeconds({ createdAt: new Date(seconds * 1000).toISOString() }),
    ]).toEqual([seconds, seconds, seconds, seconds]);
    expect(eventTimestamp(seconds, 'America/New_York')).toBe('Wednesday, March 5, 2025 at 9:30 AM (09:30 HS)');
    expect(eventTimestamp(null, 'UTC')).toBe('Pending timestamp');
  });

  it.each([
    [{ type: 'tripArrivedAtStop', stopNumber: 2 }, 'Arrived at stop #2', 'at-stop'],
    [{ type: 'tripStatusStop' }, 'Arrived at stop', 'at-stop'],
    [{ tripStatus: 'tripDepartureAfterStop', completedWaypointCount: 1.4 }, 'Start trip after stop #1', 'on-way'],
    [{ type: 'atIamyJfP8XDbTfNuPNP' }, 'On the way', 'on-way'],
    [{ eventType: { id: 'st-picked' } }, 'Passenger on board', 'neutral'],
    [{ type: 'driverOnTheWay' }, 'Driver on the way', 'neutral'],
    [{ type: 'no_show-reported' }, 'No show reported', 'neutral'],
    [{ type: 'EjzXPazPlo7b2WO1LvdH', eventLabel: 'Done' }, 'Done', 'dropped-off'],
    [{}, 'Unknown', 'neutral'],
  ])('%j reads %s', (event, label, tone) => expect(eventLabel(event, statuses)).toEqual({ label, tone }));

  it('sorts by time with untimed events last', () => {
    const events = [{ id: 'a' }, { id: 'b', unixTimestamp: 20 }, { id: 'c', createdAt: { seconds: 10 } }, { id: 'd' }];
    expect(sortedEvents(events).map((event) => event.id)).toEqual(['c', 'b', 'a', 'd']);
  });

  it('writes the location with six decimals', () => {
    expect(eventLocation({ actualLocation: { name: 'JFK T4', lat: 40.6441, lng: -73.7822 } })).toEqual({ name: 'JFK T4', coordinates: '40.644100, -73.782200' });
    expect(eventLocation({})).toEqual({ name: '', coordinates: 'Unavailable' });
  });
});

describe('e-mail notification', () => {
  const previews = readPreviews({ data: { mails: [{ to: 'Client@Example.com', recipientType: 'client_primary' }, { to: 'ops@tovra.test', recipientKey: 'ops' }] } });

  it('keys previews and keeps only recipients that still exist', () => {
    expect(previews.map((preview) => preview.recipientKey)).toEqual(['recipient-0', 'ops']);
    expect(keptRecipients(null, previews)).toEqual(['recipient-0', 'ops']);
    expect(keptRecipients(['ops', 'gone'], previews)).toEqual(['ops']);
    expect(recipientLabel(previews[0]!)).toBe('Client Primary');
  });

  it.each([
    { chosen: ['recipient-0', 'ops'], additional: '', count: 2 },
    { chosen: ['recipient-0', 'ops'], additional: ' client@example.COM ', count: 2 },
    { chosen: ['ops'], additional: 'client@example.com', count: 2 },
    { chosen: [], additional: 'not-an-address', count: 0 },
  ])('$chosen with "$additional" sends $count', ({ chosen, additional, count }) => expect(emailsToSend(previews, chosen, additional)).toBe(count));

  it.each([
    ['', true],
    ['a@b.co', true],
    ['first.last+tag@mail.example.org', true],
    ['a@b', false],
    ['a b@c.de', false],
    ['a@b@c.de', false],
    ['a,b@c.de', false],
    ['<a@c.de>', false],
    ['a@c.de\nb@c.de', false],
    [`${'a'.repeat(250)}@c.de`, false],
  ])('additional e-mail %j valid=%s', (value, valid) => expect(isValidAdditionalEmail(value)).toBe(valid));
});
