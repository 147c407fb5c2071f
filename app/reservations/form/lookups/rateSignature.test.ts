import { describe, expect, it } from 'vitest';
import { isReadyForPricing, rateSignature } from './rateSignature';
import { testContext, testForm } from './testForm';

describe('rate signature', () => {
  it('lists the fare inputs in order, preferring route references over chosen places over texts', () => {
    const form = testForm({
      route: {
        miles: 17.2,
        pu: { reference: 'route-pu', formatted_address: 'Times Square' },
        destination: { formatted_address: 'JFK Airport' },
        stops: [{ reference: 'route-stop', formatted_address: 'Museum' }],
      },
      waypoints: [
        { key: 'a', address: '' },
        { key: 'b', address: 'Brooklyn Museum', waitingTime: '10' },
        { key: 'c', address: 'Coney Island', waitingTime: '' },
      ],
      selectedAddons: [{ id: 'wifi', qty: '2' }, { name: 'no id' }],
      promoCodes: ['save10', ' SAVE10', 'vip', ''],
      passengerQty: '',
      luggageQty: 'two',
      childSeat: true,
    });
    const context = testContext({
      places: { pickup: { reference: 'chosen-pu' }, dropoff: { reference: 'chosen-do' }, stops: { c: { reference: 'chosen-c', formatted_address: 'Coney Island, NY' } } },
      legacyTime: '2:30 PM',
    });
    expect(JSON.parse(rateSignature(form, context))).toStrictEqual({
      companyProfile: 'profile-1',
      jobType: 'service-airport',
      vehicleType: 'sedan',
      day: Date.parse('2025-07-04T18:30:00Z') / 1000,
      time: '2:30 PM',
      minutesQty: null,
      miles: 17.2,
      pu: 'route-pu',
      do: 'chosen-do',
      passengers: null,
      luggage: null,
      extras: { petFriendly: false, meetAndGreet: false, childSeat: true, accessible: false },
      addOns: [{ id: 'wifi', qty: 2 }, { id: null, qty: 0 }],
      promoCodes: ['SAVE10', 'VIP'],
      waypoints: [
        { ref: 'route-stop', addr: 'Museum', waitingTime: 10 },
        { ref: 'chosen-c', addr: 'Coney Island, NY', waitingTime: 0 },
      ],
    });
    expect(Object.keys(JSON.parse(rateSignature(testForm(), testContext())))).toEqual(
      Object.keys(JSON.parse(rateSignature(form, context))),
    );
  });

  it.each([
    ['promo code order', { promoCodes: ['B', 'A'] }, false],
    ['promo code case and repeats', { promoCodes: ['a', 'b', 'A'] }, false],
    ['the notes of an unrelated field', { flightNumber: 'AA 100' }, false],
    ['a stop without an address', { waypoints: [{ key: 'x', address: ' ' }] }, false],
    ['a new promo code', { promoCodes: ['A', 'B', 'C'] }, true],
    ['a stop', { waypoints: [{ key: 'x', address: 'Central Park' }] }, true],
    ['the time', { time: '14:31' }, true],
    ['an extra', { meetAndGreet: true }, true],
    ['an add-on quantity', { selectedAddons: [{ id: 'wifi', qty: 3 }] }, true],
    ['the vehicle', { vehicleTypeId: 'suv' }, true],
  ])('changing %s changes it: %s', (_, change, changes) => {
    const before = rateSignature(testForm({ promoCodes: ['A', 'B'], selectedAddons: [{ id: 'wifi', qty: 1 }] }), testContext());
    const after = rateSignature(testForm({ promoCodes: ['A', 'B'], selectedAddons: [{ id: 'wifi', qty: 1 }], ...change }), testContext());
    expect(after !== before).toBe(changes);
  });

  it('counts the hourly duration only for hourly services and the day only for a valid pickup', () => {
    const hourly = JSON.parse(rateSignature(testForm({ minutesQty: '150' }), testContext({ hourly: true })));
    expect(hourly.minutesQty).toBe(150);
    expect(JSON.parse(rateSignature(testForm({ time: '7.30 pm' }), testContext())).day).toBeNull();
    expect(JSON.parse(rateSignature(testForm(), testContext({ timeZone: '' }))).day).toBeNull();
  });
});

describe('readiness for pricing', () => {
  const ready = { loading: false, hasSession: true };
  it.each([
    ['a complete trip', {}, {}, true],
    ['while loading', {}, { loading: true }, false],
    ['manual pricing', { autoRate: false }, {}, false],
    ['without a session', {}, { hasSession: false }, false],
    ['without a company profile', { companyProfileId: '' }, {}, false],
    ['with an invalid zone', {}, { timeZone: 'Mars/Base' }, false],
    ['without a job', {}, { job: null }, false],
    ['without a vehicle', { vehicleTypeId: '' }, {}, false],
    ['with a skipped time', { date: '2025-03-09', time: '02:30' }, {}, false],
    ['with a blank drop-off', { dropoff: '   ' }, {}, false],
  ])('%s', (_, formChange, contextChange, expected) => {
    expect(isReadyForPricing(testForm(formChange), { ...testContext(), ...ready, ...contextChange })).toBe(expected);
  });
});
