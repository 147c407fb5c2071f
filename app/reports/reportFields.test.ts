import { describe, expect, it } from 'vitest';
import { discoverFields, fieldGroup, groupFields, humanizedLabel, inferFieldType } from './discoveredFields';
import { fieldValue, REPORT_FIELD_LIST, REPORT_FIELD_LOOKUP, RESERVATION_FIELD_LIST } from './reportFields';
import { applyParseRule, formatReportValue, normalizeForComparison } from './reportFormat';
import { numberOf, resolvePath, type ReportContext } from './reportValues';

const context: ReportContext = {
  timezone: 'America/New_York',
  statusMap: { s1: 'Confirmed', d1: 'Driver any kind' },
  statusMaps: { reservation: { s1: 'Confirmed (reservation)' }, driver: {} },
};
const DST_START_18_UTC = Date.UTC(2025, 2, 9, 18) / 1000;
const newYork = { name: 'Manhattan', timeZone: 'America/New_York' };

describe('the catalog', () => {
  it('has 50 report fields and 112 reservation fields, the latter winning in the lookup', () => {
    expect(REPORT_FIELD_LIST).toHaveLength(50);
    expect(RESERVATION_FIELD_LIST).toHaveLength(112);
    expect(REPORT_FIELD_LOOKUP.size).toBe(159);
    expect(REPORT_FIELD_LOOKUP.get('report.originAirport')?.category).toBe('computed');
    expect(REPORT_FIELD_LIST.every((field) => field.derived && field.fillable)).toBe(true);
  });
});

describe('path resolution', () => {
  const record = {
    a: { b: [{ c: 1 }, { c: null }, { c: 3 }], when: { seconds: 1741543200, nanoseconds: 5_000_000 } },
    list: [[1, 2], 'x'],
    empty: [],
  };
  it.each([
    ['a.b[].c', [1, 3]],
    ['a.b[1].c', undefined],
    ['a.b[2].c', 3],
    ['a.b[9].c', undefined],
    ['a.b.c', undefined],
    ['a.b', record.a.b],
    ['a.when', '2025-03-09T18:00:00.005Z'],
    ['list[]', [[1, 2], 'x']],
    ['empty[]', undefined],
    ['missing.deeper', undefined],
  ])('%s', (path, expected) => expect(resolvePath(record, path)).toEqual(expected));
});

describe('numbers and field values', () => {
  it.each([
    ['12.5 USD', 12.5],
    ['  -3', -3],
    ['USD 12', undefined],
    ['', undefined],
    [7, 7],
    [null, undefined],
  ])('number of %j is %j', (value, expected) => expect(numberOf(value)).toBe(expected));

  it.each([
    ['report.scheduledAt', { day: DST_START_18_UTC, companyProfile: newYork }, '2025-03-09 14:00'],
    ['report.scheduledDate', { day: DST_START_18_UTC, companyProfile: { timeZone: 'Asia/Tokyo' } }, '2025-03-10'],
    ['report.scheduledAt', { day: 0 }, undefined],
    ['day', { day: DST_START_18_UTC, companyProfile: newYork }, '2025-03-09 02:00 PM (14:00 HS)'],
    [
      'transactions[].datetime',
      { transactions: [{ datetime: DST_START_18_UTC * 1000 }, { datetime: 'pending' }], companyProfile: newYork },
      ['2025-03-09 02:00 PM (14:00 HS)', 'pending'],
    ],
    ['report.reservationStatus', { reservationStatus: 's1' }, 'Confirmed (reservation)'],
    ['report.driverStatus', { driverStatus: 'd1' }, 'Driver any kind'],
    ['report.paymentStatus', { paymentStatus: 'raw-id' }, 'raw-id'],
    ['report.clientName', { client: { type: 'corporate' }, passengers: [{ name: 'Pat' }] }, undefined],
    ['report.clientName', { client: { type: 'individual' }, passengers: [{ name: 'Ann' }, { firstName: 'Bo', default: true }] }, 'Bo'],
    ['report.clientName', { client: { name: 'Jo', lastName: 'Doe' } }, 'Jo Doe'],
    ['report.price', { generatedPrice: '', price: 0, ratesPack: { roundedPrice: '99.5' } }, 0],
    ['report.price', { ratesPack: { roundedPrice: '99.5' } }, 99.5],
    ['report.totalPaid', { transactions: [{ status: 'success', amount: '10' }, { status: 'FAILED', amount: 5 }, { status: 'SUCCESS', amount: 'x' }] }, 10],
    ['report.passengerQty', { passenger: { qty: 0 }, passengers: [{}, {}] }, 2],
    ['report.vehicleTypeName', { vehicleType: { type: '', description: 'Black sedan' } }, 'Black sedan'],
    ['report.flight', { flightIcao: 'AAL', flightIata: 'AA', flightNumber: 100 }, 'AAL / AA 100'],
    [
      'report.originAirport',
      { flightPack: { schedule: { origin: { code_icao: 'KJFK', code_iata: 'JFK' } }, originAirport: { name: 'Kennedy', city: 'New York', country: 'US' } } },
      'KJFK / JFK - Kennedy - New York / US',
    ],
    [
      'transactions[].paymentMethod',
      { transactions: [{ type: 'paypal_payflow' }, { type: 'paypal payflow pro' }, { paymentMethod: 'CASH' }, {}] },
      ['Paypal Payflow', 'Credit card', 'Cash'],
    ],
    ['report.transactionIds', { transaction: { callback: '{"PNREF":"P-1"}' } }, ['P-1']],
    ['report.transactionIds', { transactions: [{ callback: 'not json' }, { transactionId: 42 }] }, ['42']],
    [
      'report.latestPaymentMethod',
      { transactions: [{ type: 'cash', datetime: 100 }, { type: 'invoice', datetime: { seconds: 5 } }, { type: '', datetime: 9e12 }] },
      'Invoice',
    ],
    ['report.rateStopsCount', { ratesPack: { stops: [] } }, undefined],
    ['report.rateWaitingTimeUnitPrice', { ratesPack: { rates: { waitingTime: '30' } } }, 0.5],
    ['report.childSeatExtraPrice', { ratesPack: { extras: { childSeat: false }, rates: { extras: { childSeat: { price: 5 } } } } }, undefined],
    ['report.childSeatExtraPrice', { ratesPack: { extras: { childSeat: true }, rates: { extras: { childSeat: { price: '5' } } } } }, 5],
    [
      'report.airportFare',
      {
        ratesPack: {
          subtotals: { afterRideDetails: 200 },
          validOverrides: [{ id: 'o1', name: 'JFK pickup', type: 'fixed', value: 10 }],
          taxes: [
            { id: 'o1', name: 'JFK pickup', value: 99 },
            { name: 'Port Authority fee', type: 'percentage', percentageType: 'base', value: 5 },
          ],
        },
      },
      20,
    ],
    ['report.congestionFee', { ratesPack: { taxes: [{ name: 'Congestion', unitValue: '2.75' }] } }, 2.75],
    ['report.assignedOfferTlcHolder', { reportAssignedOffer: { general: { name: 'Dana', lastname: 'D' }, tlc: {} } }, 'Dana D'],
    ['report.assignedOfferTlcWheelchairTrained', { reportAssignedOffer: { tlc: { check: {} } } }, false],
    ['report.assignedOfferRole', { reportAssignedOffer: { role: 'driver', subrole: 'owner' } }, 'owner driver'],
    ['report.assignedOfferPhone', { reportAssignedOffer: { phones: ['', '+1 555'], phone: '+1 000' } }, '+1 555'],
    ['report.assignedOfferVehiclePlate', { tlcAssignmentSnapshot: { vehiclePlate: 'T1' } }, 'T1'],
    ['report.assignedOfferEmail', { tlcAssignmentSnapshot: { vehiclePlate: 'T1' } }, undefined],
    ['report.dispatchingBaseNumber', { companyProfile: { licenses: [{ name: 'DMV', number: 'D1' }, { name: 'Tlc', number: 'B1' }] } }, 'B1'],
  ])('%s of %j', (path, reservation, expected) => expect(fieldValue(reservation, path, context)).toEqual(expected));
});

describe('parse rules', () => {
  const inNewYork = { companyProfile: newYork };
  it.each([
    ['timezone-day', '1741543200.9', '2025-03-09 02:00 PM (14:00 HS)'],
    ['timezone-day', '2025-03-09 14:00', '2025-03-09 14:00'],
    ['iso-datetime', '2025-03-09T18:00:00Z', '2025-03-09 02:00 PM (14:00 HS)'],
    ['iso-datetime', 'someday', 'someday'],
    ['unix-milliseconds', '1741543200000abc', '2025-03-09 02:00 PM (14:00 HS)'],
    ['unix-milliseconds', 'abc', 'abc'],
    ['calendar-date', '', ''],
    ['calendar-date', 'not a date', 'not a date'],
  ] as const)('%s of %j', (rule, value, expected) => expect(applyParseRule(value, rule, inNewYork, context)).toBe(expected));

  it('reads calendar dates as seconds up to 10 digits, else milliseconds, in local time', () => {
    const local = (ms: number) => {
      const d = new Date(ms);
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
    };
    expect(applyParseRule('1741543200', 'calendar-date', {}, context)).toBe(local(1741543200000));
    expect(applyParseRule(' 1741543200000 ', 'calendar-date', {}, context)).toBe(local(1741543200000));
    expect(applyParseRule(['2026-01-31', null], 'calendar-date', {}, context)).toEqual(['2026-01-31', null]);
  });
});

describe('display formatting', () => {
  const eight = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'];
  it.each([
    [undefined, 'table', ''],
    [eight, 'table', 'a | b | c | d | e | f (+2 more)'],
    [eight, 'pdf', 'a | b | c | d | e | f (+2 more)'],
    [eight, 'csv', 'a | b | c | d | e | f | g | h'],
    [['', null, 'x', true, 1.5], 'table', 'x | Yes | 1.50'],
    [[null, ''], 'csv', ''],
    [12, 'table', '12'],
    [12.5, 'table', '12.50'],
    [false, 'inline', 'No'],
    [{ seconds: 0, nanoseconds: 0 }, 'csv', '1970-01-01T00:00:00.000Z'],
    [new Date(Date.UTC(2025, 0, 2)), 'pdf', '2025-01-02T00:00:00.000Z'],
    [{ a: 1, b: [2] }, 'table', '{"a":1,"b":[2]}'],
  ] as const)('%j in %s mode', (value, mode, expected) => expect(formatReportValue(value, mode)).toBe(expected));
});

describe('comparison normalization', () => {
  it.each([
    ['', undefined, undefined],
    [['B', null, 2, ''], undefined, 'b | 2'],
    [true, 'number', true],
    [' 42.5 ', undefined, 42.5],
    ['12 USD', 'number', 12],
    ['USD', 'number', 'usd'],
    ['2025-03-09', undefined, new Date(2025, 2, 9).getTime()],
    ['2025-03-09 02:00 PM (14:00 HS)', 'date', new Date(2025, 2, 9, 14).getTime()],
    ['2025-13-45', 'date', '2025-13-45'],
    ['2025-03-09 garbage', undefined, '2025-03-09 garbage'],
    [{ seconds: 2, nanoseconds: 0 }, undefined, 2000],
    [{ A: 'X' }, undefined, '{"a":"x"}'],
    ['MiXeD', 'string', 'mixed'],
  ] as const)('%j as %s', (value, type, expected) => expect(normalizeForComparison(value, type)).toEqual(expected));
});

describe('labels, types and groups', () => {
  it.each([
    ['ratesPack.stops[]', 'Rates Pack / Stops any item'],
    ['some_member-name.x2Y', 'Some member name / X2 Y'],
    ['report.price', 'Price'],
    ['day', 'Scheduled day'],
  ])('%s reads %s', (path, label) => expect(humanizedLabel(path)).toBe(label));

  it.each([
    [true, 'boolean'],
    [3, 'number'],
    ['-3.5', 'number'],
    ['2025-03-09 14:00', 'date'],
    ['2025-03-09x', 'string'],
    [null, 'string'],
  ])('%j is a %s', (value, type) => expect(inferFieldType(value)).toBe(type));

  it.each([
    ['reportAssignedOffer.email', false, 'dispatchment'],
    ['myFlightNote', false, 'flight'],
    ['client.x', false, 'client'],
    ['report.companyThing', true, 'company'],
    ['vehicleType.x', false, 'service'],
    ['stops[].pickupNote', false, 'route'],
    ['history.tripStatus', false, 'status'],
    ['ratesPack.baseRate', false, 'pricing'],
    ['passengers[].x', false, 'passengers'],
    ['luggageCount', false, 'passengers'],
    ['transactions[].note', false, 'transactions'],
    ['report.scheduledX', true, 'schedule'],
    ['report.misc', true, 'computed'],
    ['notes', false, 'other'],
  ])('%s goes to %s', (path, derived, group) => expect(fieldGroup({ path, derived: derived as boolean })).toBe(group));

  it('orders groups and puts unknown groups last with their humanized name', () => {
    const groups = groupFields([
      { path: 'x', label: 'B', derived: false, category: 'customThing' },
      { path: 'notes', label: 'Z', derived: false },
      { path: 'id', label: 'Id', derived: false },
      { path: 'client.b', label: 'b', derived: false },
      { path: 'client.a', label: 'a', derived: false },
    ]);
    expect(groups.map((group) => group.label)).toEqual(['Schedule', 'Client', 'Other', 'Custom Thing']);
    expect(groups[1]!.fields.map((field) => field.label)).toEqual(['a', 'b']);
  });
});

describe('discovered fields', () => {
  const reservations = [
    { id: 'r1', day: 5, extra: { note: '', when: { seconds: 1, nanoseconds: 0 } }, stops: [], tags: ['a'] },
    { id: 'r2', extra: { note: 'hello', count: '7' }, legs: [{ miles: 3 }], passengers: ['Pat'] },
  ];
  const fields = discoverFields(reservations, context);
  const byPath = new Map(fields.map((field) => [field.path, field]));

  it('adds every leaf path with an inferred type, a sample and list marks', () => {
    expect(byPath.get('extra.note')).toMatchObject({ label: 'Extra / Note', type: 'string', sample: 'hello', fillable: false, collection: false });
    expect(byPath.get('extra.when')).toMatchObject({ sample: '1970-01-01T00:00:01.000Z', type: 'date' });
    expect(byPath.get('extra.count')).toMatchObject({ type: 'number' });
    expect(byPath.get('stops[]')).toMatchObject({ collection: true, sample: undefined });
    expect(byPath.get('tags[]')).toMatchObject({ collection: true, sample: 'a' });
    expect(byPath.get('legs[].miles')).toMatchObject({ collection: false, type: 'number' });
    expect(byPath.get('passengers[]')).toMatchObject({ collection: true, label: 'Passengers any item' });
  });

  it('keeps catalog attributes and samples, and sorts derived, then fillable, then by label', () => {
    expect(byPath.get('id')).toMatchObject({ label: 'Reservation UID', fillable: true, sample: 'r1' });
    expect(byPath.get('day')).toMatchObject({ parseWith: 'timezone-day', type: 'date' });
    const firstPlain = fields.findIndex((field) => !field.derived);
    expect(fields.slice(0, firstPlain).every((field) => field.derived)).toBe(true);
    expect(fields.slice(firstPlain).findIndex((field) => !field.fillable)).toBeGreaterThan(0);
  });
});
