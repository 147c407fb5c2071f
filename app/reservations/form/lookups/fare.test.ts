import { describe, expect, it } from 'vitest';
import { chooseCandidate, normaliseFare, restoreFare, restoredFareSignature, withCandidateLists } from './fare';
import { testForm } from './testForm';

describe('fare normalisation', () => {
  it('fills every list, the extras, the subtotals from the price and the rate model', () => {
    const fare = normaliseFare({ price: '42.5', extras: { childSeat: true, accessible: 'yes' }, subtotals: { saleTax: 3, onBaseTaxList: 'x' }, tip: 5 }, {
      minimumRate: 30,
      distance: [{ till: 10 }],
      extras: { childSeat: { enabled: true, price: 15 } },
    });
    expect(fare).toMatchObject({
      price: 42.5,
      roundedPrice: 42.5,
      tip: 5,
      rateSpread: [],
      stops: [],
      validOverrides: [],
      validPromoCodes: [],
      taxes: [],
      addons: [],
      extras: { petFriendly: false, meetAndGreet: false, childSeat: true, accessible: false },
      activeFlatRate: null,
      miniumRate: 0,
      rates: {
        miniumRate: 30,
        base: { price: 0, includedMiles: 0 },
        distance: [{ till: 10 }],
        hourly: [],
        flat: [],
        addons: [],
        hourlyEnabled: false,
        stop: 0,
        waitingTime: 0,
        extras: {
          childSeat: { enabled: true, price: 15 },
          accessible: { enabled: false, price: 0 },
          meetAndGreet: { enabled: false, price: 0 },
          petFriendly: { enabled: false, price: 0 },
        },
      },
    });
    expect(fare!.subtotals).toMatchObject({ afterRideDetails: 42.5, lastTaxable: 42.5, afterSaleTaxTaxable: 42.5, lastNoTaxable: 0, saleTax: 3, appliedOnBase: false, onBaseTaxList: [] });
  });

  it.each([
    ['price first', { price: 10, roundedPrice: 11, fare: 12 }, 10, 11],
    ['rounded price when price is missing', { roundedPrice: 11, fare: 12 }, 11, 11],
    ['the fare number last', { fare: 12 }, 12, 12],
    ['0 for non-finite prices', { price: Number.POSITIVE_INFINITY, roundedPrice: 'n/a' }, 0, 0],
    ['the nested fare object', { fare: { price: 7, miniumRate: 5, activeFlatRate: { name: 'JFK', price: 7 } } }, 7, 7],
  ])('reads the price: %s', (_, raw, price, roundedPrice) => {
    expect(normaliseFare(raw)).toMatchObject({ price, roundedPrice });
  });

  it('uses the fare’s own rates over the vehicle type’s and refuses what is not a fare', () => {
    expect(normaliseFare({ price: 1, rates: { stop: 9 } }, { stop: 4 })!.rates.stop).toBe(9);
    expect(normaliseFare({ price: 1 }, { stop: 4 })!.rates.stop).toBe(4);
    for (const raw of [null, 12, 'fare', [{ price: 1 }]]) expect(normaliseFare(raw)).toBeNull();
  });
});

describe('fare restoration on opening', () => {
  it.each([
    ['the first priced fare of a ratesPack list', { ratesPack: [{ price: 0 }, { price: 80 }, { price: 90 }], rateData: { price: 70 } }, 80],
    ['rateData when ratesPack has no price', { ratesPack: { price: 0 }, rateData: [{ fare: { price: 0 } }, { fare: { price: 65 } }] }, 65],
    ['ratesPack as stored when nothing is priced', { ratesPack: [{ price: 0, tip: 1 }], rateData: { price: 0 } }, 0],
    ['rateData as stored without ratesPack', { rateData: { roundedPrice: 0 } }, 0],
  ])('%s', (_, record, price) => {
    expect(restoreFare(record)?.price).toBe(price);
  });

  it('restores nothing without stored fares', () => {
    expect(restoreFare({ ratesPack: null })).toBeNull();
  });

  it.each([
    ['its stored signature', { price: 50, calculationSignature: '{"a":1}' }, {}, '{"a":1}'],
    ['the current signature when its extras are the form’s', { price: 50, extras: { childSeat: true } }, { childSeat: true }, 'current'],
    ['none when the extras differ', { price: 50, extras: { childSeat: true } }, {}, null],
  ])('a restored fare stands for %s', (_, stored, extras, expected) => {
    expect(restoredFareSignature(normaliseFare(stored), testForm(extras), 'current')).toBe(expected);
  });
});

describe('rate request and answer', () => {
  it('carries the candidate lists the current fare lacks from the stored fares', () => {
    const stored = {
      ratesPack: [{ validOverrides: [] }, { validOverrides: [{ name: 'Weekend' }], taxes: [] }],
      rateData: { taxes: [{ name: 'Airport' }], enabledTaxes: [] },
    };
    const record = withCandidateLists({ rateData: { price: 5, validOverrides: [] }, ratesPack: { price: 5, validOverrides: [] } }, { validOverrides: [] }, stored);
    expect(record['rateData']).toEqual({ price: 5, validOverrides: [], taxes: [{ name: 'Airport' }], enabledTaxes: [] });
    expect(record['ratesPack']).toEqual(record['rateData']);
    const withoutFare = withCandidateLists({ rateData: null, ratesPack: null }, null, stored);
    expect(withoutFare['rateData']).toMatchObject({ validOverrides: [{ name: 'Weekend' }] });
    expect(withCandidateLists({ rateData: null }, null, null)).toEqual({ rateData: null });
  });

  it.each([
    ['by vehicle id', { ratesPack: [{ vehicle: 'van', fare: 1 }, { vehicle: 'sedan', fare: 2 }] }, 2],
    ['by vehicle object', { data: { ratesPack: [{ vehicle: { id: 'van' }, fare: 1 }, { vehicle: { id: 'sedan' }, fare: 2 }] } }, 2],
    ['by vehicleTypeId in a bare list', [{ vehicleTypeId: 'van', fare: 1 }, { vehicleTypeId: 'sedan', fare: 3 }], 3],
    ['the first when none matches', { ratesPack: [{ vehicle: 'van', fare: 1 }, { vehicle: 'bus', fare: 2 }] }, 1],
  ])('chooses the candidate %s', (_, answer, fare) => {
    expect(chooseCandidate(answer, 'sedan')?.['fare']).toBe(fare);
  });

  it('finds no candidate in an empty or odd answer', () => {
    for (const answer of [{}, { ratesPack: [] }, 'text', null, { ratesPack: ['x'] }]) expect(chooseCandidate(answer, 'sedan')).toBeNull();
  });
});
