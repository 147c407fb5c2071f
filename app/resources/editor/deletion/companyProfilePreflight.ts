/**
 * What the company API reports before a company profile is deleted, read defensively: the
 * counts arrive from the server and are shown as numbers not below 0 (0 when absent or not a
 * number), and a refusal that names blockers turns the result into a blocked one.
 */
import { ApiError } from '../../../core/api/apiError';

export interface DeletionBlocker {
  message: string;
}

export interface CompanyProfilePreflight {
  canDelete: boolean;
  /** The exact name the user types to confirm. */
  companyProfileName: string;
  blockers: DeletionBlocker[];
  impact: Record<string, unknown>;
}

export interface ImpactLines {
  preserved: string[];
  removed: string[];
  /** The domain whose access goes when no other profile uses it; '' when there is none. */
  websiteDomain: string;
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

/** A count as shown: a finite number not below 0, else 0. */
export function shownCount(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? Math.max(0, value) : 0;
}

/** The entries of a `blockers` list that carry a text message; null when there is no list. */
export function readBlockers(value: unknown): DeletionBlocker[] | null {
  if (!Array.isArray(value)) return null;
  return value.flatMap((entry) => (isRecord(entry) && typeof entry['message'] === 'string' ? [{ message: entry['message'] }] : []));
}

export function readPreflight(answer: unknown): CompanyProfilePreflight {
  const data = isRecord(answer) ? answer : {};
  const blockers = readBlockers(data['blockers']) ?? [];
  return {
    canDelete: data['canDelete'] === true && blockers.length === 0,
    companyProfileName: typeof data['companyProfileName'] === 'string' ? data['companyProfileName'] : '',
    blockers,
    impact: isRecord(data['impact']) ? data['impact'] : {},
  };
}

/** The name to type: only a deletable profile asks for one. */
export function preflightTextToType(preflight: CompanyProfilePreflight | null): string {
  return preflight?.canDelete ? preflight.companyProfileName : '';
}

export function impactLines(preflight: CompanyProfilePreflight): ImpactLines {
  const impact = preflight.impact;
  const selected = isRecord(impact['selectedResources']) ? impact['selectedResources'] : {};
  const domain = impact['websiteDomain'];
  return {
    preserved: [
      `${shownCount(impact['ownerReservations'])} owner reservations and their saved company-profile snapshots`,
      `Shared service types (${shownCount(selected['serviceTypes'])}), vehicle types (${shownCount(selected['vehicleTypes'])}), and merchant accounts (${shownCount(selected['merchantAccounts'])})`,
    ],
    removed: [
      `${shownCount(impact['areas'])} covered-area records`,
      `${shownCount(impact['dispatcherProfiles'])} dispatcher profile mirrors and ${shownCount(impact['dispatcherReservations'])} mirrored reservations`,
      `${shownCount(impact['autoBookers'])} auto-booker profile links`,
    ],
    websiteDomain: typeof domain === 'string' ? domain.trim() : '',
  };
}

/** The blockers a refused deletion names, or null when the failure is not such a refusal. */
export function refusalBlockers(failure: unknown): DeletionBlocker[] | null {
  if (!(failure instanceof ApiError) || !isRecord(failure.data)) return null;
  const blockers = readBlockers(failure.data['blockers']);
  return blockers && blockers.length > 0 ? blockers : null;
}

/** The shown result after the server refused with blockers: no longer deletable. */
export function blockedBy(preflight: CompanyProfilePreflight, blockers: DeletionBlocker[]): CompanyProfilePreflight {
  return { ...preflight, canDelete: false, blockers };
}
