// The sidebar's navigation table, written once as data. An entry for a kind of company resource
// is only a slot naming its key: its label, icon and address come from the resource catalog,
// which the application's root hands the shell (core does not import features).

export interface NavigationEntry {
  label: string;
  to: string;
  icon: string;
  alsoActiveFor?: string;
  exact?: boolean;
}

export interface NavigationGroup {
  label: string;
  entries: NavigationEntry[];
}

/** The entry of a resource kind, or undefined for a kind the root does not know. */
export type ResourceNavigationLookup = (resourceKey: string) => NavigationEntry | undefined;

type NavigationSlot = NavigationEntry | { resource: string };

const navigationLayout: Array<{ label: string; slots: NavigationSlot[] }> = [
  { label: 'Overview', slots: [{ label: 'Dashboard', to: '/', icon: 'dashboard', exact: true }] },
  {
    label: 'Operations',
    slots: [
      { label: 'Reservations', to: '/reservations', icon: 'event_note' },
      { resource: 'clients' },
      { resource: 'communities' },
      { label: 'Trips & offers', to: '/trips', icon: 'local_offer' },
    ],
  },
  {
    label: 'Partners',
    slots: [
      { label: 'Audit center', to: '/partners/audit-center', icon: 'fact_check' },
      { label: 'Commercial program', to: '/partners/commercial-program', icon: 'business_center' },
      { label: 'Partners', to: '/partners', icon: 'hub', exact: true },
    ],
  },
  {
    label: 'Preferences',
    slots: [
      { resource: 'addons' },
      { resource: 'vehicleTypes' },
      { resource: 'fleet' },
      { resource: 'serviceTypes' },
      { resource: 'companyProfiles' },
      { resource: 'merchantAccounts' },
    ],
  },
  {
    label: 'Rate management',
    slots: [
      { label: 'Rate generator', to: '/rates', icon: 'calculate' },
      { resource: 'overrides' },
      { resource: 'geofences' },
      { resource: 'taxes' },
      { resource: 'bonuses' },
    ],
  },
  {
    label: 'Company',
    slots: [
      { label: 'Drivers & dispatchers', to: '/people', icon: 'people_alt' },
      { label: 'Income', to: '/income', icon: 'payments' },
      { label: 'Reports', to: '/reports', icon: 'assessment' },
      { label: 'Docs library', to: '/docs-library', icon: 'folder_open' },
    ],
  },
];

/** The sidebar's groups with each resource slot filled from the lookup; unknown kinds are left out. */
export function navigationGroups(resourceEntry: ResourceNavigationLookup): NavigationGroup[] {
  return navigationLayout
    .map(({ label, slots }) => ({
      label,
      entries: slots.flatMap((slot) => {
        const entry = 'resource' in slot ? resourceEntry(slot.resource) : slot;
        return entry ? [entry] : [];
      }),
    }))
    .filter((group) => group.entries.length > 0);
}

export function isNavigationEntryActive(entry: NavigationEntry, currentPath: string): boolean {
  const targets = entry.alsoActiveFor ? [entry.to, entry.alsoActiveFor] : [entry.to];
  return targets.some((target) => currentPath === target || (!entry.exact && currentPath.startsWith(`${target}/`)));
}

const enlargedResourceKeys = new Set([
  'addons',
  'vehicleTypes',
  'fleet',
  'serviceTypes',
  'companyProfiles',
  'merchantAccounts',
  'overrides',
  'geofences',
  'taxes',
  'bonuses',
]);

/** Settings-like pages read better with larger type and spacing. */
export function usesEnlargedPresentation(currentPath: string, resourceKey: string): boolean {
  return currentPath === '/notifications' || currentPath.startsWith('/rates') || enlargedResourceKeys.has(resourceKey);
}
