/**
 * Which Firestore queries the resource repository and the company resources store open,
 * decided here as data so the choice can be checked without a network.
 */
import type { ResourceDefinition } from '../catalog/resourceTypes';

export interface ListQuery {
  /** Server-side ascending order; absent means the query is unordered. */
  orderBy?: string;
  /** The snapshot is sorted locally (kinds whose order member many records lack). */
  sortLocally: boolean;
}

/**
 * Kinds marked `listenUnordered` are read without server order, because Firestore drops
 * documents that lack the ordered member; they are sorted locally instead.
 */
export function resourceListQuery(definition: ResourceDefinition): ListQuery {
  if (!definition.orderBy) return { sortLocally: false };
  if (definition.listenUnordered) return { sortLocally: true };
  return { orderBy: definition.orderBy, sortLocally: false };
}

export type CompanyResourceListName =
  | 'clients'
  | 'serviceTypes'
  | 'bonuses'
  | 'vehicleTypes'
  | 'companyProfiles'
  | 'merchantAccounts'
  | 'jobTypes'
  | 'statuses';

export interface CompanyResourceList {
  name: CompanyResourceListName;
  scope: 'tenant' | 'global';
  collection: string;
  orderBy?: string;
}

/** The Firestore lists of the company resources store, read once and then kept live. */
export const COMPANY_RESOURCE_LISTS: readonly CompanyResourceList[] = [
  { name: 'clients', scope: 'tenant', collection: 'clients' },
  { name: 'serviceTypes', scope: 'tenant', collection: 'service-types', orderBy: 'order' },
  { name: 'bonuses', scope: 'tenant', collection: 'bonuses', orderBy: 'order' },
  { name: 'vehicleTypes', scope: 'tenant', collection: 'vehicle-types' },
  { name: 'companyProfiles', scope: 'tenant', collection: 'company-profiles' },
  { name: 'merchantAccounts', scope: 'tenant', collection: 'merchant-accounts' },
  { name: 'jobTypes', scope: 'global', collection: 'job-types', orderBy: 'order' },
  { name: 'statuses', scope: 'global', collection: 'statuses', orderBy: 'name' },
];

export function companyListPath(list: CompanyResourceList, companyUid: string): string {
  return list.scope === 'tenant' ? `users/${companyUid}/${list.collection}` : list.collection;
}

/**
 * A service type offered to no vehicle type (an empty list) cannot be booked, so the store
 * drops it; one whose `vehicleType` is not a list at all is kept.
 */
export function companyListRecords<T extends Record<string, unknown>>(name: CompanyResourceListName, records: T[]): T[] {
  if (name !== 'serviceTypes') return records;
  return records.filter((record) => !(Array.isArray(record['vehicleType']) && record['vehicleType'].length === 0));
}

export const loadTimeoutMs = 12_000;

export function loadTimeoutMessage(definition: ResourceDefinition): string {
  return `Tovra could not load this ${definition.singular}. Check the connection and try again.`;
}

export function missingRecordMessage(definition: ResourceDefinition): string {
  return `This ${definition.singular} no longer exists.`;
}

export function noManualOrderMessage(definition: ResourceDefinition): string {
  return `${definition.title} does not support manual ordering.`;
}

export function noEnabledFlagMessage(definition: ResourceDefinition): string {
  return `${definition.title} does not support an enabled status.`;
}

export const companyProfileConfirmationRequired = 'Type the company profile name to confirm permanent deletion.';

/**
 * Settles with the operation, or fails with `message` when `ms` pass first. The timer is
 * cleared whichever way the race ends.
 */
export function raceWithTimeout<T>(operation: Promise<T>, ms: number, message: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(message)), ms);
  });
  return Promise.race([operation, timeout]).finally(() => clearTimeout(timer));
}
