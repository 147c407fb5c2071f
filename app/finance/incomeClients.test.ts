import { describe, expect, it } from 'vitest';
import { incomeClientChoices, reservationsOfClients } from './incomeClients';

describe('income client choices', () => {
  it('lists company clients first, adds reservation-only clients, sorted by label', () => {
    const choices = incomeClientChoices(
      [
        { id: 'c2', companyName: 'Zenith Corp', email: 'z@example.com', phone: '+1 212 555 0100' },
        { uid: 'c1', firstName: 'Ada', lastName: 'Lovelace' },
        {},
      ],
      [
        { client: { id: 'c1', name: 'Renamed' } },
        { client: 'c3', passenger: { firstName: 'Bob' } },
        { passenger: { uid: 'c4' } },
      ],
    );
    expect(choices).toEqual([
      { value: 'c1', label: 'Ada Lovelace' },
      { value: 'c3', label: 'Bob' },
      { value: 'c4', label: 'Unknown client' },
      { value: 'c2', label: 'Zenith Corp', subtitle: 'z@example.com · +1 212 555 0100' },
    ]);
  });

  it('keeps the reservations of the chosen clients, or all without a choice', () => {
    const reservations = [{ id: 'a', client: 'c1' }, { id: 'b', clientId: 'c2' }];
    expect(reservationsOfClients(reservations, ['c2']).map((r) => r.id)).toEqual(['b']);
    expect(reservationsOfClients(reservations, [])).toHaveLength(2);
  });
});
