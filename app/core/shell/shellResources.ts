// What the shell needs from the company resources: a resource's title from the catalog, the
// store's loading flag and the first company profile's name. The company resources store
// connects itself here when it exists; an unknown resource falls back to the route's own title.
import { shallowRef } from 'vue';
import { resourceDefinition } from '../../resources/catalog';

export interface ShellResourceSource {
  resourceTitle(resourceKey: string): string | undefined;
  isLoading(): boolean;
  firstCompanyProfileName(): string;
  load(): Promise<unknown>;
}

const catalogOnly: ShellResourceSource = {
  resourceTitle: (resourceKey) => resourceDefinition(resourceKey)?.title,
  isLoading: () => false,
  firstCompanyProfileName: () => '',
  load: async () => undefined,
};

export const shellResourceSource = shallowRef<ShellResourceSource>(catalogOnly);

export function connectShellResources(source: ShellResourceSource): void {
  shellResourceSource.value = source;
}
