/**
 * The order of a deletion started from the editor: a vehicle's or vehicle type's files first
 * (a failure keeps the record), then the record with the typed confirmation, then, for company
 * profiles and vehicles, the refresh of what the server propagates from them (a failure there
 * is only a warning: the record is gone), and last the domain clean-up warnings a company
 * profile's deletion may report.
 */
import type { ResourceDefinition } from '../../catalog/resourceTypes';
import type { FileStore } from '../vehicles/vehicleFileCleanup';
import { removeRecordFiles } from '../vehicles/vehicleFileCleanup';

export interface DeletionSteps {
  store(): FileStore<unknown>;
  deleteResource(companyUid: string, definition: ResourceDefinition, record: { id?: string }, options: { confirmationName?: string }): Promise<unknown>;
  flushUpdate(companyUid: string): Promise<unknown>;
  warn(message: string, detail?: unknown): void;
}

/** The `websiteDomainSync` of a deletion answer when it reports a failed clean-up, else null. */
export function domainCleanupFailure(answer: unknown): Record<string, unknown> | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const sync = (answer as Record<string, unknown>)['websiteDomainSync'];
  if (typeof sync !== 'object' || sync === null) return null;
  const report = sync as Record<string, unknown>;
  return report['firebaseAuthError'] || report['databaseError'] ? report : null;
}

export async function runDeletion(
  steps: DeletionSteps,
  companyUid: string,
  definition: ResourceDefinition,
  record: Record<string, unknown>,
  recordId: string,
  confirmationName: string,
): Promise<void> {
  if (definition.key === 'fleet' || definition.key === 'vehicleTypes') await removeRecordFiles(steps.store(), definition.key, record, recordId);
  const answer = await steps.deleteResource(companyUid, definition, { ...record, id: recordId }, { confirmationName });
  if (definition.key === 'fleet' || definition.key === 'companyProfiles') {
    try {
      await steps.flushUpdate(companyUid);
    } catch (failure) {
      steps.warn(`${definition.singular} was deleted, but propagated user data could not be refreshed`, failure);
    }
  }
  const cleanup = domainCleanupFailure(answer);
  if (cleanup) steps.warn('Company profile domain cleanup warnings', cleanup);
}
