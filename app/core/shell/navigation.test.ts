import { describe, expect, it } from 'vitest';
import { isNavigationEntryActive, navigationGroups, usesEnlargedPresentation } from './navigation';

const activeLabels = (path: string): string[] =>
  navigationGroups.flatMap((group) => group.entries).filter((entry) => isNavigationEntryActive(entry, path)).map((entry) => entry.label);

describe('active navigation entry', () => {
  it.each([
    ['/', ['Dashboard']],
    ['/reservations', ['Reservations']],
    ['/reservations/abc/edit', ['Reservations']],
    ['/partners', ['Partners']],
    ['/partners/audit-center', ['Audit center']],
    ['/partners/driver/u1/a@b.c', []],
    ['/resources/geofences', ['Geofences']],
    ['/resources/overrides/o1', ['Increases & decreases']],
    ['/resources/fleet/xyz', ['Fleet']],
    ['/rates/vt1', ['Rate generator']],
    ['/reservationsX', []],
  ])('%s highlights %j', (path, labels) => {
    expect(activeLabels(path)).toEqual(labels);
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
