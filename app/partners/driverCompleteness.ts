// How complete a driver partner's shared profile is: a fixed list of checks over the profile,
// its service areas and its fleet (ten more per vehicle).
export interface DriverCompleteness {
  total: number;
  pending: number;
  percent: number;
}

type Plain = Record<string, unknown>;

function objectOf(value: unknown): Plain {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Plain) : {};
}

function filled(value: unknown): boolean {
  if (value === undefined || value === null) return false;
  if (typeof value === 'object') return true;
  return String(value).trim() !== '';
}

function nonEmptyList(value: unknown): boolean {
  return Array.isArray(value) && value.length > 0;
}

export function driverCompleteness(userProfile: unknown, fleet: unknown, areas: unknown): DriverCompleteness {
  const checks: boolean[] = [];
  const profile = objectOf(userProfile);
  const general = objectOf(profile['general']);
  for (const key of ['name', 'lastname', 'email', 'phone', 'displayName']) checks.push(filled(general[key]));
  checks.push(nonEmptyList(areas));
  checks.push(nonEmptyList(profile['vehicles']));
  for (const licence of ['dmv', 'tlc']) {
    const source = objectOf(profile[licence]);
    checks.push(filled(source['number']), filled(source['expiration']));
    checks.push(filled(source['driverLicensePicture']) || filled(source['storage']));
  }
  const tax = objectOf(profile['taxInfo']);
  for (const key of ['classification', 'address', 'city', 'state', 'zip']) checks.push(filled(tax[key]));
  const vehicles = Array.isArray(fleet) ? fleet : [];
  checks.push(vehicles.length > 0);
  for (const entry of vehicles) {
    const vehicle = objectOf(entry);
    const main = objectOf(vehicle['mainInfo']);
    for (const key of ['name', 'passengers', 'luggage', 'base']) checks.push(filled(vehicle[key]));
    for (const key of ['plate', 'brand', 'carModel', 'year', 'color']) checks.push(filled(main[key]));
    checks.push(nonEmptyList(vehicle['pictures']));
  }
  const total = checks.length;
  const pending = checks.filter((passed) => !passed).length;
  return { total, pending, percent: total === 0 ? 0 : Math.round(((total - pending) * 100) / total) };
}

/** The validation answer's `drivers` as a map from uid to completeness. */
export function completenessByUid(drivers: unknown): Map<string, DriverCompleteness> {
  const map = new Map<string, DriverCompleteness>();
  if (!Array.isArray(drivers)) return map;
  for (const entry of drivers) {
    const driver = objectOf(entry);
    const uid = typeof driver['uid'] === 'string' ? driver['uid'] : '';
    if (!uid) continue;
    map.set(uid, driverCompleteness(driver['userProfile'] ?? {}, driver['fleet'] ?? [], driver['areas'] ?? []));
  }
  return map;
}
