// The income figures of a pickup period, read from the reservation repository's day range and
// named with the statuses of the company resources store.
import { listReservationsByDay, watchReservationsByDay } from '../reservations/reservationRepository';
import type { ReservationRecord, StatusRecord } from '../reservations/reservationRecord';
import { companyResources } from '../resources/companyResourcesStore';
import {
  filterByCompanyProfile,
  primaryCurrencySummary as primaryOf,
  summarizeIncome,
  type CurrencySummary,
  type IncomeSummary,
} from './incomeSummary';

function knownStatuses(): StatusRecord[] {
  return companyResources.statuses as unknown as StatusRecord[];
}

function summaryOf(reservations: readonly ReservationRecord[], from: number, to: number, companyProfileId: string): IncomeSummary {
  return summarizeIncome(filterByCompanyProfile(reservations, companyProfileId), from, to, knownStatuses());
}

export async function loadIncome(from: number, to: number, companyProfileId = ''): Promise<IncomeSummary> {
  return summaryOf(await listReservationsByDay(from, to), from, to, companyProfileId);
}

export function subscribeIncome(
  from: number,
  to: number,
  companyProfileId: string,
  onSummary: (summary: IncomeSummary) => void,
  onError: (failure: Error) => void,
): () => void {
  return watchReservationsByDay(from, to, (reservations) => onSummary(summaryOf(reservations, from, to, companyProfileId)), onError);
}

/** The default company profile's currency summary, else the first one. */
export function primaryCurrencySummary(summary: IncomeSummary | null | undefined): CurrencySummary | undefined {
  return primaryOf(summary, companyResources.companyProfiles);
}

/** Income statuses, by the same rule as the summary, for re-summarising a client selection. */
export function incomeStatuses(): StatusRecord[] {
  return knownStatuses();
}
