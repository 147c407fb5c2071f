// What the resource editor needs from outside: the repository, the signed-in company, the
// company API and the sync tracker. Injected so component tests can hand in fakes.
import type { InjectionKey } from 'vue';
import { apiClient } from '../../core/api/apiClient';
import { currentTenantUid } from '../../core/tenant/tenantData';
import { queueWorkspaceSync } from '../../core/tenant/syncTracker';
import * as repository from '../repository/resourceRepository';

export interface ResourceEditorDependencies {
  companyUid(): string;
  listenToOptions: typeof repository.listenToOptions;
  loadResource: typeof repository.loadResource;
  saveResource: typeof repository.saveResource;
  deleteResource: typeof repository.deleteResource;
  previewCompanyProfileDeletion: typeof repository.previewCompanyProfileDeletion;
  syncCommunityMembers: typeof repository.syncCommunityMembers;
  /** Asks the server to refresh what it propagates from company profiles and vehicles. */
  flushUpdate(companyUid: string): Promise<unknown>;
  queueWorkspaceSync: typeof queueWorkspaceSync;
}

export const resourceEditorDependenciesKey: InjectionKey<ResourceEditorDependencies> = Symbol('resource editor dependencies');

export const workspaceResourceEditorDependencies: ResourceEditorDependencies = {
  companyUid: currentTenantUid,
  listenToOptions: repository.listenToOptions,
  loadResource: repository.loadResource,
  saveResource: repository.saveResource,
  deleteResource: repository.deleteResource,
  previewCompanyProfileDeletion: repository.previewCompanyProfileDeletion,
  syncCommunityMembers: repository.syncCommunityMembers,
  flushUpdate: (companyUid) => apiClient.patch(`users/${encodeURIComponent(companyUid)}/flush-update`, {}),
  queueWorkspaceSync,
};
