import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { canLookUpFlight, createFlightLookup, flightSchedulePath, flightWindow, type FlightLookupPlatform } from './flight';
import type { LookupJob } from './formState';
import { testContext, testForm } from './testForm';

const HOUR = 3_600_000;
const PICKUP = Date.parse('2025-07-04T18:30:00Z'); // 14:30 in New York
const TO_AIRPORT = { id: 's1', name: 'To Airport', type: 'transfer', jobType: 'job-to' };
const FROM_AIRPORT = { id: 's2', name: 'From Airport', type: 'transfer' };

const flightForm = (over = {}) => testForm({ flightNumber: ' AA 100 ', flightIata: 'AA', flightIcao: 'AAL', ...over });

describe('flight window and path', () => {
  it.each([
    ['to the airport', TO_AIRPORT, -2, 12],
    ['from the airport', FROM_AIRPORT, -24, 0],
    ['by job type when unnamed', { type: 'Hotel to Airport' }, -2, 12],
    ['without a job', null, -24, 0],
  ])('%s', (_, job, from, to) => {
    expect(flightWindow(PICKUP / 1000, job)).toEqual({ start: PICKUP + from * HOUR, end: PICKUP + to * HOUR });
  });

  it('encodes every segment, falls back to ICAO and the text "null", and strips the flight number', () => {
    const context = testContext({ job: TO_AIRPORT, places: { pickup: { formatted_address: '1 Main St/Apt 2, New York' }, dropoff: null, stops: {} } });
    expect(flightSchedulePath(flightForm({ flightIata: '' }), context, PICKUP / 1000)).toBe(
      'flights-schedules/2025-07-04T16%3A30%3A00.000Z/2025-07-05T06%3A30%3A00.000Z/AAL/AAL/null/AA100/100/1751653800/' +
        '1%20Main%20St%2FApt%202%2C%20New%20York/JFK%20Terminal%204',
    );
    expect(flightSchedulePath(flightForm(), context, PICKUP / 1000).split('/').slice(3, 6)).toEqual(['AA', 'AAL', 'AA']);
  });

  it.each([
    ['a complete trip', {}, {}, true],
    ['only an ICAO code', { flightIata: '' }, {}, true],
    ['no airline code', { flightIata: '', flightIcao: ' ' }, {}, false],
    ['a blank flight number', { flightNumber: '  ' }, {}, false],
    ['an unreadable time', { time: '7.30 pm' }, {}, false],
    ['no drop-off', { dropoff: '' }, {}, false],
    ['no job', {}, { job: null }, false],
    ['an invalid zone', {}, { timeZone: 'Nowhere' }, false],
  ])('can look up with %s: %s', (_, formChange, contextChange, expected) => {
    expect(canLookUpFlight(flightForm(formChange), testContext(contextChange))).toBe(expected);
  });
});

describe('flight lookup', () => {
  let get: ReturnType<typeof vi.fn<FlightLookupPlatform['get']>>;
  let platform: FlightLookupPlatform;
  beforeEach(() => {
    vi.useFakeTimers();
    get = vi.fn<FlightLookupPlatform['get']>();
    platform = { get, setTimer: setTimeout, clearTimer: (timer) => clearTimeout(timer as number) };
  });
  afterEach(() => vi.useRealTimers());

  function lookupAt(nowMs: number, job: LookupJob = TO_AIRPORT, form = flightForm()) {
    const stored: unknown[] = [];
    const lookup = createFlightLookup(
      { form: () => form, context: () => testContext({ job }), store: (pack) => stored.push(pack), now: () => nowMs },
      platform,
    );
    return { lookup, stored, form };
  }

  it.each([
    ['a "to airport" trip 40 hours ahead (window starts in 38 h)', TO_AIRPORT, 40, 0],
    ['another trip 50 hours ahead (window starts in 26 h)', FROM_AIRPORT, 50, 1],
    ['a "to airport" trip 38 hours ahead (window starts in 36 h)', TO_AIRPORT, 38, 1],
  ])('%s', async (_, job, hoursAhead, requests) => {
    get.mockResolvedValue({ flight: null });
    const { lookup, stored } = lookupAt(PICKUP - hoursAhead * HOUR, job);
    await lookup.lookUp();
    expect(get).toHaveBeenCalledTimes(requests);
    expect(stored).toEqual([
      requests ? { noMatch: true, number: 'AA100', iata: 'AA', icao: 'AAL' } : { dayLimitExceeded: true, number: 'AA100', iata: 'AA', icao: 'AAL' },
    ]);
  });

  it('stores the flight (or data.flight), sends the job type, and debounces by 450 ms', async () => {
    get.mockResolvedValueOnce({ data: { flight: { number: 'AA100', airline: 'American Airlines' } } });
    const { lookup, stored } = lookupAt(PICKUP - HOUR);
    lookup.schedule();
    await vi.advanceTimersByTimeAsync(300);
    lookup.schedule();
    await vi.advanceTimersByTimeAsync(449);
    expect(get).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(get).toHaveBeenCalledTimes(1);
    expect(get.mock.calls[0]![1]).toEqual({ jobType: 'job-to' });
    expect(stored).toEqual([{ number: 'AA100', airline: 'American Airlines' }]);
    expect(lookup.checking.value).toBe(false);
  });

  it('ignores a lookup forgotten while in flight and reports the latest failure', async () => {
    let answer: (value: unknown) => void = () => undefined;
    get.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    const { lookup, stored } = lookupAt(PICKUP - HOUR);
    const pending = lookup.lookUp();
    lookup.forget();
    answer({ flight: { number: 'AA100' } });
    await pending;
    expect(stored).toEqual([null]);

    get.mockRejectedValueOnce(new Error('Flight schedules are unavailable.'));
    await lookup.lookUp();
    expect(lookup.error.value).toBe('Flight schedules are unavailable.');
    get.mockRejectedValueOnce('down');
    await lookup.lookUp();
    expect(lookup.error.value).toBe('Flight lookup failed.');
    expect(lookup.checking.value).toBe(false);
  });

  it('does not schedule a lookup that is not possible', async () => {
    const { lookup } = lookupAt(PICKUP - HOUR, TO_AIRPORT, flightForm({ flightNumber: '' }));
    lookup.schedule();
    await vi.advanceTimersByTimeAsync(1000);
    expect(get).not.toHaveBeenCalled();
  });
});
