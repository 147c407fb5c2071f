import { describe, expect, it } from 'vitest';
import { buildReservationsCsv, csvTotal, reservationsCsvFileName } from './reservationsCsv';

const statuses = [{ id: 'st-conf', name: 'Confirmed', type: 'reservation' }];

describe('reservations CSV', () => {
  it('writes a byte-order mark, quoted cells with doubled quotes, CR LF between lines and none at the end', () => {
    const csv = buildReservationsCsv(
      [
        {
          id: 'r1',
          readableId: 1042,
          day: 1741176000,
          pu: { formatted_address: 'JFK "Terminal 4"' },
          do: '  10 Main St ' as never,
          passengers: [{ firstName: 'Ann', lastName: 'Lee' }],
          reservationStatus: 'st-conf',
          rateData: { price: 1234.5 },
          currency: 'EUR',
        },
        { id: 'r2', passenger: { name: '=HYPERLINK("x")' }, reservationStatus: 'gone', generatedPrice: 'n/a' },
      ],
      statuses,
    );
    expect(csv.startsWith('\uFEFF"Reservation","Pickup date","Pickup","Drop-off","Passenger","Status","Total"\r\n')).toBe(true);
    const lines = csv.slice(1).split('\r\n');
    expect(lines).toHaveLength(3);
    expect(lines[1]).toMatch(/^"1042","Mar 5, 2025, \d{1,2}:00\s[AP]M","JFK ""Terminal 4""","10 Main St","Ann Lee","Confirmed","€1,234.50"$/);
    expect(lines[2]).toBe(`"r2","Date unavailable","Pickup not specified","Drop-off not specified","'=HYPERLINK(""x"")","Unknown","—"`);
    expect(csv.endsWith('\n')).toBe(false);
  });

  it.each([
    [{ rateData: { price: 80 } }, '$80.00'],
    [{ rateData: { price: 80 }, currency: 'not-a-code' }, 'not-a-code 80.00'],
    [{ autoRate: false, manualRatesPack: { roundedPrice: 12.345 }, companyProfile: { currency: 'GBP' } }, '£12.35'],
  ])('total of %j', (record, expected) => {
    expect(csvTotal(record)).toBe(expected);
  });

  it('is named after the local date', () => {
    expect(reservationsCsvFileName(new Date(2025, 0, 9, 23, 59))).toBe('tovra-reservations-2025-01-09.csv');
  });
});
