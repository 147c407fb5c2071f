/** Choices of the income view's client filter. */
import type { ReservationRecord } from '../reservations/reservationRecord';
import { incomeClientId, incomeName } from './incomeSummary';

export interface IncomeClientChoice {
  value: string;
  label: string;
  subtitle?: string;
}

function clientName(value: unknown): string {
  return incomeName(value, 'Unknown client');
}

/** The company's clients first, then clients only known from the loaded reservations; by label. */
export function incomeClientChoices(
  clients: readonly Record<string, unknown>[],
  reservations: readonly ReservationRecord[],
): IncomeClientChoice[] {
  const choices: IncomeClientChoice[] = [];
  const seen = new Set<string>();
  for (const client of clients) {
    const value = String(client['id'] || client['uid'] || '');
    if (!value || seen.has(value)) continue;
    seen.add(value);
    const subtitle = [client['email'], client['phone']]
      .filter((part) => typeof part === 'string' && part.trim() !== '')
      .join(' · ');
    choices.push(subtitle ? { value, label: clientName(client), subtitle } : { value, label: clientName(client) });
  }
  for (const reservation of reservations) {
    const value = incomeClientId(reservation);
    if (!value || seen.has(value)) continue;
    seen.add(value);
    const client = reservation.client;
    choices.push({ value, label: clientName(client && typeof client === 'object' ? client : reservation.passenger) });
  }
  return choices.sort((a, b) => a.label.localeCompare(b.label, 'en-US'));
}

/** The reservations of the chosen clients; no choice keeps them all. */
export function reservationsOfClients(
  reservations: readonly ReservationRecord[],
  clientIds: readonly string[],
): ReservationRecord[] {
  if (clientIds.length === 0) return [...reservations];
  const wanted = new Set(clientIds);
  return reservations.filter((reservation) => wanted.has(incomeClientId(reservation)));
}
