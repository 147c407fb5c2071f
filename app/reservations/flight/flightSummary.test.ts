import { describe, expect, it } from 'vitest';
import type { ReservationRecord } from '../reservationRecord';
import {
  flightDialogHeading,
  flightJobName,
  flightLabel,
  flightSummary,
  focusCaption,
  focusSide,
  formatFlightTime,
  instantMilliseconds,
  summaryState,
} from './flightSummary';

// 2025-03-05 19:30 UTC: 2:30 PM in New York, 11:30 AM in Los Angeles.
const MARCH_5_1930_UTC = Date.UTC(2025, 2, 5, 19, 30) / 1000;

const jfk = { icao: 'KJFK', iata: 'JFK', name: 'John F. Kennedy International', city: 'New York', country: 'US', tz: 'America/New_York' };
const lax = { icao: 'KLAX', iata: 'LAX', name: 'Los Angeles International', city: 'Los Angeles', country: 'US', tz: 'America/Los_Angeles' };
const ont = { icao: 'KONT', iata: 'ONT', name: 'Ontario International', city: 'Ontario', country: 'US', tz: 'America/Los_Angeles' };

function reservation(members: Partial<ReservationRecord>): ReservationRecord {
  return { id: 'r1', ...members };
}

describe('the flight label', () => {
  it.each([
    ['pack codes and number', { flightPack: { icao: 'DAL', iata: 'DL', number: '404' } }, 'DAL / DL 404'],
    ['the same code twice is written once', { flightPack: { icao: 'DL', iata: 'DL', number: '7' } }, 'DL 7'],
    ['record members when the pack lacks them', { flightIata: 'AA', flightNumber: '100' }, 'AA 100'],
    ['the airline without codes', { flightAirline: 'Delta Air Lines', flightNumber: '12' }, 'Delta Air Lines 12'],
    ['only a number', { flightNumber: '55' }, '55'],
    ['nothing at all', {}, 'No flight'],
    ['blank texts count as nothing', { flightIata: '  ', flightNumber: '' }, 'No flight'],
  ] as [string, Partial<ReservationRecord>, string][])('%s', (_case, members, expected) => {
    expect(flightLabel(reservation(members))).toBe(expected);
  });
});

describe('the job name and the side that matters', () => {
  it.each([
    ['the given name wins', { jobType: { name: 'To Airport' } }, 'From Airport', 'From Airport', 'arrival'],
    ['jobType.name', { jobType: { name: 'from  AIRPORT pickup' } }, undefined, 'from  AIRPORT pickup', 'arrival'],
    ['jobType.type', { jobType: { type: 'To Airport' } }, undefined, 'To Airport', 'departure'],
    ['jobType as text', { jobType: 'FromAirport' as unknown as Record<string, unknown> }, undefined, 'FromAirport', 'arrival'],
    ['no job type', {}, undefined, 'Flight service', 'departure'],
  ] as [string, Partial<ReservationRecord>, string | undefined, string, string][])('%s', (_case, members, given, name, focus) => {
    const record = reservation({ ...members, flightPack: { schedule: { origin: jfk } } });
    expect(flightJobName(record, given)).toBe(name);
    expect(flightSummary(record, given).focus).toBe(focus);
  });
});

describe('flight times', () => {
  it.each([
    ['seconds', MARCH_5_1930_UTC, 'America/New_York', 'Mar 5, 2025, 2:30 PM'],
    ['milliseconds', MARCH_5_1930_UTC * 1000, 'America/Los_Angeles', 'Mar 5, 2025, 11:30 AM'],
    ['an ISO text', '2025-03-05T19:30:00Z', 'America/New_York', 'Mar 5, 2025, 2:30 PM'],
    ['a numeric text', String(MARCH_5_1930_UTC), 'UTC', 'Mar 5, 2025, 7:30 PM'],
    ['a {seconds} object', { seconds: MARCH_5_1930_UTC }, 'UTC', 'Mar 5, 2025, 7:30 PM'],
    ['an unknown zone falls back to UTC', MARCH_5_1930_UTC, 'Mars/Olympus', 'Mar 5, 2025, 7:30 PM'],
    ['no time', undefined, 'UTC', '—'],
    ['an unreadable text', 'soon', 'UTC', '—'],
  ] as [string, unknown, string, string][])('%s', (_case, value, zone, expected) => {
    expect(formatFlightTime(value, zone)).toBe(expected);
  });

  it('reads 10^10 and beyond as milliseconds', () => {
    expect(instantMilliseconds(9_999_999_999)).toBe(9_999_999_999_000);
    expect(instantMilliseconds(10_000_000_000)).toBe(10_000_000_000);
  });
});

describe('a scheduled flight', () => {
  const record = reservation({
    readableId: 1042,
    jobType: { name: 'From Airport' },
    flightPack: {
      iata: 'DL',
      number: '404',
      schedule: {
        scheduled_out: MARCH_5_1930_UTC,
        scheduled_in: MARCH_5_1930_UTC + 6 * 3600,
        origin: { code_icao: 'KJFK', code_iata: 'JFK', name: 'Kennedy', city: 'New York', timezone: 'America/New_York' },
        destination: { code: 'KLAX', name: 'LAX', timezone: 'America/Los_Angeles' },
        terminal_origin: '4',
        gate_origin: 'B22',
        baggage_claim: 7,
      },
      live: { actual_off: MARCH_5_1930_UTC + 600 },
    },
  });
  const summary = flightSummary(record);

  it('shows each side in its own airport zone', () => {
    expect(summary.departure.scheduled).toBe('Mar 5, 2025, 2:30 PM');
    expect(summary.arrival.scheduled).toBe('Mar 5, 2025, 5:30 PM');
    expect(summary.departure.airport).toMatchObject({ codes: 'KJFK / JFK', location: 'New York', timeZone: 'America/New_York' });
    expect(summary.arrival.airport).toMatchObject({ codes: 'KLAX', location: 'Location unavailable', timeZone: 'America/Los_Angeles' });
  });

  it('names the live state of each side and its time', () => {
    expect(summary.departure.live).toEqual({ text: 'Departed', tone: 'success', time: 'Mar 5, 2025, 2:40 PM' });
    expect(summary.arrival.live).toEqual({ text: 'On air', tone: 'warning', time: 'No live status' });
  });

  it('writes the schedule members as text, "—" when missing', () => {
    expect(summary.departure).toMatchObject({ terminal: '4', gate: 'B22' });
    expect(summary.arrival).toMatchObject({ terminal: '—', gate: '—', bagClaim: '7' });
  });

  it('summarises the arrival for a trip from the airport', () => {
    expect(summaryState(summary)).toBe('scheduled');
    expect(focusCaption(summary)).toBe('Scheduled arrival');
    expect(focusSide(summary).airport.codes).toBe('KLAX');
    expect(flightDialogHeading(record)).toBe('Reservation #1042');
  });
});

describe('a diverted flight', () => {
  const record = reservation({
    jobType: { name: 'From airport' },
    flightPack: {
      iata: 'AA',
      number: '1',
      diverted: true,
      originAirport: jfk,
      destinationAirport: lax,
      divertedDestinationAirport: ont,
      schedule: { scheduled_in: MARCH_5_1930_UTC },
      live: { status: 'Diverted' },
      divertedLive: { estimated_on: MARCH_5_1930_UTC + 1800, actual_on: MARCH_5_1930_UTC + 3600 },
    },
  });
  const summary = flightSummary(record);

  it('arrives at the diverted destination at its estimated time', () => {
    expect(summary.arrival.airport.codes).toBe('KONT / ONT');
    expect(summary.arrival.scheduled).toBe('Mar 5, 2025, 12:00 PM');
    expect(summary.arrival.live).toEqual({ text: 'Landed', tone: 'success', time: 'Mar 5, 2025, 12:30 PM' });
  });

  it('keeps the original destination for the dialog', () => {
    expect(summary.diverted).toBe(true);
    expect(summary.originalArrival?.codes).toBe('KLAX / LAX');
  });

  it('falls back to the scheduled arrival and the main live status', () => {
    const bare = flightSummary(reservation({ flightPack: { diverted: true, schedule: { scheduled_in: MARCH_5_1930_UTC }, live: { cancelled: true } } }));
    expect(bare.arrival.scheduled).toBe('Mar 5, 2025, 7:30 PM');
    expect(bare.arrival.live).toMatchObject({ text: 'Cancelled', tone: 'danger' });
    expect(bare.arrival.airport.codes).toBe('Airport unavailable');
  });
});

describe('live states', () => {
  it.each([
    [{}, 'departure', 'No live status', 'neutral'],
    [{ statusText: 'Delayed' }, 'departure', 'Delayed', 'neutral'],
    [{ status: 'Cancelled by airline' }, 'arrival', 'Cancelled by airline', 'danger'],
    [{ actual_out: 1 }, 'departure', 'Gate departed', 'success'],
    [{ actualdeparturetime: 1 }, 'departure', 'Departed', 'success'],
    [{ estimateddeparturetime: 1 }, 'departure', 'Scheduled', 'warning'],
    [{ actualarrivaltime: 1 }, 'arrival', 'Landed', 'success'],
    [{ filedarrivaltime: 1 }, 'arrival', 'Scheduled', 'warning'],
  ] as [Record<string, unknown>, 'departure' | 'arrival', string, string][])('%j on the %s side', (live, side, expected, tone) => {
    const summary = flightSummary(reservation({ flightPack: { schedule: { a: 1 }, live } }));
    expect(summary[side].live).toMatchObject({ text: expected, tone });
  });
});

describe('without a schedule', () => {
  it('shows the label with "Schedule unavailable", else "No flight"', () => {
    expect(summaryState(flightSummary(reservation({ flightIata: 'B6', flightNumber: '9', flightPack: { noMatch: true, number: '9' } })))).toBe('unscheduled');
    expect(summaryState(flightSummary(reservation({ flightPack: { schedule: {} } })))).toBe('none');
  });

  it('uses the reservation zone, then UTC, when an airport names none', () => {
    const inProfileZone = flightSummary(reservation({ companyProfile: { timeZone: 'America/Chicago' }, flightPack: { departuretime: MARCH_5_1930_UTC } }));
    expect(inProfileZone.departure.scheduled).toBe('Mar 5, 2025, 1:30 PM');
    expect(flightSummary(reservation({ flightPack: { departuretime: MARCH_5_1930_UTC } })).departure.airport.timeZone).toBe('UTC');
    expect(flightDialogHeading({})).toBe('Reservation #Draft');
  });
});
