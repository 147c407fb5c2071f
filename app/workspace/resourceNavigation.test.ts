// The sidebar as the signed-in workspace shows it: the core table with the catalog's entries.
import { describe, expect, it } from 'vitest';
import { isNavigationEntryActive, navigationGroups } from '../core/shell/navigation';
import { RESOURCE_KEYS } from '../resources/catalog/catalog';
import { resourceNavigationEntry } from './resourceNavigation';

const groups = navigationGroups(resourceNavigationEntry);
const entries = groups.flatMap((group) => group.entries);

describe('the sidebar read from the resource catalog', () => {
  it('shows every kind of resource once, with its short label and address where it has one', () => {
    const resourceEntries = RESOURCE_KEYS.map((key) => resourceNavigationEntry(key));
    expect(resourceEntries.every((entry) => entry && entries.filter((shown) => shown.to === entry.to).length === 1)).toBe(true);
    expect(groups.find((group) => group.label === 'Rate management')?.entries).toEqual([
      { label: 'Rate generator', to: '/rates', icon: 'calculate' },
      { label: 'Increases & decreases', to: '/increases-decreases', icon: 'trending_up', alsoActiveFor: '/resources/overrides' },
      { label: 'Geofences', to: '/geofences', icon: 'map', alsoActiveFor: '/resources/geofences' },
      { label: 'Taxes & fees', to: '/resources/taxes', icon: 'receipt_long' },
      { label: 'Bonuses & promos', to: '/resources/bonuses', icon: 'confirmation_number' },
    ]);
    expect(resourceNavigationEntry('nope')).toBeUndefined();
  });

  it.each([
    ['/resources/clients', ['Clients']],
    ['/resources/geofences', ['Geofences']],
    ['/resources/overrides/o1', ['Increases & decreases']],
    ['/resources/fleet/xyz', ['Fleet']],
    ['/resources/vehicleTypes', ['Vehicle types']],
  ])('%s highlights %j', (path, labels) => {
    expect(entries.filter((entry) => isNavigationEntryActive(entry, path)).map((entry) => entry.label)).toEqual(labels);
  });
});
