import { describe, expect, it } from 'vitest';
import { convertedWindow, localTimeToInstant, overrideDateText, overrideTimeZone, weekdayList } from './overrideSchedule';

const utcSeconds = (text: string) => Date.parse(text) / 1000;

describe('override schedule instants', () => {
  it.each([
    // 2024-03-10 starts on Eastern Standard Time and ends on Eastern Daylight Time.
    ['2024-03-10', '00:00:00', 'America/New_York', utcSeconds('2024-03-10T05:00:00Z')],
    ['2024-03-10', '23:59:59', 'America/New_York', utcSeconds('2024-03-11T03:59:59Z')],
    ['2024-03-10', '03:30', 'America/New_York', utcSeconds('2024-03-10T07:30:00Z')],
    ['2024-11-03', '23:59:59', 'America/New_York', utcSeconds('2024-11-04T04:59:59Z')],
    ['2024-07-01', '00:00:00', 'Europe/London', utcSeconds('2024-06-30T23:00:00Z')],
    ['2024-07-01', '00:00:00', 'Asia/Kolkata', utcSeconds('2024-06-30T18:30:00Z')],
    ['2024-07-01', '00:00:00', 'UTC', utcSeconds('2024-07-01T00:00:00Z')],
    ['2024-7-1', '00:00:00', 'UTC', null],
    ['2024-07-01', '00:00:00', 'Mars/Olympus', null],
  ])('%s %s in %s', (date, time, zone, expected) => {
    expect(localTimeToInstant(date, time, zone)).toBe(expected);
  });

  it('stores the whole days of the window in the profile zone, and nothing without a date or zone', () => {
    expect(convertedWindow('2024-03-10', '2024-03-10', 'America/New_York')).toEqual({
      convertedStartDateTime: 1710046800,
      convertedEndDateTime: 1710129599,
    });
    expect(convertedWindow('', null, 'America/New_York')).toEqual({ convertedStartDateTime: null, convertedEndDateTime: null });
    expect(convertedWindow('2024-03-10', '2024-03-12', null)).toEqual({ convertedStartDateTime: null, convertedEndDateTime: null });
  });

  it('shows a stored instant as its date in the profile zone, else by the date rule in UTC', () => {
    const lateEvening = utcSeconds('2024-03-11T03:30:00Z'); // 23:30 on the 10th in New York
    expect(overrideDateText(lateEvening, 'America/New_York')).toBe('2024-03-10');
    expect(overrideDateText(lateEvening, null)).toBe('2024-03-11');
    expect(overrideDateText('2024-05-02', 'America/New_York')).toBe('2024-05-02');
    expect(overrideDateText(null, 'America/New_York')).toBe('');
  });
});

describe('weekday lists and the override zone', () => {
  it.each([
    [[3, 1, 1, '6'], [1, 3, 6]],
    ['5, 0 ,x, 7, 2.5', [0, 5]],
    [null, []],
    [[true, '', -1], []],
  ])('%j gives %j', (value, expected) => {
    expect(weekdayList(value)).toEqual(expected);
  });

  it('takes the chosen profile from the loaded options, else the stored profile', () => {
    const options = [{ id: 'ny', timeZone: 'America/New_York' }, { id: 'la', timeZone: 'America/Los_Angeles' }];
    const record = { companyProfiles: [{ id: 'chi', timeZone: 'America/Chicago' }] };
    expect(overrideTimeZone(['la', 'ny'], options, record)).toBe('America/Los_Angeles');
    expect(overrideTimeZone(['gone'], options, record)).toBe('America/Chicago');
    expect(overrideTimeZone([], options, { companyProfile: { timeZone: 'Europe/Paris' } })).toBe('Europe/Paris');
    expect(overrideTimeZone([], options, null)).toBeNull();
  });
});
