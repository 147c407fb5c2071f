/** What the editor changes by itself when certain fields change. */
import type { FormState } from '../catalog/resourceTypes';
import { toNumberOrNull } from '../catalog/fieldValues';

/**
 * A service type copies its `type` from the chosen job type; an hourly service needs a positive
 * minimum (1 when it has none), any other service has none. Nothing changes while the chosen job
 * type's record is not among the options.
 */
export function serviceTypeFromJobType(state: FormState, jobTypes: readonly Record<string, unknown>[]): FormState | null {
  const chosen = state['jobType'];
  if (chosen === undefined || chosen === null || chosen === '') return null;
  const jobType = jobTypes.find((record) => String(record['id'] ?? '') === String(chosen));
  if (!jobType) return null;
  const type = jobType['type'] === undefined || jobType['type'] === null ? '' : String(jobType['type']);
  if (type === 'Hourly') {
    const hours = toNumberOrNull(state['hourlyMinHours']);
    return { type, hourlyMinHours: hours !== null && hours > 0 ? state['hourlyMinHours'] : 1 };
  }
  return { type, hourlyMinHours: null };
}

/** Marks kept after an edit: only those whose field is still missing (or whose issue remains). */
export function remainingInvalidKeys(marked: ReadonlySet<string>, stillWrong: (key: string) => boolean): Set<string> {
  return new Set([...marked].filter(stillWrong));
}
