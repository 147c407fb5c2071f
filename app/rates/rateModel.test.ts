import { describe, expect, it } from 'vitest';
// The same company the local cloud's fare engine is tested against.
import company from '../../tests/fixtures/pricing/company.json';
import {
  markLastBandRemaining,
  mergeAddons,
  normaliseRates,
  prepareRatesForSave,
  rateCompleteness,
  validateRates,
} from './rateModel';

const vehicleType = (id: string) => company.vehicleTypes.find((entry) => entry.id === id)!;

describe('normaliseRates', () => {
  it('repairs any stored shape', () => {
    const model = normaliseRates({
      requestQuoteMode: true,
      distanceUnit: 'miles',
      base: { price: 40 },
      distance: [{ rate: 3 }, null],
      hourly: [{ upto: 1, price: 80 }, { upto: 2 }, { upto: 'x' }, { upto: 0, minutes: 0 }],
      flat: [{ price: 95 }],
      addons: [{ id: 7, enabled: 'yes', price: '' }],
      extras: { childSeat: { enabled: true } },
      custom: 'kept',
    });
    expect(model.requestQuoteEnabled && model.requestQuoteMode).toBe(true);
    expect(model.distanceUnit).toBe('mi');
    expect(model.base).toEqual({ price: 40, includedMiles: null });
    expect(model.distance).toEqual([
      { rate: 3, till: null, remaining: false },
      { rate: null, till: null, remaining: false },
    ]);
    expect(model.hourly.map((tier) => [tier.upto, tier.minutes])).toEqual([
      [1, 60],
      [2, 120],
      [3, 180],
      [4, 240],
    ]);
    expect(model.flat[0]).toEqual({ code: null, name: null, pu: null, do: null, price: 95 });
    expect(model.addons[0]).toMatchObject({ id: '7', enabled: false, price: null });
    expect(model.extras.childSeat).toEqual({ enabled: true, price: null });
    expect(model.extras.petFriendly).toEqual({ enabled: false, price: null });
    expect((model as unknown as Record<string, unknown>).custom).toBe('kept');
  });

  it('reads an empty tier list as the twelve fresh tiers', () => {
    const tiers = normaliseRates({ hourly: [] }).hourly;
    expect(tiers).toHaveLength(12);
    expect(tiers[11]).toEqual({ upto: 12, minutes: 720, price: null });
  });
});

describe('add-ons and bands', () => {
  it('appends new company add-ons disabled and keeps stored ones whose add-on is gone', () => {
    const merged = mergeAddons(
      [{ id: 'gone', enabled: true, price: 4 }, { id: 'water', enabled: true, price: 5 }],
      [{ id: 'water', name: 'Water', price: 9 }, { id: 'wifi', name: 'Wi-Fi', price: 3 }],
    );
    expect(merged.map((addon) => [addon.id, addon.enabled, addon.price])).toEqual([
      ['gone', true, 4],
      ['water', true, 5],
      ['wifi', false, null],
    ]);
  });

  it('marks only the last band as remaining', () => {
    const bands = markLastBandRemaining([
      { rate: 1, till: 5, remaining: true },
      { rate: 2, till: 10, remaining: false },
    ]);
    expect(bands.map((band) => band.remaining)).toEqual([false, true]);
    expect(markLastBandRemaining([])).toEqual([]);
  });
});

describe('validation and completeness', () => {
  it.each([
    ['a fresh model: five checks, all failing', {}, { total: 5, invalid: 5, blocking: 0, completeness: 0 }],
    ['quote mode from the legacy flag alone', { requestQuoteMode: true }, { total: 0, invalid: 0, blocking: 0, completeness: 100 }],
    ['hourly on without any price', { hourlyEnabled: true }, { total: 17, invalid: 6, blocking: 1, completeness: 65 }],
    ['a flat row with only a price', { flat: [{ price: 10 }] }, { total: 10, invalid: 9, blocking: 4, completeness: 10 }],
  ])('%s', (_name, rates, expected) => {
    const report = validateRates({ rates });
    expect([report.totalCount, report.invalidCount, report.blockingInvalidCount]).toEqual([
      expected.total,
      expected.invalid,
      expected.blocking,
    ]);
    expect(rateCompleteness({ rates })).toBe(expected.completeness);
  });

  it('flags members, rows and services', () => {
    const report = validateRates({
      rates: {
        miniumRate: 50,
        base: { price: 40, includedMiles: null },
        distance: [{ rate: 3, till: null }, { rate: null, till: 9 }],
        flat: [{ code: 'A', name: 'B', pu: 'p', do: null, price: 1 }],
        addons: [{ id: 'a', enabled: true, price: null }, { id: 'b', enabled: false }],
        waitingTime: 30,
        stop: '',
        extras: { accessible: { enabled: true, price: null } },
      },
    });
    expect(report.baseErrors).toEqual({ miniumRate: false, basePrice: false, includedMiles: true });
    expect(report.distanceRowErrors).toEqual({ 0: { rate: false, till: true }, 1: { rate: true, till: false } });
    expect(report.distanceMissingRemaining).toBe(true);
    expect(report.flatRateErrors).toEqual({ 0: { do: true } });
    expect(report.blockingTabErrors).toEqual({ hourly: 0, 'flat-rate': 1, addons: 1, extras: 1 });
    expect(report.extrasErrors).toEqual({ waitingTime: false, stop: true });
    expect(report.extrasPriceErrors).toEqual({ accessible: true });
  });

  it.each([
    ['sedan', 100],
    ['van', 67],
    ['bus', 100],
  ])('scores the shared fixture company: %s', (id, completeness) => {
    expect(rateCompleteness(vehicleType(id))).toBe(completeness);
  });
});

describe('prepareRatesForSave', () => {
  it('stores numbers, clears emptied fields and keeps the two quote flags equal', () => {
    const saved = prepareRatesForSave({
      requestQuoteEnabled: true,
      miniumRate: '',
      base: { price: '40', includedMiles: 'five' },
      distance: [{ rate: '12.5', till: '' }],
      hourly: [{ upto: 1, minutes: 60, price: '80' }],
      addons: [{ id: 'a', enabled: true, price: '5.50' }],
      extras: { childSeat: { enabled: true, price: '15' } },
      waitingTime: '30',
      stop: null,
    });
    expect(saved.requestQuoteMode).toBe(true);
    expect(saved.miniumRate).toBeNull();
    expect(saved.base).toEqual({ price: 40, includedMiles: 'five' });
    expect(saved.distance[0]).toEqual({ rate: 12.5, till: null, remaining: false });
    expect(saved.hourly[0]?.price).toBe(80);
    expect(saved.addons[0]?.price).toBe(5.5);
    expect(saved.extras.childSeat.price).toBe(15);
    expect([saved.waitingTime, saved.stop]).toEqual([30, null]);
  });
});
