import { describe, expect, it } from 'vitest';
import { isNavigationEntryActive, navigationGroups, usesEnlargedPresentation, type NavigationEntry } from './navigation';

describe('navigation groups', () => {
  it('fill each resource slot from the lookup, leave out unknown kinds and empty groups', () => {
    const known: Record<string, NavigationEntry> = {
      clients: { label: 'Clients', to: '/resources/clients', icon: 'badge' },
      fleet: { label: 'Fleet', to: '/resources/fleet', icon: 'commute' },
    };
    const groups = navigationGroups((key) => known[key]);
    const labelsOf = (group: string) => groups.find((candidate) => candidate.label === group)?.entries.map((entry) => entry.label);
    expect(labelsOf('Operations')).toEqual(['Reservations', 'Clients', 'Trips & offers']);
    expect(labelsOf('Preferences')).toEqual(['Fleet']);
    expect(navigationGroups(() => undefined).map((group) => group.label)).toEqual([
      'Overview',
      'Operations',
      'Partners',
      'Rate management',
      'Company',
    ]);
  });
});

describe('active navigation entry', () => {
  const entries = navigationGroups(() => undefined).flatMap((group) => group.entries);
  const activeLabels = (path: string): string[] =>
    entries.filter((entry) => isNavigationEntryActive(entry, path)).map((entry) => entry.label);

  it.each([
    ['/', ['Dashboard']],
    ['/reservations', ['Reservations']],
    ['/reservations/abc/edit', ['Reservations']],
    ['/partners', ['Partners']],
    ['/partners/audit-center', ['Audit center']],
    ['/partners/driver/u1/a@b.c', []],
    ['/rates/vt1', ['Rate generator']],
    ['/reservationsX', []],
  ])('%s highlights %j', (path, labels) => {
    expect(activeLabels(path)).toEqual(labels);
  });

  it.each([
    [{ label: 'Geofences', to: '/geofences', icon: 'map', alsoActiveFor: '/resources/geofences' }, '/resources/geofences/g1', true],
    [{ label: 'Geofences', to: '/geofences', icon: 'map', alsoActiveFor: '/resources/geofences' }, '/geofences', true],
    [{ label: 'Fleet', to: '/resources/fleet', icon: 'commute' }, '/resources/fleetX', false],
  ])('%j is active at %s: %s', (entry, path, active) => {
    expect(isNavigationEntryActive(entry, path)).toBe(active);
  });
});

describe('enlarged presentation', () => {
  it.each([
    ['/notifications', '', true],
    ['/rates', '', true],
    ['/rates/vt1', '', true],
    ['/resources/fleet', 'fleet', true],
    ['/resources/merchantAccounts/m1', 'merchantAccounts', true],
    ['/resources/clients', 'clients', false],
    ['/reservations', '', false],
  ])('%s (%s) -> %s', (path, resourceKey, enlarged) => {
    expect(usesEnlargedPresentation(path, resourceKey)).toBe(enlarged);
  });
});
