// A kind of company resource as a sidebar entry, read from the resource catalog: its label,
// icon and address. A kind with its own short address stays active on its list's address too.
import type { NavigationEntry } from '../core/shell/navigation';
import { resourceDefinition } from '../resources/catalog/catalog';

export function resourceNavigationEntry(resourceKey: string): NavigationEntry | undefined {
  const definition = resourceDefinition(resourceKey);
  if (!definition) return undefined;
  const listPath = `/resources/${definition.key}`;
  const to = definition.navPath ?? listPath;
  return {
    label: definition.navLabel ?? definition.title,
    to,
    icon: definition.icon,
    ...(to !== listPath ? { alsoActiveFor: listPath } : {}),
  };
}
