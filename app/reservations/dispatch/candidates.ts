/**
 * Offer cards and candidates share one normalised shape, built from a user record or an offer
 * document, whichever members the platform client that wrote it happened to fill.
 */
import type { OfferRecord, StatusRecord } from '../reservationRecord';
import { canonicalDriverStatusLabel } from '../reservationStatuses';

type Members = Record<string, unknown>;

export interface Candidate extends Members {
  id: string;
  uid: string;
  code: string;
  role: string;
  subrole: string;
  name: string;
  lastname: string;
  email: string;
  phones: unknown[];
  fleet: Members[];
  areas: unknown[];
  requestedVehicle: unknown;
  index: number;
}

function isObject(value: unknown): value is Members {
  return Boolean(value) && typeof value === 'object' && !Array.isArray(value);
}

function get(value: unknown, path: string): unknown {
  return path.split('.').reduce<unknown>((current, name) => (isObject(current) ? current[name] : undefined), value);
}

function text(value: unknown): string {
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

function firstText(...values: unknown[]): string {
  for (const value of values) {
    const found = text(value);
    if (found) return found;
  }
  return '';
}

/** The first profile's general data, where the driver application keeps names and phones. */
export function profileOf(o: unknown): Members {
  const profiles = get(o, 'profiles');
  const general = Array.isArray(profiles) ? get(profiles[0], 'data.general') : undefined;
  return isObject(general) ? general : {};
}

function subroleText(value: unknown): string {
  if (isObject(value)) return firstText(value['slug'], value['name'], value['label']);
  return text(value);
}

export function userKey(o: unknown): string {
  return firstText(get(o, 'uid'), get(o, 'userUid'), get(o, 'id'), get(o, 'auth.uid'), get(o, 'email'));
}

export function offerKey(o: unknown): string {
  return firstText(get(o, 'id'), get(o, 'code'), userKey(o), get(o, 'email'));
}

export function normaliseCandidate(o: unknown, index: number): Candidate {
  const profile = profileOf(o);
  const id = firstText(get(o, 'id'), get(o, 'uid'), get(o, 'auth.uid'), get(o, 'email')) || `driver-${index}`;
  const role = firstText(get(o, 'role'), get(o, 'auth.customClaims.role')) || 'driver';
  const roles = get(o, 'roles');
  const roleEntry = Array.isArray(roles) ? roles.find((entry) => text(get(entry, 'role')) === role) : undefined;
  const subrole =
    subroleText(get(o, 'subrole')) || subroleText(get(o, 'activeSubrole')) || subroleText(get(roleEntry, 'subrole')) || 'owner-operator';
  const fullName = firstText(get(o, 'name'), get(o, 'auth.displayName'), profile['name']);
  const words = fullName.split(/\s+/).filter(Boolean);
  const phones = get(o, 'phones');
  const phone = firstText(get(o, 'phone'), profile['phone']);
  const fleet = Array.isArray(get(o, 'fleet')) ? (get(o, 'fleet') as unknown[]).filter(isObject).map((vehicle) => ({ ...vehicle })) : [];
  return {
    id,
    uid: firstText(get(o, 'uid'), get(o, 'auth.uid')) || id,
    code: firstText(get(o, 'code'), get(o, 'auth.customClaims.code')) || id,
    role,
    subrole,
    name: firstText(get(o, 'firstName'), profile['name']) || (words[0] ?? ''),
    lastname: firstText(get(o, 'lastName'), get(o, 'lastname'), profile['lastname']) || words.slice(1).join(' '),
    email: firstText(get(o, 'email'), get(o, 'auth.email'), profile['email']),
    phones: Array.isArray(phones) && phones.length > 0 ? [...phones] : phone ? [phone] : [],
    fleet,
    areas: Array.isArray(get(o, 'areas')) ? [...(get(o, 'areas') as unknown[])] : [],
    requestedVehicle: fleet.length === 1 ? `0-${text(fleet[0]?.['id'])}-${index}` : '',
    index,
  };
}

/** An offer document prepared for display: the normalised shape overlaid with the offer's own members. */
export function normaliseOfferCard(o: OfferRecord, index: number): Candidate {
  const base = normaliseCandidate(o, index);
  const card = { ...base, ...(o as Members) } as Candidate;
  card.id = firstText(o.id, o.code, userKey(o)) || String(index);
  card.index = index;
  return card;
}

const KEEP_EARLIER_WHEN_EMPTY = ['fleet', 'profiles', 'areas'];

/** Linked users then the store's drivers, merged by user key (later members overlay earlier ones). */
export function mergeCandidates(linkedUsers: readonly unknown[], drivers: readonly unknown[]): Candidate[] {
  const merged = new Map<string, Members>();
  const order: string[] = [];
  [...linkedUsers, ...drivers].forEach((entry, position) => {
    if (!isObject(entry)) return;
    const key = userKey(entry) || `#${position}`;
    const earlier = merged.get(key);
    if (!earlier) {
      merged.set(key, { ...entry });
      order.push(key);
      return;
    }
    const next = { ...earlier, ...entry };
    for (const name of KEEP_EARLIER_WHEN_EMPTY) {
      const later = entry[name];
      if ((!Array.isArray(later) || later.length === 0) && Array.isArray(earlier[name])) next[name] = earlier[name];
    }
    merged.set(key, next);
  });
  return order.map((key, index) => normaliseCandidate(merged.get(key), index));
}

export function displayName(o: unknown): string {
  const profile = profileOf(o);
  const first = firstText(get(o, 'name'), get(o, 'firstName'), profile['name']);
  const last = firstText(get(o, 'lastname'), get(o, 'lastName'), profile['lastname']);
  return (
    firstText(get(o, 'displayName'), get(o, 'auth.displayName'), get(o, 'companyName')) ||
    [first, last].filter(Boolean).join(' ') ||
    firstText(get(o, 'email'), get(o, 'code')) ||
    'Unnamed driver'
  );
}

export function phoneText(o: unknown): string {
  const phones = get(o, 'phones');
  return firstText(Array.isArray(phones) ? phones[0] : undefined, get(o, 'phone'), profileOf(o)['phone']) || '—';
}

export function offerState(o: unknown, statuses: readonly StatusRecord[]): string {
  const value = get(o, 'status') ?? get(o, 'driverStatus');
  return canonicalDriverStatusLabel(value, statuses) || 'Unassigned';
}

/** The chosen vehicle: an object is the vehicle; "{position}-{id}-{index}" points into the fleet; one vehicle counts as chosen. */
export function requestedVehicle(candidate: Pick<Candidate, 'fleet' | 'requestedVehicle'>): Members | null {
  const choice = candidate.requestedVehicle;
  if (isObject(choice)) return choice;
  const fleet = Array.isArray(candidate.fleet) ? candidate.fleet : [];
  if (typeof choice === 'string' && choice) {
    const position = Number(choice.split('-')[0]);
    return Number.isInteger(position) ? (fleet[position] ?? null) : null;
  }
  return fleet.length === 1 ? (fleet[0] ?? null) : null;
}

export function vehicleChoice(fleet: readonly Members[], position: number, index: number): string {
  return `${position}-${text(fleet[position]?.['id'])}-${index}`;
}

export function vehicleLabel(vehicle: Members | null, vehicleTypes: readonly Members[] = []): string {
  if (!vehicle) return 'Unnamed vehicle';
  const name = firstText(vehicle['name'], get(vehicle, 'mainInfo.name'), get(vehicle, 'mainInfo.plate'));
  const typeValue = vehicle['vehicleType'] ?? get(vehicle, 'mainInfo.vehicleType');
  const typeName = isObject(typeValue)
    ? firstText(typeValue['name'], typeValue['type'])
    : firstText(vehicleTypes.find((entry) => entry['id'] === typeValue)?.['name']);
  const label = [name, typeName ? `(${typeName})` : ''].filter(Boolean).join(' ');
  return label || 'Unnamed vehicle';
}

/** Whether a card or candidate stands for this user (by user key, e-mail or code). */
export function sameRecipient(a: Members, b: Members): boolean {
  const keys = (o: Members) => [userKey(o), text(o['email']).toLowerCase(), text(o['code'])].filter(Boolean);
  const ours = keys(a);
  return keys(b).some((key) => ours.includes(key));
}
