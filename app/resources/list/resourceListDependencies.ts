// What the resource list needs from outside: the repository's live lists and writes, and the
// signed-in company. Injected so component tests can hand in fakes that refuse anything else.
import type { InjectionKey } from 'vue';
import { currentTenantUid } from '../../core/tenant/tenantData';
import * as repository from '../repository/resourceRepository';

export interface ResourceListDependencies {
  companyUid(): string;
  listenToResources: typeof repository.listenToResources;
  listenToOptions: typeof repository.listenToOptions;
  setResourceEnabled: typeof repository.setResourceEnabled;
  saveManualOrder: typeof repository.saveManualOrder;
}

export const resourceListDependenciesKey: InjectionKey<ResourceListDependencies> = Symbol('resource list dependencies');

export const workspaceResourceListDependencies: ResourceListDependencies = {
  companyUid: currentTenantUid,
  listenToResources: repository.listenToResources,
  listenToOptions: repository.listenToOptions,
  setResourceEnabled: repository.setResourceEnabled,
  saveManualOrder: repository.saveManualOrder,
};
