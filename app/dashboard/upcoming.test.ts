import { describe, expect, it } from 'vitest';
import { assignmentStatus, carouselProgress, dayMillis, filterUpcoming, nameOf, statusTone, upcomingQuery, vehicleText } from './upcoming';

const statuses: Record<string, string> = { 'st-conf': 'Confirmed', 'st-canc': 'Cancelled', 'st-assigned': 'Assigned', 'st-pre': 'Pre assigned', 'st-offered': 'Offered', 'st-hold': 'On hold' };
const statusName = (id: string) => statuses[id] ?? '';

describe('upcomingQuery', () => {
  it('asks for now to the end of the day 90 days ahead, soonest first, 12 at a time', () => {
    const now = new Date(2026, 4, 14, 15, 5, 0);
    const query = upcomingQuery({ uid: 'u1', email: 'a@b.c', activeRole: 'company-admin' }, now);
    expect(query).toMatchObject({ user: 'u1', resOwnerUid: 'u1', requesterRole: 'company-admin', requesterEmail: 'a@b.c', page: 1, pageSize: 12, sort: 'day', sortOrder: 'asc' });
    expect(query.fromDate).toBe(Math.floor(now.getTime() / 1000));
    expect(new Date(query.toDate * 1000)).toEqual(new Date(2026, 7, 12, 23, 59, 59));
  });
});

describe('filterUpcoming', () => {
  const now = 1_800_000_000_000;
  it('keeps what is ahead and not cancelled, soonest first; the count uses the larger total', () => {
    const results = [
      { id: 'later', day: now / 1000 + 7200, reservationStatus: 'st-conf' },
      { id: 'cancelled', day: now / 1000 + 60, reservationStatus: 'st-canc' },
      { id: 'past', day: now / 1000 - 60 },
      { id: 'soon', day: { seconds: now / 1000 + 600 } },
      { id: 'text-status', day: now + 900_000, reservationStatus: { name: 'Canceled by client' } },
      { id: 'no-day' },
    ];
    const shown = filterUpcoming(results, 40, now, statusName);
    expect(shown.reservations.map((record) => record.id)).toEqual(['soon', 'later']);
    expect(shown.total).toBe(40);
    expect(filterUpcoming(results, 'x', now, statusName).total).toBe(2);
  });
  it('holds at most twelve cards', () => {
    const many = Array.from({ length: 20 }, (_, index) => ({ id: `r${index}`, day: now / 1000 + 1000 - index }));
    const shown = filterUpcoming(many, 0, now, statusName);
    expect(shown.reservations).toHaveLength(12);
    expect(shown.reservations[0]!.id).toBe('r19');
    expect(shown.total).toBe(12);
  });
  it.each([
    [{ seconds: 1_700_000_000 }, 1_700_000_000_000],
    [{ _seconds: 1_700_000_000 }, 1_700_000_000_000],
    [9_999_999_999, 9_999_999_999_000],
    [10_000_000_000, 10_000_000_000],
    ['2026-05-14T10:00:00Z', Date.parse('2026-05-14T10:00:00Z')],
    ['soon', null],
  ])('day %#', (value, expected) => {
    expect(dayMillis(value)).toBe(expected);
  });
});

describe('carouselProgress', () => {
  it.each([
    // scrollLeft, cardWidth, count → position, width %
    [0, 300, 12, 1, 8.333333333333332],
    [314, 300, 12, 2, 16.666666666666664],
    [5000, 300, 12, 12, 100],
    [-40, 300, 4, 1, 25],
    [364, 0, 3, 2, 66.66666666666666], // unknown width counts as 350
    [0, 300, 20, 1, 8], // never thinner than 8 %
  ])('%d px of %d px cards among %d', (scrollLeft, cardWidth, count, position, width) => {
    expect(carouselProgress(scrollLeft, cardWidth, count)).toEqual({ position, widthPercent: width });
  });
});

describe('card texts', () => {
  it.each([
    [{ directAssignment: true, assignedDriver: { name: 'Ana' }, driverStatus: 'st-offered' }, 'Directly assigned', 'assigned'],
    [{ driverStatus: 'st-assigned' }, 'Assigned', 'assigned'],
    [{ driverStatus: 'st-offered' }, 'Offered', 'offered'],
    [{ driverStatus: 'st-hold' }, 'On hold', 'hold'],
    [{ assignedDriver: { name: 'Ana' } }, 'Assigned', 'assigned'],
    [{}, 'Unassigned', 'unassigned'],
  ])('assignment %#', (record, text, kind) => {
    expect(assignmentStatus(record, statusName)).toMatchObject({ text, kind });
  });
  it.each([
    ['Confirmed', 'success'],
    ['Completed', 'success'],
    ['Cancelled', 'danger'],
    ['Quote Requested', 'warning'],
    ['Pending', 'warning'],
    ['No show', 'neutral'],
  ])('tone of %s', (status, tone) => {
    expect(statusTone(status)).toBe(tone);
  });
  it('names people and records, and looks vehicle references up', () => {
    expect(nameOf(null, statusName)).toBe('Not specified');
    expect(nameOf('st-conf', statusName)).toBe('Confirmed');
    expect(nameOf('Walk-in', statusName)).toBe('Walk-in');
    expect(nameOf({ firstName: 'Ana', lastname: 'Lima' }, statusName)).toBe('Ana Lima');
    expect(nameOf({}, statusName)).toBe('Not specified');
    const types = [{ id: 'vt1', type: 'Executive SUV' }];
    expect(vehicleText({ vehicleType: 'vehicle-types/vt1' }, types)).toBe('Executive SUV');
    expect(vehicleText({ vehicleType: { name: 'Sedan' } }, types)).toBe('Sedan');
    expect(vehicleText({ vehicleType: 'vehicle-types/gone' }, types)).toBe('Unavailable vehicle type');
  });
});
