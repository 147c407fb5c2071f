// The sidebar's navigation table, written once as data.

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

export const navigationGroups: NavigationGroup[] = [
  { label: 'Overview', entries: [{ label: 'Dashboard', to: '/', icon: 'dashboard', exact: true }] },
  {
    label: 'Operations',
    entries: [
      { label: 'Reservations', to: '/reservations', icon: 'event_note' },
      { label: 'Clients', to: '/resources/clients', icon: 'badge' },
      { label: 'Communities', to: '/resources/communities', icon: 'groups' },
      { label: 'Trips & offers', to: '/trips', icon: 'local_offer' },
    ],
  },
  {
    label: 'Partners',
    entries: [
      { label: 'Audit center', to: '/partners/audit-center', icon: 'fact_check' },
      { label: 'Commercial program', to: '/partners/commercial-program', icon: 'business_center' },
      { label: 'Partners', to: '/partners', icon: 'hub', exact: true },
    ],
  },
  {
    label: 'Preferences',
    entries: [
      { label: 'Add-ons', to: '/resources/addons', icon: 'add_box' },
      { label: 'Vehicle types', to: '/resources/vehicleTypes', icon: 'airport_shuttle' },
      { label: 'Fleet', to: '/resources/fleet', icon: 'commute' },
      { label: 'Service types', to: '/resources/serviceTypes', icon: 'category' },
      { label: 'Company profiles', to: '/resources/companyProfiles', icon: 'domain' },
      { label: 'Merchant accounts', to: '/resources/merchantAccounts', icon: 'account_balance_wallet' },
    ],
  },
  {
    label: 'Rate management',
    entries: [
      { label: 'Rate generator', to: '/rates', icon: 'calculate' },
      { label: 'Increases & decreases', to: '/increases-decreases', icon: 'trending_up', alsoActiveFor: '/resources/overrides' },
      { label: 'Geofences', to: '/geofences', icon: 'map', alsoActiveFor: '/resources/geofences' },
      { label: 'Taxes & fees', to: '/resources/taxes', icon: 'receipt_long' },
      { label: 'Bonuses & promos', to: '/resources/bonuses', icon: 'confirmation_number' },
    ],
  },
  {
    label: 'Company',
    entries: [
      { label: 'Drivers & dispatchers', to: '/people', icon: 'people_alt' },
      { label: 'Income', to: '/income', icon: 'payments' },
      { label: 'Reports', to: '/reports', icon: 'assessment' },
      { label: 'Docs library', to: '/docs-library', icon: 'folder_open' },
    ],
  },
];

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
