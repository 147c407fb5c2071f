import { describe, expect, it } from 'vitest';
import {
  availableUsers,
  communityVehicleTypeIds,
  fleetLines,
  matchesSearch,
  membersOverLinkedUsers,
  phonesText,
  progressCell,
  prunedMembers,
  rowName,
  toggleAllSelection,
  userCountLabel,
  vehicleTypeIdOf,
} from './communityMembership';

const sedanDriver = { uid: 'd1', email: 'ann@example.com', role: 'Driver', fleet: [{ base: { id: 'sedan' }, mainInfo: { brand: 'Lexus', carModel: 'ES', year: 2022 } }] };
const suvDriver = { uid: 'd2', email: 'bob@example.com', role: 'driver', fleet: [{ vehicleTypeId: 'suv', brand: 'GMC', model: 'Yukon' }] };
const carlessDriver = { uid: 'd3', email: 'cy@example.com', role: 'driver' };
const dispatcher = { uid: 'p1', email: 'dee@example.com', role: 'dispatcher' };
const linked = [sedanDriver, suvDriver, carlessDriver, dispatcher];

describe('community membership', () => {
  it.each([
    ['base id', { base: { id: 'a' }, vehicleType: { id: 'b' } }, 'a'],
    ['base text', { base: 'a', vehicleTypeId: 'c' }, 'a'],
    ['vehicleType id', { vehicleType: { id: 'b' }, vehicleTypeId: 'c' }, 'b'],
    ['vehicleTypeId', { vehicleTypeId: 'c' }, 'c'],
    ['none', { brand: 'x' }, ''],
  ])('reads a vehicle type id from %s', (_case, vehicle, expected) => {
    expect(vehicleTypeIdOf(vehicle)).toBe(expected);
  });

  it('reads the community vehicle types as ids or objects', () => {
    expect(communityVehicleTypeIds(['a', { id: 'b' }, '', null])).toEqual(['a', 'b']);
    expect(communityVehicleTypeIds(undefined)).toEqual([]);
  });

  it.each([
    ['driver with sedan type offers the sedan driver in any letter case', 'driver', ['sedan'], [], ['d1']],
    ['driver with both types', 'driver', ['sedan', 'suv'], [], ['d1', 'd2']],
    ['driver without vehicle types offers nobody', 'driver', [], [], []],
    ['members are not offered again', 'driver', ['sedan', 'suv'], [{ uid: 'd1' }], ['d2']],
    ['dispatcher ignores fleets', 'Dispatcher', [], [], ['p1']],
    ['a role without linked users', 'affiliate', ['sedan'], [], []],
  ])('%s', (_case, role, types, members, expected) => {
    expect(availableUsers(linked, members, role, types).map((user) => user.uid)).toEqual(expected);
  });

  it.each([
    ['dispatcher to driver without types removes every member', 'driver', [], []],
    ['driver with sedan keeps the sedan driver only', 'driver', ['sedan'], ['d1']],
    ['a non-driver role keeps everyone', 'dispatcher', [], ['d1', 'd2', 'd3', 'p1']],
  ])('prunes: %s', (_case, role, types, expected) => {
    expect(prunedMembers(linked, role, types).map((member) => member.uid)).toEqual(expected);
  });

  it('overlays stored members on the linked user with the same key', () => {
    const merged = membersOverLinkedUsers(linked, [
      { uid: 'd1', email: 'stored@example.com', __groupDocumentId: 'g1' },
      { uid: 'gone', email: 'gone@example.com', __groupDocumentId: 'g2' },
    ]);
    expect(merged[0]).toMatchObject({ uid: 'd1', email: 'stored@example.com', role: 'Driver', __groupDocumentId: 'g1' });
    expect(merged[0]?.['fleet']).toEqual(sedanDriver.fleet);
    expect(merged[1]).toEqual({ uid: 'gone', email: 'gone@example.com', __groupDocumentId: 'g2' });
  });

  it('draws the table cells', () => {
    expect(phonesText({ phones: ['+1 212', '', '+1 646'] })).toBe('+1 212 · +1 646');
    expect(phonesText({ phone: '+1 718' })).toBe('+1 718');
    const mixed = { fleet: [{ base: 'sedan', name: 'Blue car', vehicleType: { name: 'Sedan' } }, { vehicleTypeId: 'suv', year: 2020 }] };
    expect(fleetLines(mixed, 'dispatcher', [])).toEqual(['Blue car (Sedan)', '2020']);
    expect(fleetLines(mixed, 'driver', ['sedan'])).toEqual(['Blue car (Sedan)']);
    expect(fleetLines({ fleet: [{ vehicleType: { id: 'x', type: 'SUV' } }] }, 'company-admin', [])).toEqual(['Vehicle (SUV)']);
    expect(rowName({ displayName: 'Ann', code: 'A1' })).toBe('Ann');
    expect(rowName({ id: 'k9' })).toBe('k9');
  });

  it.each([
    [{ validationPercent: 100 }, { label: 'Validation 100%', width: 100, state: 'complete' }],
    [{ progress: { percent: 3.4 } }, { label: 'Validation 3%', width: 7, state: 'pending' }],
    [{ validation: { percent: 140 } }, { label: 'Validation 100%', width: 100, state: 'complete' }],
    [{ validationPercent: -5 }, { label: 'Validation 0%', width: 7, state: 'pending' }],
    [{ validationPercent: 'n/a' }, { label: 'Unavailable', width: 8, state: 'unavailable' }],
    [{}, { label: 'Unavailable', width: 8, state: 'unavailable' }],
  ])('shows progress of %j', (user, expected) => {
    expect(progressCell(user)).toEqual(expected);
  });

  it.each([
    ['  LEXUS ', true],
    ['yukon', false], // another type's vehicle is not shown, so not searched
    ['ann@', true],
    ['', true],
    ['queens', true],
    ['zzz', false],
  ])('search %j over the sedan driver', (query, expected) => {
    const user = { ...sedanDriver, areas: [{ formatted_address: 'Queens, NY' }], fleet: [...sedanDriver.fleet, ...suvDriver.fleet] };
    expect(matchesSearch(user, query, 'driver', ['sedan'])).toBe(expected);
  });

  it('selects all matching rows, or clears them when all are selected', () => {
    const some = toggleAllSelection(new Set(['x']), ['a', 'b']);
    expect([...some].sort()).toEqual(['a', 'b', 'x']);
    expect([...toggleAllSelection(some, ['a', 'b'])]).toEqual(['x']);
    expect(userCountLabel('Add', 1)).toBe('Add 1 user');
    expect(userCountLabel('Remove', 3)).toBe('Remove 3 users');
  });
});
