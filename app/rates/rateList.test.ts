import { describe, expect, it } from 'vitest';
import { normaliseRates } from './rateModel';
import {
  capacityLine,
  firstPicture,
  rateProgress,
  rollbackQuoteMode,
  searchRateRecords,
  vehicleTypeName,
  withQuoteMode,
  type RateListRecord,
} from './rateList';

const vehicle = (id: string, members: Record<string, unknown> = {}, rates: unknown = {}): RateListRecord => ({
  id,
  ...members,
  rates: normaliseRates(rates),
});

describe('rate list rows', () => {
  it.each([
    [{ type: 'Sedan', name: 'x' }, 'Sedan'],
    [{ type: ' ', name: 'Van' }, 'Van'],
    [{}, 'Untitled vehicle type'],
  ])('names %j', (members, name) => expect(vehicleTypeName(members)).toBe(name));

  it('writes the capacity with dashes for unknown counts and finds the first picture', () => {
    expect(capacityLine({ passengers: 3, luggage: 0 })).toBe('3 passengers · — luggage');
    expect(firstPicture({ pictures: ['', 'b.png'] })).toBe('b.png');
    expect(firstPicture({ pictures: 'a.png' })).toBe('');
  });

  it.each([
    ['quote mode', { requestQuoteMode: true }, { completeness: 100, status: 'Quote mode ready', validation: 'All fields validated' }],
    ['a fresh model', {}, { completeness: 0, status: 'Rate setup in progress', validation: '5 invalid fields' }],
    [
      'one field missing',
      { miniumRate: 1, base: { price: 1, includedMiles: 1 }, waitingTime: 1 },
      { completeness: 80, status: 'Rate setup in progress', validation: '1 invalid field' },
    ],
    [
      'complete',
      { miniumRate: 1, base: { price: 1, includedMiles: 1 }, waitingTime: 1, stop: 2 },
      { completeness: 100, status: 'Rates complete', validation: 'All fields validated' },
    ],
  ])('progress for %s', (_name, rates, expected) => {
    const progress = rateProgress(vehicle('v', {}, rates));
    expect(progress).toMatchObject(expected);
    expect(progress.degrees).toBe(expected.completeness * 3.6);
  });

  it('searches the whole record as text', () => {
    const records = [vehicle('a', { type: 'Sedan' }), vehicle('b', { type: 'Van' }, { distanceUnit: 'km' })];
    expect(searchRateRecords(records, '  SEDAN ').map((record) => record.id)).toEqual(['a']);
    expect(searchRateRecords(records, '"km"').map((record) => record.id)).toEqual(['b']);
    expect(searchRateRecords(records, '')).toHaveLength(2);
    // A record replaced by a live change or a toggle is searched by its new content.
    const quoted = [withQuoteMode(records[0]!, true), records[1]!];
    expect(searchRateRecords(records, '"requestquoteenabled":true')).toEqual([]);
    expect(searchRateRecords(quoted, '"requestquoteenabled":true').map((record) => record.id)).toEqual(['a']);
  });
});

describe('quote switch rollback', () => {
  it('restores the previous value only while the row still shows the failed one', () => {
    const turnedOn = [withQuoteMode(vehicle('a'), true), vehicle('b')];
    const rolledBack = rollbackQuoteMode(turnedOn, 'a', true);
    expect(rolledBack[0]?.rates).toMatchObject({ requestQuoteEnabled: false, requestQuoteMode: false });
    expect(rolledBack[1]).toBe(turnedOn[1]);

    const toggledAgain = [withQuoteMode(vehicle('a'), false)];
    expect(rollbackQuoteMode(toggledAgain, 'a', true)[0]).toBe(toggledAgain[0]);
  });
});
