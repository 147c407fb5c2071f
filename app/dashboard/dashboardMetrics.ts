// The four metric cards under the dashboard's panels.

export interface MetricCard {
  key: string;
  label: string;
  value: string;
  caption: string;
  icon: string;
}

export interface MetricInputs {
  resourcesLoading: boolean;
  clients: number;
  companyProfiles: number;
  vehicleTypes: number;
  /** null until the linked users' first delivery */
  linkedUsers: readonly Record<string, unknown>[] | null;
}

export function linkedDriverCount(linkedUsers: readonly Record<string, unknown>[]): number {
  return linkedUsers.filter((user) => typeof user['role'] === 'string' && user['role'].trim().toLowerCase() === 'driver').length;
}

export function metricCards(inputs: MetricInputs): MetricCard[] {
  const whenLoaded = (count: number) => (inputs.resourcesLoading ? '…' : count.toLocaleString('en-US'));
  return [
    { key: 'clients', label: 'Clients', value: whenLoaded(inputs.clients), caption: 'Company client records', icon: 'badge' },
    {
      key: 'linked-drivers',
      label: 'Linked drivers',
      value: inputs.linkedUsers === null ? '…' : linkedDriverCount(inputs.linkedUsers).toLocaleString('en-US'),
      caption: 'Connected driver partners',
      icon: 'people_alt',
    },
    { key: 'company-profiles', label: 'Company profiles', value: whenLoaded(inputs.companyProfiles), caption: 'Operating profiles', icon: 'domain' },
    { key: 'vehicle-types', label: 'Vehicle types', value: whenLoaded(inputs.vehicleTypes), caption: 'Rate-ready vehicle classes', icon: 'airport_shuttle' },
  ];
}
