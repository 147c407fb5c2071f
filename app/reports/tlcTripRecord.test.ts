import { describe, expect, it } from 'vitest';
import { assignedOffer } from './assignedOffer';
import { fieldValue, TLC_FIELDS } from './reportFields';
import { isOpaqueId, TLC_COLUMNS, tlcTripRecord, tripDurationSeconds } from './tlcTripRecord';
import type { ReportContext } from './reportValues';


interface GoldenTrip {
  name: string;
  statusMap: Record<string, string>;
  reservation: Record<string, unknown>;
  offers: unknown[];
  jobLogs: Record<string, unknown>[];
  expected: Record<string, string>;
}

// The same files the local cloud's tests read.
const goldenTrips = Object.values(
  import.meta.glob<GoldenTrip>('../../tests/fixtures/tlc/*.json', { eager: true, import: 'default' }),
);

function loaded(trip: GoldenTrip) {
  return { ...trip.reservation, reportAssignedOffer: assignedOffer(trip.offers, trip.statusMap), reportJobLogs: trip.jobLogs };
}

// Los Angeles on purpose: TLC times must not follow the company's or the machine's zone.
const context: ReportContext = { timezone: 'America/Los_Angeles', statusMap: {}, statusMaps: {} };

describe('TLC trip records match the golden files', () => {
  it('has the golden files', () => expect(goldenTrips.length).toBeGreaterThanOrEqual(10));

  it.each(goldenTrips.map((trip) => [trip.name, trip] as const))('%s', (_name, trip) => {
    expect(Object.keys(trip.expected)).toEqual([...TLC_COLUMNS]);
    expect(tlcTripRecord(loaded(trip))).toEqual(trip.expected);
    // The report fields give the same columns one by one.
    for (const { path, column } of TLC_FIELDS) expect(fieldValue(loaded(trip), path, context), column).toBe(trip.expected[column]);
  });

  it('takes the operator row as it stands when the reservation carries one', () => {
    const reservation = { ...loaded(goldenTrips[0]!), reportTlcRow: { pickup_date: '01-02-2030' } };
    expect(fieldValue(reservation, 'report.tlcPickupDate', context)).toBe('01-02-2030');
    expect(fieldValue(reservation, 'report.tlcPickupTime', context)).toBeUndefined();
  });
});

describe('TLC rules', () => {
  it.each([
    [45, 2700],
    [1000, 60000],
    [1001, 1001],
    [3600, 3600],
    ['90s', 90],
    ['12.5S', 12.5],
    ['20', 1200],
    ['soon', undefined],
    [-5, undefined],
    [null, undefined],
  ])('duration %j is %j seconds', (duration, seconds) => expect(tripDurationSeconds(duration)).toBe(seconds));

  it.each([
    ['ChIJOwg_06VPwokRYv534QaPC8g', true],
    ['ChIJshort', false],
    ['abcdefghijklmnopqrstuvwx', true],
    ['350 5th Ave, New York', false],
    ['abcdefghijklmnopqrstuvw', false],
  ])('%s is an opaque id: %s', (text, opaque) => expect(isOpaqueId(text)).toBe(opaque));
});
