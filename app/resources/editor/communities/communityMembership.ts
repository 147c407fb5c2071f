/**
 * Who may join a community and how its member tables read. A community gathers linked users of
 * one role; a driver community only drivers with a vehicle of one of its vehicle types.
 */
import { memberKey, type CommunityMember } from '../../repository/communityMembers';

type Members = Record<string, unknown>;

function isObject(value: unknown): value is Members {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value).trim();
}

/** The community's chosen vehicle type ids (the field holds ids or `{id}` objects). */
export function communityVehicleTypeIds(value: unknown): string[] {
  const items = Array.isArray(value) ? value : value === undefined || value === null || value === '' ? [] : [value];
  return items.map((item) => text(isObject(item) ? item['id'] : item)).filter(Boolean);
}

/** A vehicle's type id: `base` id, else `base`, else `vehicleType` id, else `vehicleTypeId`. */
export function vehicleTypeIdOf(vehicle: Members): string {
  const base = vehicle['base'];
  if (isObject(base)) {
    const id = text(base['id']);
    if (id) return id;
  } else if (text(base)) return text(base);
  const type = vehicle['vehicleType'];
  if (isObject(type) && text(type['id'])) return text(type['id']);
  return text(vehicle['vehicleTypeId']);
}

function fleetOf(user: Members): Members[] {
  const fleet = user['fleet'];
  return Array.isArray(fleet) ? fleet.filter(isObject) : [];
}

const isDriverRole = (role: unknown) => text(role).toLowerCase() === 'driver';

/** The vehicles a table shows: for a driver community only those of its vehicle types. */
export function shownFleet(user: Members, role: unknown, vehicleTypeIds: readonly string[]): Members[] {
  const fleet = fleetOf(user);
  return isDriverRole(role) ? fleet.filter((vehicle) => vehicleTypeIds.includes(vehicleTypeIdOf(vehicle))) : fleet;
}

function drivesOneOf(user: Members, vehicleTypeIds: readonly string[]): boolean {
  return vehicleTypeIds.length > 0 && fleetOf(user).some((vehicle) => vehicleTypeIds.includes(vehicleTypeIdOf(vehicle)));
}

/** Linked users that may be added: the community's role (any letter case), not yet members, and for drivers a matching vehicle. */
export function availableUsers(
  linkedUsers: readonly Members[],
  members: readonly Members[],
  role: unknown,
  vehicleTypeIds: readonly string[],
): Members[] {
  const wanted = text(role).toLowerCase();
  const memberKeys = new Set(members.map(memberKey).filter(Boolean));
  return linkedUsers.filter((user) => {
    if (text(user['role']).toLowerCase() !== wanted) return false;
    const key = memberKey(user);
    if (key && memberKeys.has(key)) return false;
    return !isDriverRole(wanted) || drivesOneOf(user, vehicleTypeIds);
  });
}

/** After a change of role or vehicle types: a driver community keeps only drivers of its types. */
export function prunedMembers<T extends Members>(members: readonly T[], role: unknown, vehicleTypeIds: readonly string[]): T[] {
  return isDriverRole(role) ? members.filter((member) => drivesOneOf(member, vehicleTypeIds)) : [...members];
}

/** Each stored member shown as the linked user with its key, overlaid by the stored data. */
export function membersOverLinkedUsers(linkedUsers: readonly Members[], stored: readonly CommunityMember[]): CommunityMember[] {
  const byKey = new Map(linkedUsers.map((user) => [memberKey(user), user] as const).filter(([key]) => key !== ''));
  return stored.map((member) => ({ ...(byKey.get(memberKey(member)) ?? {}), ...member }));
}

// ---- table cells

export function phonesText(user: Members): string {
  const phones = Array.isArray(user['phones']) ? user['phones'] : [user['phone']];
  return phones.map(text).filter(Boolean).join(' · ');
}

export function areaLines(user: Members): string[] {
  const areas = Array.isArray(user['areas']) ? user['areas'] : [];
  return areas
    .map((area) => (isObject(area) ? text(area['formatted_address']) || text(area['name']) : text(area)))
    .filter(Boolean);
}

function vehicleLine(vehicle: Members): string {
  const main = isObject(vehicle['mainInfo']) ? vehicle['mainInfo'] : {};
  const brand = text(main['brand']) || text(vehicle['brand']);
  const model = text(main['carModel']) || text(vehicle['model']);
  const year = text(main['year']) || text(vehicle['year']);
  const name = [brand, model, year].filter(Boolean).join(' ') || text(vehicle['name']) || 'Vehicle';
  const type = isObject(vehicle['vehicleType']) ? text(vehicle['vehicleType']['name']) || text(vehicle['vehicleType']['type']) : '';
  return type ? `${name} (${type})` : name;
}

export function fleetLines(user: Members, role: unknown, vehicleTypeIds: readonly string[]): string[] {
  return shownFleet(user, role, vehicleTypeIds).map(vehicleLine);
}

export interface ProgressCell {
  label: string;
  /** Bar width in percent. */
  width: number;
  state: 'complete' | 'pending' | 'unavailable';
}

function percentOf(user: Members): number | null {
  const candidates = [
    user['validationPercent'],
    isObject(user['progress']) ? user['progress']['percent'] : undefined,
    isObject(user['validation']) ? user['validation']['percent'] : undefined,
  ];
  for (const candidate of candidates) {
    if (candidate === undefined || candidate === null || candidate === '') continue;
    const value = Number(candidate);
    if (Number.isFinite(value)) return value;
  }
  return null;
}

export function progressCell(user: Members): ProgressCell {
  const percent = percentOf(user);
  if (percent === null) return { label: 'Unavailable', width: 8, state: 'unavailable' };
  const shown = Math.min(100, Math.max(0, Math.round(percent)));
  return { label: `Validation ${shown}%`, width: Math.max(7, shown), state: shown === 100 ? 'complete' : 'pending' };
}

/** A row's name for assistive technology. */
export function rowName(user: Members): string {
  for (const name of ['email', 'displayName', 'name', 'code']) {
    const value = text(user[name]);
    if (value) return value;
  }
  return memberKey(user);
}

/** Whether a row matches a table's search over its e-mail, code, role, phones, areas and fleet. */
export function matchesSearch(user: Members, query: string, role: unknown, vehicleTypeIds: readonly string[]): boolean {
  const wanted = query.trim().toLowerCase();
  if (!wanted) return true;
  const haystack = [text(user['email']), text(user['code']), text(user['role']), phonesText(user), ...areaLines(user), ...fleetLines(user, role, vehicleTypeIds)]
    .join(' ')
    .toLowerCase();
  return haystack.includes(wanted);
}

/** The header box: selects every matching row, or clears them when all are already selected. */
export function toggleAllSelection(selected: ReadonlySet<string>, matchingKeys: readonly string[]): Set<string> {
  const next = new Set(selected);
  const allSelected = matchingKeys.length > 0 && matchingKeys.every((key) => next.has(key));
  for (const key of matchingKeys) {
    if (allSelected) next.delete(key);
    else next.add(key);
  }
  return next;
}

export function userCountLabel(verb: 'Add' | 'Remove', count: number): string {
  return `${verb} ${count} ${count === 1 ? 'user' : 'users'}`;
}
