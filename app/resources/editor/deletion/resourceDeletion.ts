/**
 * The order of a deletion started from the editor: a vehicle's or vehicle type's files first
 * (a failure keeps the record), then the record, then, for vehicles, the refresh of what the
 * server propagates from them (a failure there is only a warning: the record is gone).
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

export async function deleteWithFiles(
  steps: DeletionSteps,
  companyUid: string,
  definition: ResourceDefinition,
  record: Record<string, unknown>,
  recordId: string,
  confirmationName: string,
): Promise<void> {
  if (definition.key === 'fleet' || definition.key === 'vehicleTypes') await removeRecordFiles(steps.store(), definition.key, record, recordId);
  await steps.deleteResource(companyUid, definition, { ...record, id: recordId }, { confirmationName });
  if (definition.key === 'fleet' || definition.key === 'companyProfiles') {
    try {
      await steps.flushUpdate(companyUid);
    } catch (failure) {
      steps.warn(`${definition.singular} was deleted, but propagated user data could not be refreshed`, failure);
    }
  }
}
