// What the shell needs from the company resources: a resource's title, the store's loading
// flag and the first company profile's name. The resources subsystem connects its catalog and
// store here; until then an unknown resource falls back to the route's own title.
import { shallowRef } from 'vue';

export interface ShellResourceSource {
  resourceTitle(resourceKey: string): string | undefined;
  isLoading(): boolean;
  firstCompanyProfileName(): string;
  load(): Promise<unknown>;
}

const unconnected: ShellResourceSource = {
  resourceTitle: () => undefined,
  isLoading: () => false,
  firstCompanyProfileName: () => '',
  load: async () => undefined,
};

export const shellResourceSource = shallowRef<ShellResourceSource>(unconnected);

export function connectShellResources(source: ShellResourceSource): void {
  shellResourceSource.value = source;
}
