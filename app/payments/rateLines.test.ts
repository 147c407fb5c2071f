import { describe, expect, it } from 'vitest';
import type { FareBreakdown } from '../reservations/reservationRecord';
import { toCents } from './money';
import {
  automaticRateLines,
  displayRateValue,
  groupRateLines,
  lineTotal,
  manualRateLines,
  rateTableLines,
  taxableNameMap,
  type RateLine,
} from './rateLines';

const shown = (lines: RateLine[]) => lines.map((line) => [line.kind, line.reference, toCents(lineTotal(line))]);
const find = (lines: RateLine[], reference: string) => lines.find((line) => line.reference === reference);

describe('toCents', () => {
  it.each([
    [1.005, 1.01],
    [0.1 + 0.2, 0.3],
    [-2.675, -2.67],
    [164.8, 164.8],
    [Number.NaN, 0],
  ])('%s → %s', (value, expected) => expect(toCents(value)).toBe(expected));
});

describe('displayRateValue', () => {
  it.each([
    [undefined, '—'],
    ['', '—'],
    [1234.5, '1,234.50'],
    [0, '0.00'],
    ['5%', '5.00%'],
    ['12 min', '12.00 min'],
    ['3 / 1.5', '3.00 / 1.50'],
    ['2500.125%', '2,500.13%'],
  ])('%s shows %s', (value, expected) => expect(displayRateValue(value)).toBe(expected));
});

describe('manual lines', () => {
  it('taxes the taxable rows, charges the card fee on everything and totals to cents', () => {
    const lines = manualRateLines(
      [
        { reference: 'Transfer', units: 1, unitPrice: 100, taxable: true },
        { reference: 'Parking', units: 2, unitPrice: 25, taxable: false },
      ],
      { saleTax: { enabled: true, value: 10 }, creditCardFee: { enabled: true, value: 3 } },
      null,
    );
    expect(shown(lines)).toEqual([
      ['item', 'Transfer', 100],
      ['item', 'Parking', 50],
      ['item', 'Credit card fee', 4.8],
      ['item', 'Sales tax', 10],
      ['total', 'Total', 164.8],
    ]);
  });

  it.each([
    { name: 'units 0 count as one', row: { reference: 'Wait', units: 0, unitPrice: 40, taxable: true }, amount: 40 },
    { name: 'price stands in for unit price', row: { name: 'Toll', units: 3, price: 3.335, taxable: true }, amount: 10.01 },
  ])('$name', ({ row, amount }) => {
    const [line] = manualRateLines([row as never], null, null);
    expect(line!.units).toBeGreaterThanOrEqual(1);
    expect(lineTotal(line!)).toBe(amount);
  });

  it.each([
    { taxes: { saleTax: { enabled: false, value: 10 } }, company: { saleTax: 8 }, saleTax: null },
    { taxes: {}, company: { saleTax: 8 }, saleTax: 8 },
    { taxes: { saleTax: { enabled: true, value: 5 } }, company: { saleTax: 8 }, saleTax: 5 },
  ])('sales tax % follows the switch, then the value, then the company: $saleTax', ({ taxes, company, saleTax }) => {
    const lines = manualRateLines([{ reference: 'Ride', units: 1, unitPrice: 100, taxable: true }], taxes as never, company);
    expect(find(lines, 'Sales tax')?.taxable ?? null).toBe(saleTax);
  });

  it('a given total wins over the computed one; 0 does not', () => {
    const rows = [{ reference: 'Ride', units: 1, unitPrice: 100, taxable: true }];
    expect(lineTotal(find(manualRateLines(rows, null, null, 120), 'Total')!)).toBe(120);
    expect(lineTotal(find(manualRateLines(rows, null, null, 0), 'Total')!)).toBe(100);
  });
});

const fare: FareBreakdown = {
  price: 231.42,
  distanceUnit: 'Miles',
  rates: { base: { includedMiles: 5 }, stop: 10, waitingTime: 50, extras: { childSeat: { price: 15 } } },
  rateSpread: [
    { base: true, rate: 80 },
    { rate: 40, distanceQty: 20, ratePerDistanceUnit: 2 },
  ],
  stops: [{}, {}],
  validOverrides: [{ name: 'Night', type: 'percentage', value: 10, unitValue: 12 }],
  validPromoCodes: [{ code: 'SPRING', type: 'fixed', value: -5 }],
  addons: [
    { name: 'Water', qty: 3, price: 1.335 },
    { name: 'Ignored', qty: 0, price: 50 },
  ],
  extras: { childSeat: true, petFriendly: false },
  taxes: [
    { name: 'Airport fee', type: 'fixed', value: 7 },
    { id: 'system:congestion', name: 'Congestion surcharge (system default)', type: 'fixed', value: 2.75 },
  ],
  tip: 20,
  subtotals: {
    stops: 20,
    waitingTimeMinutesTotal: 7,
    waitingTimePriceTotal: 5.83,
    afterRideDetails: 200,
    onBaseTaxList: [{ name: 'City levy', type: 'percentage', percentageType: 'base', value: 1.5, taxable: false }],
    onTotalTaxList: [
      { id: 'system:black-car-fund', name: 'Black Car Fund', type: 'percentage', percentageType: 'total', value: 2.5 },
      { name: 'Green tax', type: 'percentage', percentageType: 'total', value: 1, taxable: true },
    ],
    priceTotalNoTaxes: 210.01,
    creditCardFeeUnitNoTaxable: 3.1,
    creditCardFeeUnitTaxable: 2.4,
    afterSaleTaxUnit: 8.88,
  },
};

describe('automatic lines', () => {
  it('lists the fare in its fixed order with the amounts rounded where they are computed', () => {
    expect(shown(automaticRateLines(fare, { saleTax: 8.875, creditCardFee: 3 }))).toEqual([
      ['item', 'Base rate (first 5)', 80],
      ['item', 'Miles', 40],
      ['item', 'Stops', 20],
      ['item', 'Total waiting time on stops', 5.83],
      ['item', 'Night', 12],
      ['item', 'SPRING', -5],
      ['item', 'City levy', 3],
      ['item', 'Water', 4.01],
      ['item', 'Child seat', 15],
      ['item', 'Credit card fee', 5.5],
      ['item', 'Airport fee', 7],
      ['item', 'Congestion surcharge (system default)', 2.75],
      ['item', 'Sales tax', 8.88],
      ['item', 'Black Car Fund', 5.25],
      ['item', 'Green tax', 2.1],
      ['item', 'Tip', 20],
      ['total', 'Total', 231.42],
    ]);
  });

  it('shows the waiting time price per minute to cents and percentages as units', () => {
    const lines = automaticRateLines(fare, { saleTax: 8.875, creditCardFee: 3 });
    expect(find(lines, 'Total waiting time on stops')?.unitPrice).toBe(0.83);
    expect(find(lines, 'Night')?.units).toBe('10%');
    expect(find(lines, 'Sales tax')?.units).toBe('8.875%');
    expect(find(lines, 'Credit card fee')?.unitPrice).toBe('3.1 / 2.4');
  });

  it.each([
    { name: 'flat rate', fare: { activeFlatRate: { name: 'JFK flat', price: 95 }, rateSpread: [{ base: true, rate: 1 }] }, reference: 'JFK flat (Flat rate)', amount: 95 },
    { name: 'flat rate without name', fare: { activeFlatRate: { price: 95 } }, reference: 'Flat rate (Flat rate)', amount: 95 },
    { name: 'minimum rate from the rate settings', fare: { miniumRate: true, rates: { minimumRate: 60 } }, reference: 'Minimum rate', amount: 60 },
    { name: 'hourly base', fare: { rateSpread: [{ base: true, hourly: true, rate: 120 }] }, reference: 'Hourly rate', amount: 120 },
    { name: 'hourly duration', fare: { rateSpread: [{ hourly: true, rate: 45, minutesQty: 30, ratePerDistanceUnit: 90 }] }, reference: 'Hourly duration', amount: 45 },
  ])('ride: $name', ({ fare: given, reference, amount }) => {
    const [ride] = automaticRateLines(given as FareBreakdown, null);
    expect(ride).toMatchObject({ reference, taxable: amount });
  });

  it('the total falls back from the given total to the price and the rounded price', () => {
    const totalOf = (given: unknown, f: FareBreakdown) => lineTotal(find(automaticRateLines(f, null, given), 'Total')!);
    expect(totalOf(250, fare)).toBe(250);
    expect(totalOf(0, fare)).toBe(231.42);
    expect(totalOf(undefined, { roundedPrice: 231 })).toBe(231);
  });
});

describe('grouping', () => {
  const grouped = rateTableLines({
    rateData: fare,
    companyProfile: { saleTax: 8.875, creditCardFee: 3 },
    total: 231.42,
    netPaid: 100,
    balance: 131.42,
  });

  it('sorts items into taxable and non-taxable sections with the three bases', () => {
    expect(shown(grouped)).toEqual([
      ['section', 'Taxable items', 0],
      ['item', 'Base rate (first 5)', 80],
      ['item', 'Miles', 40],
      ['item', 'Stops', 20],
      ['item', 'Total waiting time on stops', 5.83],
      ['item', 'Night', 12],
      ['item', 'SPRING', -5],
      ['item', 'Water', 4.01],
      ['item', 'Child seat', 15],
      ['item', 'Airport fee', 7],
      // A government fee that the tax list does not mark non-taxable counts as taxable.
      ['item', 'Congestion surcharge', 2.75],
      ['item', 'Green tax', 2.1],
      ['subtotal', 'Taxable subtotal (sales tax base)', 183.69],
      ['item', 'Sale tax', 8.88],
      ['section', 'Non-taxable items', 0],
      ['item', 'City levy', 3],
      ['subtotal', 'Subtotal for credit-card fee', 195.57],
      ['item', 'Credit card fee', 5.5],
      ['subtotal', 'Subtotal before Black Car Fund', 201.07],
      ['item', 'Black Car Fund', 5.25],
      ['item', 'Tip', 20],
      ['total', 'Total', 231.42],
      ['total', 'Net paid', 100],
      ['total', 'Balance', 131.42],
    ]);
    expect(find(grouped, 'Credit card fee')).toMatchObject({ unitPrice: 5.5, nonTaxable: 5.5, taxable: 0 });
    expect(find(grouped, 'Balance')?.emphasis).toBe(true);
  });

  it('uses the bases the fare states and lets the last line of a role win', () => {
    const lines: RateLine[] = [
      { kind: 'item', reference: 'Ride', units: 1, unitPrice: 100, nonTaxable: 0, taxable: 100 },
      { kind: 'item', reference: 'Sales Tax (system default)', units: '5%', unitPrice: 4, nonTaxable: 0, taxable: 4 },
      { kind: 'item', reference: 'Sales tax', units: '5%', unitPrice: 5, nonTaxable: 0, taxable: 5 },
      { kind: 'item', reference: 'Parking', units: 1, unitPrice: 9, nonTaxable: 9, taxable: 0 },
    ];
    const out = groupRateLines(lines, new Map(), { saleTaxBase: 90, creditCardFeeBase: 111 });
    expect(shown(out)).toEqual([
      ['section', 'Taxable items', 0],
      ['item', 'Ride', 100],
      ['subtotal', 'Taxable subtotal (sales tax base)', 90],
      ['item', 'Sale tax', 5],
      ['section', 'Non-taxable items', 0],
      ['item', 'Parking', 9],
    ]);
  });

  it('manual rows land in the section of their own flag; names are matched without the system-default mark', () => {
    const map = taxableNameMap({ taxes: [{ name: 'Airport Fee (system default)', taxable: false }] }, [{ reference: 'Snacks', taxable: false }]);
    expect([map.get('airport fee'), map.get('snacks')]).toEqual([false, false]);
    const out = rateTableLines({
      autoRate: false,
      manualRates: [
        { reference: 'Snacks', units: 1, unitPrice: 10, taxable: false },
        { reference: 'Ride', units: 1, unitPrice: 50, taxable: true },
      ],
      manualTaxes: { saleTax: { enabled: true, value: 10 } },
    });
    expect(shown(out)).toEqual([
      ['section', 'Taxable items', 0],
      ['item', 'Ride', 50],
      ['subtotal', 'Taxable subtotal (sales tax base)', 50],
      ['item', 'Sale tax', 5],
      ['section', 'Non-taxable items', 0],
      ['item', 'Snacks', 10],
      ['total', 'Total', 65],
    ]);
  });
});
