/**
 * The airline table behind the "Airline" field: the OpenFlights list, cleaned when it was built
 * (scripts/build-airline-table.mjs) and kept out of the main bundle until a field is first used.
 */

/** One airline of the bundled table. */
export interface AirlineRecord {
  id: string;
  name: string;
  alias: string;
  iata: string;
  icao: string;
  callsign: string;
  country: string;
  /** "Y" or "N"; inactive airlines are offered too. */
  active: string;
}

export const EMPTY_QUERY_OFFERS = 10;
export const MAX_OFFERS = 100;

let table: Promise<AirlineRecord[]> | null = null;

/** The airline table, loaded once for every field; a failed load is tried again next time. */
export function loadAirlineTable(): Promise<AirlineRecord[]> {
  table ??= import('./airlines.json').then(
    (module) => (module.default as AirlineRecord[]).filter((record) => record.name !== ''),
    (failure: unknown) => {
      table = null;
      throw failure;
    },
  );
  return table;
}

/**
 * The offers for a query: the first 10 airlines when it is empty; else, in table order and at
 * most 100, those whose name contains it or whose IATA or ICAO code is it.
 */
export function matchAirlines(airlines: readonly AirlineRecord[], query: string): AirlineRecord[] {
  const needle = query.trim().toLowerCase();
  if (needle === '') return airlines.slice(0, EMPTY_QUERY_OFFERS);
  const offers: AirlineRecord[] = [];
  for (const airline of airlines) {
    if (
      airline.name.toLowerCase().includes(needle) ||
      airline.iata.toLowerCase() === needle ||
      airline.icao.toLowerCase() === needle
    ) {
      offers.push(airline);
      if (offers.length === MAX_OFFERS) break;
    }
  }
  return offers;
}

/** "AAL · AA", one code alone, or "—" without codes. */
export function airlineCodesText(airline: Pick<AirlineRecord, 'iata' | 'icao'>): string {
  const codes = [airline.icao, airline.iata].filter((code) => code !== '');
  return codes.length > 0 ? codes.join(' · ') : '—';
}
