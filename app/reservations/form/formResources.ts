/**
 * The company data the reservation form opens with, read in parallel. Merchant accounts,
 * drivers and dispatchers are optional: a failure leaves their list empty.
 */
import type { StatusRecord } from '../reservationRecord';
import type { FormRecord, FormResources, Members } from './formState';

export interface FormResourceSources {
  listTenantCollection(name: string, orderField?: string): Promise<FormRecord[]>;
  listGlobalCollection(name: string, orderField?: string): Promise<FormRecord[]>;
  listActiveMerchantAccounts(): Promise<Members[]>;
  getUsers(endpoint: 'drivers' | 'dispatchers', query: Record<string, string>): Promise<unknown>;
  owner(): { uid: string; email: string };
}

function usersOf(answer: unknown): Members[] {
  const holder = answer as { users?: unknown; data?: { users?: unknown } } | null;
  const users = holder?.users ?? holder?.data?.users;
  return Array.isArray(users) ? (users as Members[]) : [];
}

const orEmpty = <T>(request: Promise<T[]>): Promise<T[]> => request.catch(() => []);

export async function loadFormResources(sources: FormResourceSources): Promise<FormResources> {
  const owner = sources.owner();
  const [companyProfiles, clients, vehicleTypes, serviceTypes, addOns, geofences, jobTypes, statuses, merchantAccounts, drivers, dispatchers] = await Promise.all([
    sources.listTenantCollection('company-profiles', 'order'),
    sources.listTenantCollection('clients'),
    sources.listTenantCollection('vehicle-types', 'order'),
    sources.listTenantCollection('service-types', 'order'),
    sources.listTenantCollection('add-ons', 'order'),
    sources.listTenantCollection('geofences', 'name'),
    sources.listGlobalCollection('job-types', 'order'),
    sources.listGlobalCollection('statuses', 'name'),
    orEmpty(sources.listActiveMerchantAccounts()),
    orEmpty(sources.getUsers('drivers', { ownerEmail: owner.email, ownerUid: owner.uid, roleToGet: 'driver' }).then(usersOf)),
    orEmpty(sources.getUsers('dispatchers', { ownerEmail: owner.email, roleToGet: 'dispatcher' }).then(usersOf)),
  ]);
  return {
    companyProfiles,
    clients,
    vehicleTypes,
    serviceTypes,
    addOns,
    geofences,
    jobTypes,
    statuses: statuses as unknown as StatusRecord[],
    merchantAccounts: merchantAccounts.filter((account): account is FormRecord => typeof account['id'] === 'string' || typeof account['uid'] === 'string').map((account) => ({ ...account, id: String(account['id'] ?? account['uid']) })),
    drivers,
    dispatchers,
  };
}
