// What the shell shows from the features: a resource's title and sidebar entry, the company
// resources' loading flag and the first company profile's name. The application's root connects
// the real source (app/workspace/); until then the shell shows route titles and no resource
// entries, so core never imports a feature. An unknown resource falls back to the route's title.
import { shallowRef } from 'vue';
import type { NavigationEntry } from './navigation';

export interface ShellResourceSource {
  resourceTitle(resourceKey: string): string | undefined;
  resourceNavigationEntry(resourceKey: string): NavigationEntry | undefined;
  isLoading(): boolean;
  firstCompanyProfileName(): string;
  load(): Promise<unknown>;
}

/** The source before the root connects one (and in tests that need none). */
export const unconnectedShellResources: ShellResourceSource = {
  resourceTitle: () => undefined,
  resourceNavigationEntry: () => undefined,
  isLoading: () => false,
  firstCompanyProfileName: () => '',
  load: () => Promise.resolve(),
};

export const shellResourceSource = shallowRef<ShellResourceSource>(unconnectedShellResources);

export function connectShellResources(source: ShellResourceSource): void {
  shellResourceSource.value = source;
}
