/** The TLC readiness check of a dispatching-base trip: request, results and what they mean for the dialog. */
import type { Candidate } from './candidates';
import { requestedVehicle, userKey } from './candidates';

export interface PreflightResult {
  driverUid: string;
  status: string;
  code: string;
  message: string;
}

const STATUS_LABELS: Record<string, string> = {
  checking: 'Checking TLC',
  blocked: 'TLC blocked',
  unavailable: 'TLC unavailable',
  official_check_required: 'Official check pending',
  eligible: 'TLC eligible',
  not_applicable: 'Not a TLC trip',
};

export const VEHICLE_SELECTION_REQUIRED = 'TLC_VEHICLE_SELECTION_REQUIRED';

export function preflightLabel(status: string): string {
  return STATUS_LABELS[status] ?? 'TLC status unknown';
}

export function isBlockedResult(result: PreflightResult | undefined): boolean {
  return Boolean(result) && (result?.status === 'blocked' || result?.status === 'unavailable') && result?.code !== VEHICLE_SELECTION_REQUIRED;
}

/** Whether "Verify official eligibility" is offered for a result. */
export function canVerifyOfficially(result: PreflightResult | undefined): boolean {
  return result?.status === 'official_check_required' || result?.status === 'unavailable';
}

export function preflightBody(tenantUid: string, candidates: readonly Candidate[], live: boolean) {
  return {
    userReservationTenantUid: tenantUid,
    liveOfficialCheck: live,
    candidates: candidates.map((candidate) => ({
      driverUid: userKey(candidate),
      selectedVehicle: requestedVehicle(candidate) ?? { id: null, name: '' },
    })),
  };
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : value === null || value === undefined ? '' : String(value);
}

/** The results of an answer (`results`, else `data.results`); entries without a driver are dropped. */
export function readPreflightResults(answer: unknown): PreflightResult[] {
  const members = answer && typeof answer === 'object' ? (answer as Record<string, unknown>) : {};
  const data = members['data'] && typeof members['data'] === 'object' ? (members['data'] as Record<string, unknown>) : {};
  const list = Array.isArray(members['results']) ? members['results'] : Array.isArray(data['results']) ? data['results'] : [];
  return list.flatMap((entry) => {
    if (!entry || typeof entry !== 'object') return [];
    const row = entry as Record<string, unknown>;
    const driverUid = text(row['driverUid']);
    return driverUid ? [{ driverUid, status: text(row['status']), code: text(row['code']), message: text(row['message']) }] : [];
  });
}

/** A later answer overwrites the results of the drivers it names. */
export function mergePreflightResults(held: Readonly<Record<string, PreflightResult>>, fresh: readonly PreflightResult[]): Record<string, PreflightResult> {
  const next = { ...held };
  for (const result of fresh) next[result.driverUid] = result;
  return next;
}

export interface ReadinessBanner {
  title: string;
  text: string;
  tone: 'error' | 'warning' | 'success' | 'neutral';
}

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

export function readinessBanner(results: readonly PreflightResult[], checking: boolean): ReadinessBanner {
  if (checking) {
    return { title: 'Checking TLC assignment readiness', text: 'Current driver and persisted-vehicle eligibility is being checked.', tone: 'neutral' };
  }
  const blocked = results.filter(isBlockedResult).length;
  if (blocked > 0) {
    return {
      title: `${blocked} TLC assignment ${plural(blocked, 'blocker', 'blockers')}`,
      text: 'Review the affected driver cards before sending or assigning.',
      tone: 'error',
    };
  }
  if (results.some((result) => result.status === 'unavailable')) {
    return { title: 'Official TLC verification unavailable', text: 'Assignment stays disabled until a current official check succeeds.', tone: 'warning' };
  }
  const pending = results.filter((result) => result.status === 'official_check_required').length;
  if (pending > 0) {
    return {
      title: `${pending} official TLC ${plural(pending, 'check', 'checks')} pending`,
      text: 'Use Verify official eligibility on the affected driver cards.',
      tone: 'warning',
    };
  }
  const eligible = results.filter((result) => result.status === 'eligible').length;
  if (eligible > 0) {
    return {
      title: `${eligible} officially TLC eligible ${plural(eligible, 'driver', 'drivers')}`,
      text: 'Eligibility is specific to this reservation and selected vehicle.',
      tone: 'success',
    };
  }
  return { title: 'TLC assignment readiness', text: 'Eligibility will appear on each driver card.', tone: 'neutral' };
}
