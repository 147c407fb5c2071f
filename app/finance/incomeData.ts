// The income figures of a pickup period, read from the reservation repository's day range and
// named with the statuses of the company resources store. The statuses decide which
// reservations count (a cancelled one does not) and how a status shows, so a summary is always
// computed from the period's reservations at the moment it is read: inside a Vue `computed` it
// follows the store, and a view opened while the store is still loading corrects itself.
import { listReservationsByDay, watchReservationsByDay } from '../reservations/reservationRepository';
import type { ReservationRecord, StatusRecord } from '../reservations/reservationRecord';
import { companyResources, loadCompanyResources } from '../resources/store/companyResourcesStore';
import {
  filterByCompanyProfile,
  primaryCurrencySummary as primaryOf,
  summarizeIncome,
  type CurrencySummary,
  type IncomeSummary,
} from './incomeSummary';

/** The reservations of a pickup period, before any status is applied. */
export interface IncomePeriodReservations {
  reservations: readonly ReservationRecord[];
  from: number;
  to: number;
}

function knownStatuses(): StatusRecord[] {
  return companyResources.statuses as unknown as StatusRecord[];
}

/** The summary of a period with the store's current statuses. */
export function summarizePeriod(period: IncomePeriodReservations): IncomeSummary {
  return summarizeIncome(period.reservations, period.from, period.to, knownStatuses());
}

export async function loadIncomeReservations(from: number, to: number, companyProfileId = ''): Promise<IncomePeriodReservations> {
  return { reservations: filterByCompanyProfile(await listReservationsByDay(from, to), companyProfileId), from, to };
}

export function watchIncomeReservations(
  from: number,
  to: number,
  companyProfileId: string,
  onPeriod: (period: IncomePeriodReservations) => void,
  onError: (failure: Error) => void,
): () => void {
  return watchReservationsByDay(
    from,
    to,
    (reservations) => onPeriod({ reservations: filterByCompanyProfile(reservations, companyProfileId), from, to }),
    onError,
  );
}

export async function loadIncome(from: number, to: number, companyProfileId = ''): Promise<IncomeSummary> {
  return summarizePeriod(await loadIncomeReservations(from, to, companyProfileId));
}

export function subscribeIncome(
  from: number,
  to: number,
  companyProfileId: string,
  onSummary: (summary: IncomeSummary) => void,
  onError: (failure: Error) => void,
): () => void {
  return watchIncomeReservations(from, to, companyProfileId, (period) => onSummary(summarizePeriod(period)), onError);
}

/** Starts the company resources store; income still shows without it (status ids name themselves). */
export async function loadIncomeResources(): Promise<void> {
  try {
    await loadCompanyResources();
  } catch {
    // Failures are ignored: the figures recompute whenever the store fills later.
  }
}

/** The default company profile's currency summary, else the first one. */
export function primaryCurrencySummary(summary: IncomeSummary | null | undefined): CurrencySummary | undefined {
  return primaryOf(summary, companyResources.companyProfiles);
}

/** Income statuses, by the same rule as the summary, for re-summarising a client selection. */
export function incomeStatuses(): StatusRecord[] {
  return knownStatuses();
}
