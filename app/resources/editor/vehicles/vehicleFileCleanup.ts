/**
 * Removing stored files: the replaced ones after a save, and all of a record's files before the
 * record itself is deleted. Storage is reached through `FileStore` so the order and the
 * counting of failures can be checked without a server.
 */

/** The storage operations the clean-up needs; `reference` throws on an address it cannot read. */
export interface FileStore<Ref> {
  reference(address: string): Ref;
  fullPath(reference: Ref): string;
  remove(reference: Ref): Promise<void>;
  /** Every file under the vehicle's folder, sub-folders included. */
  listVehicleFolder(vehicleId: string): Promise<Ref[]>;
}

const OBJECT_NOT_FOUND = 'storage/object-not-found';

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function texts(value: unknown): string[] {
  const items = Array.isArray(value) ? value : [value];
  return items.filter((item): item is string => typeof item === 'string' && item.trim() !== '').map((item) => item.trim());
}

/** The distinct stored addresses of a vehicle type's or vehicle's files. */
export function storedFileAddresses(kind: 'vehicleTypes' | 'fleet', record: Record<string, unknown>): string[] {
  const found = [...texts(record['pictures']), ...texts(record['picture']), ...texts(record['image'])];
  if (kind === 'fleet') {
    const documents = record['documents'];
    const entries = Array.isArray(documents) ? documents : isObject(documents) ? Object.values(documents) : [];
    for (const entry of entries) if (isObject(entry)) found.push(...texts(entry['storage']));
    const licenses = Array.isArray(record['otherLicenses']) ? record['otherLicenses'] : [];
    for (const license of licenses) {
      if (!isObject(license)) continue;
      found.push(...texts(license['storage']));
      if (isObject(license['attachment'])) found.push(...texts(license['attachment']['storage']));
    }
  }
  return [...new Set(found)];
}

function errorCode(failure: unknown): string {
  return isObject(failure) && typeof failure['code'] === 'string' ? failure['code'] : '';
}

function reasonOf(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

async function removeAll<Ref>(store: FileStore<Ref>, references: readonly Ref[]): Promise<number> {
  const results = await Promise.allSettled(references.map((reference) => store.remove(reference)));
  return results.filter((result) => result.status === 'rejected' && errorCode(result.reason) !== OBJECT_NOT_FOUND).length;
}

/**
 * Removes every file of a record before it is deleted. Any address that is not one of ours, or
 * any removal that fails for another reason than a file already gone, stops the deletion.
 */
export async function removeRecordFiles<Ref>(
  store: FileStore<Ref>,
  kind: 'vehicleTypes' | 'fleet',
  record: Record<string, unknown>,
  recordId: string,
): Promise<void> {
  const references: Ref[] = [];
  for (const address of storedFileAddresses(kind, record)) {
    try {
      references.push(store.reference(address));
    } catch (failure) {
      throw new Error(`A stored attachment has an invalid storage URL. The record was not deleted. ${reasonOf(failure)}`);
    }
  }
  if (kind === 'fleet') references.push(...(await store.listVehicleFolder(recordId)));
  const distinct = new Map<string, Ref>();
  for (const reference of references) distinct.set(store.fullPath(reference), reference);
  const failed = await removeAll(store, [...distinct.values()]);
  if (failed > 0) {
    throw new Error(
      `${failed} stored attachment${failed === 1 ? ' could' : 's could'} not be removed. The record was not deleted; retry after checking storage access.`,
    );
  }
}

/** After a save: removed gallery pictures (failures ignored), then replaced attachments (counted). */
export async function cleanUpAfterSave<Ref>(store: FileStore<Ref>, removedPictures: readonly string[], replacedAttachments: readonly string[]): Promise<void> {
  const pictures = [...new Set(removedPictures.filter((address) => address.trim() !== ''))];
  await Promise.allSettled(
    pictures.map(async (address) => {
      await store.remove(store.reference(address));
    }),
  );
  let failed = 0;
  for (const address of [...new Set(replacedAttachments.filter((item) => item.trim() !== ''))]) {
    try {
      await store.remove(store.reference(address));
    } catch (failure) {
      if (errorCode(failure) !== OBJECT_NOT_FOUND) failed += 1;
    }
  }
  if (failed > 0) throw new Error(`${failed} replaced vehicle attachment${failed === 1 ? '' : 's'} could not be cleaned up.`);
}
