// What the shell needs from the company resources: a resource's title from the catalog, the
// store's loading flag and the first company profile's name. An unknown resource falls back
// to the route's own title.
import { shallowRef } from 'vue';
import { resourceDefinition } from '../../resources/catalog';
import { companyResources, loadCompanyResources } from '../../resources/companyResourcesStore';

export interface ShellResourceSource {
  resourceTitle(resourceKey: string): string | undefined;
  isLoading(): boolean;
  firstCompanyProfileName(): string;
  load(): Promise<unknown>;
}

const companyResourcesSource: ShellResourceSource = {
  resourceTitle: (resourceKey) => resourceDefinition(resourceKey)?.title,
  isLoading: () => companyResources.loading,
  firstCompanyProfileName: () => {
    const name = companyResources.companyProfiles[0]?.['name'];
    return typeof name === 'string' ? name : '';
  },
  load: () => loadCompanyResources(),
};

export const shellResourceSource = shallowRef<ShellResourceSource>(companyResourcesSource);

export function connectShellResources(source: ShellResourceSource): void {
  shellResourceSource.value = source;
}
