import { describe, expect, it } from 'vitest';
import company from '../../../tests/fixtures/pricing/company.json';
import { normaliseRates, validateRates, type DistanceBand, type RateAddon } from '../rateModel';
import {
  bandFromValues,
  blockingSaveProblem,
  convertDistanceUnit,
  hourlyTierTexts,
  remainingTillText,
  summaryTexts,
  tabBadges,
  withAddedBand,
  withCompanyAddons,
  withoutBand,
  withRemainingBand,
} from './rateDetail';

const band = (rate: unknown, till: unknown, remaining = false): DistanceBand => ({ rate, till, remaining });
const complete = company.vehicleTypes.find((entry) => entry.id === 'sedan')!.rates;

describe('tab badges, summary and the save check', () => {
  it.each([
    {
      name: 'a fresh model',
      rates: {},
      counts: [3, 0, 0, 0, 2],
      statuses: ['3 issues', 'Complete', 'Complete', 'Complete', '2 issues'],
      summary: { invalid: '5 invalid fields', blocking: 'Ready to update' },
      problem: null,
    },
    {
      name: 'hourly on with twelve tiers and no price',
      rates: { ...complete, hourlyEnabled: true, hourly: [] },
      counts: [0, 1, 0, 0, 0],
      statuses: ['Complete', '1 issue', 'Complete', 'Complete', 'Complete'],
      summary: { invalid: '1 invalid field', blocking: '1 must be fixed before saving' },
      problem: { tab: 'hourly', message: 'Fix 1 required field before updating rates.' },
    },
    {
      name: 'a flat row with only a price (and an enabled add-on without one)',
      rates: { ...complete, flat: [{ price: 10 }], addons: [{ id: 'wifi', enabled: true }] },
      counts: [0, 0, 4, 1, 0],
      statuses: ['Complete', 'Complete', '4 issues', '1 issue', 'Complete'],
      summary: { invalid: '5 invalid fields', blocking: '5 must be fixed before saving' },
      problem: { tab: 'flat-rate', message: 'Fix 5 required fields before updating rates.' },
    },
    {
      name: 'a flat row without its drop-off and no waiting time',
      rates: { ...complete, waitingTime: null, flat: [{ code: 'A', name: 'B', pu: 'jfk', do: null, price: 95 }] },
      counts: [0, 0, 1, 0, 1],
      statuses: ['Complete', 'Complete', '1 issue', 'Complete', '1 issue'],
      summary: { invalid: '2 invalid fields', blocking: '1 must be fixed before saving' },
      problem: { tab: 'flat-rate', message: 'Fix 1 required field before updating rates.' },
    },
    {
      name: 'quote mode over missing prices',
      rates: { requestQuoteEnabled: true, flat: [{ price: 10 }], hourlyEnabled: true },
      counts: [0, 0, 0, 0, 0],
      statuses: ['Complete', 'Complete', 'Complete', 'Complete', 'Complete'],
      summary: { invalid: '0 invalid fields', blocking: 'Ready to update' },
      problem: null,
    },
  ])('$name', ({ rates, counts, statuses, summary, problem }) => {
    const report = validateRates({ rates });
    const badges = tabBadges(report);
    expect(badges.map((badge) => badge.id)).toEqual(['distance', 'hourly', 'flat-rate', 'addons', 'extras']);
    expect(badges.map((badge) => badge.count)).toEqual(counts);
    expect(badges.map((badge) => badge.status)).toEqual(statuses);
    expect(summaryTexts(report)).toEqual(summary);
    expect(blockingSaveProblem(report)).toEqual(problem);
  });
});

describe('distance bands', () => {
  it.each([
    ['after the included distance, then each limit', 5, [band(3, 20), band(2.5, 40.5), band(2, null, true)], [6, 21, 41.5]],
    ['empty where the value before is not a number', null, [band(3, ''), band(2, 'x'), band(1, null, true)], [null, null, null]],
    ['kilometres without floating noise', 16.09344, [band(1.864114, 32.18688)], [17.09344]],
  ])('"From" values: %s', (_name, included, bands, expected) => {
    expect(bandFromValues(included, bands)).toEqual(expected);
  });

  it('names the open-ended band by the limit before it, 0 when that is empty', () => {
    const bands = [band(3, 20), band(2, null, true)];
    expect(remainingTillText(5, bands, 1, 'mi')).toBe('Trips greater than 20 mi');
    expect(remainingTillText(8, bands, 0, 'km')).toBe('Trips greater than 8 km');
    expect(remainingTillText(null, bands, 0, 'mi')).toBe('Trips greater than 0 mi');
  });

  it('keeps exactly one open-ended band through adding, deleting and switching', () => {
    const added = withAddedBand([band(3, 20, true)]);
    expect(added.map((entry) => entry.remaining)).toEqual([false, true]);
    // Deleting the remaining band makes the new last band remaining.
    expect(withoutBand([band(3, 20), band(2, 40), band(1, null, true)], 2).map((entry) => entry.remaining)).toEqual([false, true]);
    const three = [band(3, 20), band(2, 40), band(1, null, true)];
    expect(withRemainingBand(three, 0, true).map((entry) => entry.remaining)).toEqual([true, false, false]);
    expect(withRemainingBand(three, 2, false).map((entry) => entry.remaining)).toEqual([false, false, false]);
  });
});

describe('the unit switch', () => {
  const miles = { distanceUnit: 'mi' as const, base: { price: 40, includedMiles: 10 }, distance: [band(3, 20), band(2, '', true)] };

  it('keeps prices the same and comes back to the typed values within six decimals', () => {
    const kilometres = convertDistanceUnit(miles, 'km');
    expect(kilometres.distanceUnit).toBe('km');
    expect(kilometres.base).toEqual({ price: 40, includedMiles: 16.09344 });
    expect(kilometres.distance).toEqual([band(1.864114, 32.18688), band(1.242742, '', true)]);
    const back = convertDistanceUnit(kilometres, 'mi');
    expect(back.base.includedMiles).toBe(10);
    expect(back.distance.map((entry) => [entry.rate, entry.till])).toEqual([
      [3.000001, 20],
      [1.999999, ''],
    ]);
    // The stored model is left alone; choosing the unit it already has changes nothing.
    expect(miles.base.includedMiles).toBe(10);
    expect(convertDistanceUnit(miles, 'mi')).toEqual(miles);
  });

  it.each([
    ['blank values', null, null],
    ['numeric text', '12.5', 20.11680],
    ['text that is not a number', 'ten', 'ten'],
  ])('converts %s sensibly', (_name, included, expected) => {
    expect(convertDistanceUnit({ ...miles, base: { price: 1, includedMiles: included } }, 'km').base.includedMiles).toBe(expected);
  });
});

describe('hourly tiers', () => {
  it('titles the first tier by its hours and later ones by their range', () => {
    const texts = hourlyTierTexts(normaliseRates({}).hourly.slice(0, 2));
    expect(texts).toEqual([
      { title: 'Up to 1 hour', note: 'Hourly price up to 60 minutes' },
      { title: 'From hour 1 to 2', note: 'Hourly price from minute 60 to 120' },
    ]);
  });
});

describe('live add-on merging', () => {
  it('appends new company add-ons and never replaces an entry being edited', () => {
    const editing: RateAddon = { id: 'water', name: 'Water', enabled: true, price: '' }; // price just cleared
    const addons = [editing];
    expect(withCompanyAddons(addons, [{ id: 'water', name: 'Water, renamed', price: 9 }])).toBe(addons);
    const merged = withCompanyAddons(addons, [
      { id: 'water', name: 'Water, renamed', price: 9 },
      { id: 'wifi', name: 'Wi-Fi', price: 3, enabled: true },
    ]);
    expect(merged[0]).toBe(editing);
    expect(merged[0]).toEqual({ id: 'water', name: 'Water', enabled: true, price: '' });
    expect(merged[1]).toMatchObject({ id: 'wifi', name: 'Wi-Fi', enabled: false, price: null });
  });
});
