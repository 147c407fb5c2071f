import { describe, expect, it } from 'vitest';
import { airlineCodesText, loadAirlineTable, matchAirlines, type AirlineRecord } from './airlines';

const airline = (name: string, iata: string, icao: string): AirlineRecord => ({
  id: name,
  name,
  alias: '',
  iata,
  icao,
  callsign: '',
  country: '',
  active: 'Y',
});

describe('airline table', () => {
  it('is the cleaned OpenFlights list, loaded once', async () => {
    const first = loadAirlineTable();
    expect(loadAirlineTable()).toBe(first);
    const table = await first;
    expect(table).toHaveLength(6162);
    const placeholders = table.filter(
      (record) => Object.values(record).includes('\\N') || record.iata === '-' || record.icao === 'N/A' || record.name === '',
    );
    expect(placeholders).toEqual([]);
    expect(table.some((record) => record.active === 'N')).toBe(true);
  });

  it.each([
    ['aal', 'American Airlines'],
    ['AA', 'American Airlines'],
    ['  dlh ', 'Lufthansa'],
  ])('"%s" offers %s', async (query, name) => {
    const names = matchAirlines(await loadAirlineTable(), query).map((record) => record.name);
    expect(names).toContain(name);
  });
});

describe('airline matching', () => {
  const table = [
    airline('Alpha Air', 'AP', 'ALP'),
    airline('Beta Airways', 'BA', 'BAW'),
    airline('Alphabet Cargo', '', 'ABC'),
    ...Array.from({ length: 150 }, (_, index) => airline(`Charter ${index}`, '', '')),
  ];

  it.each([
    ['', ['Alpha Air', 'Beta Airways', 'Alphabet Cargo', 'Charter 0', 'Charter 1', 'Charter 2', 'Charter 3', 'Charter 4', 'Charter 5', 'Charter 6']],
    ['alpha', ['Alpha Air', 'Alphabet Cargo']],
    ['baw', ['Beta Airways']],
    ['ba', ['Beta Airways']],
    ['abc', ['Alphabet Cargo']],
    ['AP', ['Alpha Air']],
    ['zzz', []],
  ])('"%s"', (query, names) => {
    expect(matchAirlines(table, query).map((record) => record.name)).toEqual(names);
  });

  it('offers at most 100 in table order', () => {
    const offers = matchAirlines(table, 'charter');
    expect(offers).toHaveLength(100);
    expect(offers[99]!.name).toBe('Charter 99');
  });

  it.each([
    [{ iata: 'AA', icao: 'AAL' }, 'AAL · AA'],
    [{ iata: '', icao: 'ABC' }, 'ABC'],
    [{ iata: 'Q5', icao: '' }, 'Q5'],
    [{ iata: '', icao: '' }, '—'],
  ])('codes of %j', (codes, text) => {
    expect(airlineCodesText(codes)).toBe(text);
  });
});
