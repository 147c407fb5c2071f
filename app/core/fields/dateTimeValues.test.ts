import { describe, expect, it } from 'vitest';
import {
  addMonths,
  calendarCells,
  formatDateHeading,
  formatDateShort,
  formatDateWithWeekday,
  formatTime12,
  fromTwelveHour,
  isDateValue,
  nowInZone,
  parseTimeValue,
  type Period,
} from './dateTimeValues';

describe('date values', () => {
  it.each([
    ['2024-02-29', true],
    ['2023-02-29', false],
    ['2024-02-30', false],
    ['2024-04-31', false],
    ['2024-13-01', false],
    ['2024-00-10', false],
    ['2024-1-01', false],
    ['2024-05-14T00:00', false],
    ['', false],
  ])('%j is a date: %s', (value, valid) => {
    expect(isDateValue(value)).toBe(valid);
  });

  it('formats for en-US without shifting the day in any machine zone', () => {
    expect(formatDateWithWeekday('2024-05-14')).toBe('Tue, May 14, 2024');
    expect(formatDateHeading('2024-05-14')).toBe('Tuesday, May 14');
    expect(formatDateShort('2024-01-01')).toBe('Jan 1, 2024');
    expect(formatDateWithWeekday('2023-02-29')).toBe('');
  });

  it('lays out six weeks from the Sunday on or before the 1st', () => {
    const may = calendarCells({ year: 2024, month: 5 });
    expect(may).toHaveLength(42);
    expect(may[0]).toEqual({ value: '2024-04-28', day: 28, inShownMonth: false });
    expect(may[3]).toEqual({ value: '2024-05-01', day: 1, inShownMonth: true });
    expect(may[41]!.value).toBe('2024-06-08');
    // A month that starts on a Sunday starts the grid on its 1st.
    expect(calendarCells({ year: 2024, month: 9 })[0]!.value).toBe('2024-09-01');
  });

  it('steps months across year ends', () => {
    expect(addMonths({ year: 2024, month: 12 }, 1)).toEqual({ year: 2025, month: 1 });
    expect(addMonths({ year: 2024, month: 1 }, -1)).toEqual({ year: 2023, month: 12 });
  });
});

describe('time values', () => {
  it.each([
    ['00:30', '12:30 AM'],
    ['12:05', '12:05 PM'],
    ['15:05', '3:05 PM'],
    ['23:59', '11:59 PM'],
    ['24:00', ''],
    ['10:60', ''],
    ['7:05', ''],
  ])('%s shows as %j', (value, shown) => {
    expect(formatTime12(value)).toBe(shown);
  });

  it.each<[number, number, Period, string | null]>([
    [12, 30, 'PM', '12:30'],
    [12, 30, 'AM', '00:30'],
    [3, 5, 'PM', '15:05'],
    [11, 59, 'AM', '11:59'],
    [12, 60, 'AM', null],
    [0, 10, 'AM', null],
    [13, 10, 'PM', null],
    [1.5, 10, 'PM', null],
    [1, Number.NaN, 'PM', null],
  ])('%s:%s %s gives %j', (hour, minute, period, value) => {
    expect(fromTwelveHour(hour, minute, period)).toBe(value);
  });

  it('reads only valid 24-hour texts', () => {
    expect(parseTimeValue('09:07')).toEqual({ hour: 9, minute: 7 });
    expect(parseTimeValue('9:07')).toBeNull();
  });
});

describe('now in a time zone', () => {
  const instant = new Date('2024-03-10T04:30:00Z');

  it.each([
    ['America/New_York', { date: '2024-03-09', time: '23:30' }],
    ['Asia/Tokyo', { date: '2024-03-10', time: '13:30' }],
    ['UTC', { date: '2024-03-10', time: '04:30' }],
  ])('%s', (zone, expected) => {
    expect(nowInZone(zone, instant)).toEqual(expected);
  });

  it('falls back to the machine clock for a name that is not a zone', () => {
    const local = nowInZone(undefined, instant);
    expect(nowInZone('Mars/Olympus_Mons', instant)).toEqual(local);
  });
});
