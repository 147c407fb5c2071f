import { describe, expect, it } from 'vitest';
import { dayGroupHeadings, pickupCell, pickupInstant, relativeLabel } from './pickupTime';

const now = Date.UTC(2025, 2, 5, 12, 0, 0);

describe('relative label', () => {
  it.each<[string, number | null, string, string]>([
    ['exactly now', 0, 'NOW', 'future'],
    ['44 s ahead', 44, 'NOW', 'imminent'],
    ['44 s ago', -44, 'NOW', 'past'],
    ['89 s ahead', 89, 'IN A MINUTE', 'imminent'],
    ['90 s ago', -90, '2 MINUTES AGO', 'past'],
    ['50 minutes ahead', 50 * 60, 'IN 50 MINUTES', 'imminent'],
    ['59.4 minutes ahead', 59.4 * 60, 'IN 59 MINUTES', 'imminent'],
    ['59.6 minutes ahead', 59.6 * 60, 'IN AN HOUR', 'imminent'],
    ['61 minutes ahead', 61 * 60, 'IN AN HOUR', 'future'],
    ['90 minutes ago', -90 * 60, '2 HOURS AGO', 'past'],
    ['23.4 hours ahead', 23.4 * 3600, 'IN 23 HOURS', 'future'],
    ['23.6 hours ahead', 23.6 * 3600, 'IN A DAY', 'future'],
    ['36 hours ahead', 36 * 3600, 'IN 2 DAYS', 'future'],
    ['10 days ago', -10 * 86400, '10 DAYS AGO', 'past'],
    ['no pickup', null, 'DATE UNAVAILABLE', 'unavailable'],
  ])('%s', (_name, offsetSeconds, text, bucket) => {
    expect(relativeLabel(offsetSeconds === null ? null : now + offsetSeconds * 1000, now)).toEqual({ text, bucket });
  });
});

describe('pickup instant', () => {
  it.each<[string, Record<string, unknown>, number | null]>([
    ['seconds', { day: 1741176000 }, 1741176000000],
    ['milliseconds', { day: 1741176000000 }, 1741176000000],
    ['numeric text', { day: '1741176000' }, 1741176000000],
    ['date text from the second member', { day: 'x', pickupDate: '2025-03-05T12:00:00Z' }, 1741176000000],
    ['a timestamp object', { date: { _seconds: 1741176000 } }, 1741176000000],
    ['nothing', { day: null }, null],
  ])('%s', (_name, record, expected) => {
    expect(pickupInstant(record)).toBe(expected);
  });

  it('formats the cell in the reservation zone, and without a zone when the zone is not valid', () => {
    const record = { day: 1741176000, companyProfile: { timeZone: 'America/New_York' } };
    expect(pickupCell(record)).toEqual({ available: true, date: 'March 5, 2025', time: '07:00 AM', zone: 'America/New_York', offset: 'UTC-05:00' });
    expect(pickupCell({ day: 1741176000, timeZone: 'Mars/Olympus' }).available).toBe(true);
    expect(pickupCell({}).date).toBe('Date unavailable');
  });
});

describe('day groups', () => {
  it('groups by the date in each reservation zone, across the spring clock change', () => {
    const zone = { companyProfile: { timeZone: 'America/New_York' } };
    // 9 March 2025 is the change to daylight time in New York: 00:30 EST and 23:30 EDT are the same date.
    const rows = [
      { day: Date.UTC(2025, 2, 9, 5, 30) / 1000, ...zone },
      { day: Date.UTC(2025, 2, 10, 3, 30) / 1000, ...zone },
      { day: Date.UTC(2025, 2, 10, 4, 30) / 1000, ...zone },
      // The same instant read in Tokyo is already the 11th.
      { day: Date.UTC(2025, 2, 10, 16, 0) / 1000, companyProfile: { timeZone: 'Asia/Tokyo' } },
      {},
    ];
    expect(dayGroupHeadings(rows)).toEqual([
      { label: 'Sunday, March 9, 2025', count: 2 },
      null,
      { label: 'Monday, March 10, 2025', count: 1 },
      { label: 'Tuesday, March 11, 2025', count: 1 },
      { label: 'Date unavailable', count: 1 },
    ]);
  });
});
