import { describe, expect, it } from 'vitest';
import type { NormalisedFare } from './fare';
import {
  enterQuoteMode,
  generateQuoteRows,
  leaveQuoteMode,
  minimumHourlyMinutes,
  quoteRequestDetails,
  quoteSignature,
  regenerateQuoteRows,
  requiresQuote,
  type QuoteContext,
} from './quote';
import { testForm } from './testForm';

const STATUSES = [
  { id: 'st-new', name: 'New', type: 'reservation' },
  { id: 'st-quote', name: 'Quote Requested', type: 'reservation' },
];

function quoteContext(over: Partial<QuoteContext> = {}): QuoteContext {
  return {
    job: { id: 'hourly', name: 'Hourly charter', type: 'hourly' },
    hourly: true,
    vehicleType: { id: 'limo', name: 'Stretch limo', rates: { requestQuoteEnabled: true } },
    distanceUnit: 'mi',
    statuses: STATUSES,
    companyProfile: { saleTax: 8.875, creditCardFee: 0 },
    places: { pickup: null, dropoff: null, stops: {} },
    ...over,
  };
}

const tripForm = () =>
  testForm({
    route: { miles: 12.345, distanceMeters: 19_867 },
    minutesQty: 150,
    waypoints: [
      { key: 'a', address: 'Brooklyn Museum', waitingTime: 15 },
      { key: 'b', address: '' },
      { key: 'c', address: 'Coney Island' },
    ],
    selectedAddons: [{ id: 'wine', name: 'Wine bottle', qty: 2 }, { id: 'flowers', name: 'Flowers', qty: 0 }, { name: 'Balloons', qty: '1' }],
    meetAndGreet: true,
    childSeat: true,
    passengerQty: 1,
    luggageQty: 3,
  });

describe('quote rows', () => {
  it('lists the ride, distance, duration, stops, add-ons and extras with empty prices', () => {
    const rows = generateQuoteRows(tripForm(), quoteContext());
    expect(rows.map(({ reference, units, requestedKey }) => [reference, units, requestedKey])).toEqual([
      ['Hourly charter - Stretch limo', 1, 'ride'],
      ['Requested miles', 12.35, 'distance'],
      ['Requested hourly duration', 2.5, 'hourly-duration'],
      ['Brooklyn Museum (15 min wait)', 1, 'stop-0'],
      ['Coney Island', 1, 'stop-1'],
      ['Wine bottle', 2, 'addon-wine'],
      ['Balloons', 1, 'addon-Balloons'],
      ['Child seat', 1, 'extra-childSeat'],
      ['Meet & greet', 1, 'extra-meetAndGreet'],
    ]);
    expect(rows.every((row) => row.unitPrice === null && !row.taxable && row.requested && row.key.startsWith('quote-rate-'))).toBe(true);
    const plain = generateQuoteRows(testForm(), quoteContext({ hourly: false, distanceUnit: 'km' }));
    expect(plain.map((row) => row.requestedKey)).toEqual(['ride']);
    expect(generateQuoteRows(tripForm(), quoteContext({ distanceUnit: 'km' }))[1]!.reference).toBe('Requested kilometers');
  });

  it('keeps the prices by key (else by reference) and the operator’s own rows after the generated ones', () => {
    const form = tripForm();
    const first = generateQuoteRows(form, quoteContext());
    first[0]!.unitPrice = 300;
    first[0]!.taxable = true;
    first[3]!.unitPrice = 25; // stop-0
    const handRow = { key: 'rate-1', reference: 'Parking', units: 1, unitPrice: 20, taxable: false };
    const renamed = { ...first[5]!, requestedKey: 'old-key', unitPrice: 40 }; // "Wine bottle" under an older key
    form.manualRates = [handRow, ...first.slice(0, 5), renamed];
    form.waypoints = [{ key: 'c', address: 'Coney Island' }];
    const rows = regenerateQuoteRows(form, quoteContext());
    expect(rows.map((row) => [row.reference, row.unitPrice, row.taxable])).toEqual([
      ['Hourly charter - Stretch limo', 300, true],
      ['Requested miles', null, false],
      ['Requested hourly duration', null, false],
      ['Coney Island', 25, false], // now stop-0, whose price it inherits
      ['Wine bottle', 40, false],
      ['Balloons', null, false],
      ['Child seat', null, false],
      ['Meet & greet', null, false],
      ['Parking', 20, false],
    ]);
    expect(rows[0]!.key).toBe(first[0]!.key);
  });

  it('changes the quote signature with the trip but not with unrelated fields', () => {
    const form = tripForm();
    const before = quoteSignature(form, quoteContext());
    expect(quoteSignature({ ...form, flightNumber: 'AA100', passengerQty: 4 }, quoteContext())).toBe(before);
    expect(quoteSignature({ ...form, accessible: true }, quoteContext())).not.toBe(before);
    expect(quoteSignature({ ...form, minutesQty: 180 }, quoteContext())).not.toBe(before);
  });
});

describe('entering and leaving quote mode', () => {
  it('switches to manual pricing with the quote status and the company percentages, and back', () => {
    const form = testForm({ rateData: { price: 99 } as NormalisedFare, saleTax: 0, creditCardFee: 3 });
    enterQuoteMode(form, quoteContext());
    expect(form).toMatchObject({
      requestQuote: true,
      quoteRequest: true,
      quoteSentAt: null,
      autoRate: false,
      rateData: null,
      reservationStatus: 'st-quote',
      saleTax: 8.875,
      creditCardFee: 3,
    });
    expect(form.manualRates.map((row) => row.requestedKey)).toEqual(['ride', 'hourly-duration']);
    leaveQuoteMode(form, quoteContext());
    expect(form).toMatchObject({ requestQuote: false, quoteRequest: false, autoRate: true, reservationStatus: '' });
  });

  it.each([
    ['keeps a chosen status', 'st-new', STATUSES, 'st-new', 'st-new'],
    ['falls back to the plain value without a "Quote Requested" status', '', [], 'quoteRequested', ''],
  ])('%s', (_, status, statuses, inQuote, afterwards) => {
    const form = testForm({ reservationStatus: status });
    enterQuoteMode(form, quoteContext({ statuses }));
    expect(form.reservationStatus).toBe(inQuote);
    leaveQuoteMode(form, { statuses });
    expect(form.reservationStatus).toBe(afterwards);
  });

  it.each([
    [{ rates: { requestQuoteEnabled: true } }, true],
    [{ rates: { requestQuoteMode: true } }, true],
    [{ rates: { requestQuoteEnabled: 'true' } }, false],
    [{ requestQuoteEnabled: true }, false],
    [null, false],
  ])('requires a quote for %j: %s', (vehicleType, expected) => {
    expect(requiresQuote(vehicleType)).toBe(expected);
  });
});

describe('quote request panel', () => {
  it('lists the filled details only', () => {
    expect(quoteRequestDetails(tripForm(), quoteContext())).toEqual([
      { label: 'Service type', value: 'Hourly charter' },
      { label: 'Vehicle', value: 'Stretch limo' },
      { label: 'Pickup', value: 'Times Square, New York' },
      { label: 'Drop-off', value: 'JFK Terminal 4' },
      { label: 'Passengers', value: '1 passenger, 3 bags' },
      { label: 'Miles', value: '12.35' },
      { label: 'Hourly duration', value: '2h 30m' },
      { label: 'Stops', value: 'Brooklyn Museum (15 min wait) | Coney Island' },
      { label: 'Add-ons', value: 'Wine bottle x 2, Balloons x 1' },
      { label: 'Extras', value: 'Child seat, Meet & greet' },
    ]);
    const bare = testForm({ pickup: '', passengerQty: 2, luggageQty: 1 });
    expect(quoteRequestDetails(bare, quoteContext({ hourly: false, job: null }))).toEqual([
      { label: 'Vehicle', value: 'Stretch limo' },
      { label: 'Drop-off', value: 'JFK Terminal 4' },
      { label: 'Passengers', value: '2 passengers, 1 bag' },
    ]);
  });

  it.each([
    [{ hourlyMinHours: 2 }, 120],
    [{ hourlyMinHours: 1.1 }, 75],
    [{ hourlyMinimumHours: '3' }, 180],
    [{}, 60],
    [{ hourlyMinHours: 0 }, 60],
    [{ hourlyMinHours: -2 }, 60],
  ])('minimum hourly duration of %j is %d minutes', (serviceType, minutes) => {
    expect(minimumHourlyMinutes(serviceType)).toBe(minutes);
  });
});
