import { describe, expect, it } from 'vitest';
import { parseLocalDate, parseLocalTime, pickupInstant, pickupWallClock } from './localTime';

const NEW_YORK = 'America/New_York';
const seconds = (iso: string) => Date.parse(iso) / 1000;

describe('local date and time texts', () => {
  it.each([
    ['2025-03-09', { year: 2025, month: 3, day: 9 }],
    ['2025/3/9', { year: 2025, month: 3, day: 9 }],
    ['9/3/2025', { year: 2025, month: 3, day: 9 }],
    ['09-03-2025', { year: 2025, month: 3, day: 9 }],
    [' 29/2/2024 ', { year: 2024, month: 2, day: 29 }],
    ['29/2/2025', null],
    ['2025-13-01', null],
    ['2025-04-31', null],
    ['03/09/25', null],
    ['2025-03-09T10:00', null],
    ['', null],
  ])('date %j', (text, expected) => {
    expect(parseLocalDate(text)).toEqual(expected);
  });

  it.each([
    ['14:30', { hour: 14, minute: 30, second: 0 }],
    ['2:05', { hour: 2, minute: 5, second: 0 }],
    ['14:30:20', { hour: 14, minute: 30, second: 20 }],
    ['12:15am', { hour: 0, minute: 15, second: 0 }],
    ['12:15 PM', { hour: 12, minute: 15, second: 0 }],
    ['7:30 p.m.', { hour: 19, minute: 30, second: 0 }],
    ['7:30\u202fpm', { hour: 19, minute: 30, second: 0 }],
    ['7.30 pm', null],
    ['13:00pm', null],
    ['0:30am', null],
    ['24:00', null],
    ['10:60', null],
    ['10:5', null],
    ['10:30:60', null],
    ['', null],
  ])('time %j', (text, expected) => {
    expect(parseLocalTime(text)).toEqual(expected);
  });
});

describe('pickup instant in the company zone', () => {
  it.each([
    ['an ordinary evening', '2025-07-04', '19:05', NEW_YORK, '2025-07-04T23:05:00Z'],
    ['the first 01:30 of the repeated hour (EDT)', '2025-11-02', '01:30', NEW_YORK, '2025-11-02T05:30:00Z'],
    ['the hour after the repeat', '2025-11-02', '02:30', NEW_YORK, '2025-11-02T07:30:00Z'],
    ['the hour after the skip', '2025-03-09', '03:30', NEW_YORK, '2025-03-09T07:30:00Z'],
    ['a zone without clock changes', '2025-03-09', '02:30', 'Asia/Kolkata', '2025-03-08T21:00:00Z'],
    ['UTC with seconds, day first', '9/3/2025', '2:30:15 am', 'UTC', '2025-03-09T02:30:15Z'],
    ['a zone east of UTC across midnight', '2025-01-01', '00:30', 'Pacific/Auckland', '2024-12-31T11:30:00Z'],
  ])('%s', (_, date, time, zone, iso) => {
    expect(pickupInstant(date, time, zone)).toEqual({ ok: true, value: seconds(iso) });
  });

  it.each([
    ['a skipped wall clock', '2025-03-09', '02:30', NEW_YORK, 'The selected pickup time does not exist in America/New_York because of a clock change.'],
    ['an unreadable time', '2025-03-09', '7.30 pm', NEW_YORK, 'Choose a valid pickup date and time.'],
    ['an unreadable date', '2025-02-30', '10:00', NEW_YORK, 'Choose a valid pickup date and time.'],
    ['an unknown zone', '2025-03-09', '10:00', 'Mars/Olympus', 'The company profile needs a valid timezone.'],
    ['an empty zone', '2025-03-09', '10:00', '  ', 'The company profile needs a valid timezone.'],
  ])('refuses %s', (_, date, time, zone, message) => {
    expect(pickupInstant(date, time, zone)).toEqual({ ok: false, message });
  });

  it('keeps a stored instant while it shows the same date, hour and minute', () => {
    const stored = seconds('2025-07-04T18:30:20Z'); // 14:30:20 in New York
    expect(pickupInstant('2025-07-04', '14:30', NEW_YORK, stored)).toEqual({ ok: true, value: stored });
    expect(pickupInstant('2025-07-04', '14:31', NEW_YORK, stored)).toEqual({ ok: true, value: seconds('2025-07-04T18:31:00Z') });
    expect(pickupInstant('2025-07-05', '14:30', NEW_YORK, stored)).toEqual({ ok: true, value: seconds('2025-07-05T18:30:00Z') });
    // The second 01:30 of the repeated hour is stored; reopening it must not move it to the first.
    const secondOccurrence = seconds('2025-11-02T06:30:00Z');
    expect(pickupInstant('2025-11-02', '01:30', NEW_YORK, secondOccurrence)).toEqual({ ok: true, value: secondOccurrence });
  });
});

describe('wall clock of a stored instant', () => {
  it.each([
    [seconds('2025-11-02T05:30:00Z'), NEW_YORK, { ok: true, value: { date: '2025-11-02', time: '01:30' } }],
    [seconds('2025-11-02T06:30:00Z'), NEW_YORK, { ok: true, value: { date: '2025-11-02', time: '01:30' } }],
    [seconds('2025-03-08T21:00:59Z'), 'Asia/Kolkata', { ok: true, value: { date: '2025-03-09', time: '02:30' } }],
    [Number.NaN, NEW_YORK, { ok: false, message: 'The reservation pickup time is invalid.' }],
    ['1741500000', NEW_YORK, { ok: false, message: 'The reservation pickup time is invalid.' }],
    [1741500000, 'Nowhere/Else', { ok: false, message: 'The company profile needs a valid timezone.' }],
  ])('%s in %s', (instant, zone, expected) => {
    expect(pickupWallClock(instant, zone)).toEqual(expected);
  });

  it('round-trips through the pickup instant', () => {
    const instant = seconds('2025-03-09T07:30:00Z');
    const wall = pickupWallClock(instant, NEW_YORK);
    if (!wall.ok) throw new Error(wall.message);
    expect(pickupInstant(wall.value.date, wall.value.time, NEW_YORK)).toEqual({ ok: true, value: instant });
  });
});
