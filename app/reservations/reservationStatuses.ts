/**
 * Status values are data (the global `statuses` collection); the program only gives
 * meaning to a few names. These helpers turn ids into names and names into ids.
 */
import type { StatusRecord, StatusType, StatusValue } from './reservationRecord';

/** Used as the "Quoted" status when the catalog has none of that name. */
export const QUOTED_STATUS_FALLBACK_ID = 'Eni0aM7IqPYqG7ZYCPBn';
/** Used as the "Quote Requested" status when the catalog has none of that name. */
export const QUOTE_REQUESTED_STATUS_FALLBACK = 'quoteRequested';

/** Service or job type ids that always mean an airport job, whatever their names. */
export const AIRPORT_JOB_TYPE_IDS: readonly string[] = ['kdX0cDgqGrijDqZvHXQ2', 'WKvPZgD64U1JISyKjTi6'];

/** Fixed trip-event keys of the job log, with the labels that do not come from the catalog. */
export const TRIP_EVENT_LABELS: Readonly<Record<string, string>> = {
  b2UwM5EsIfoOvt9clkoA: 'Not assigned',
  atIamyJfP8XDbTfNuPNP: 'On the way',
  ppoEFhV1VL98AQhUBInf: 'On location',
  GyMszTAcBIYXgbsv3eLQ: 'Passenger on board',
  EjzXPazPlo7b2WO1LvdH: 'Dropped off',
};
export const TRIP_STOP_EVENT_KEYS: readonly string[] = [
  'tripStatusStop',
  'tripArrivedAtStop',
  'tripDepartureAfterStop',
];

export const DRIVER_STATUS_NAMES = {
  unassigned: 'Unassigned',
  offered: 'Offered',
  accepted: 'Accepted',
  preAssigned: 'Pre assigned',
  assigned: 'Assigned',
  onHold: 'On hold',
  taken: 'Taken',
} as const;

function foldName(text: string): string {
  return text.trim().toLowerCase();
}

function textOf(value: unknown): string {
  if (value === null || value === undefined) return '';
  return typeof value === 'string' ? value : String(value);
}

/** The first non-empty text among an object's `name`, `label`, `status`. */
function statusObjectName(value: Record<string, unknown>, members: readonly string[]): string {
  for (const member of members) {
    const text = textOf(value[member]);
    if (text !== '') return text;
  }
  return '';
}

/** The status with that id, if the catalog has it. */
export function findStatusById(statuses: readonly StatusRecord[], id: string): StatusRecord | undefined {
  return statuses.find((status) => status.id === id);
}

/** The status whose trimmed name equals `name` without regard to case. */
export function findStatusByName(
  statuses: readonly StatusRecord[],
  name: string,
  type?: string,
): StatusRecord | undefined {
  const wanted = foldName(name);
  return statuses.find(
    (status) => foldName(textOf(status.name)) === wanted && (type === undefined || status.type === type),
  );
}

/**
 * The name a view shows for a stored status: the catalog name of an id (an unknown id is
 * shown as itself), an object's `name`, `label` or `status`. Absent gives the empty text.
 */
export function statusDisplayName(value: StatusValue | unknown, statuses: readonly StatusRecord[]): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'object') {
    return statusObjectName(value as Record<string, unknown>, ['name', 'label', 'status']);
  }
  const id = textOf(value);
  return findStatusById(statuses, id)?.name ?? id;
}

/**
 * The id to write for a target state: the status of that type with that name, else the
 * current value when one is given, else the state name itself. Give the type: "Unassigned"
 * names both a driver and a trip status (without a type any status of the name matches).
 */
export function statusIdForName(
  statuses: readonly StatusRecord[],
  name: string,
  current?: StatusValue,
  type?: StatusType,
): StatusValue {
  const found = findStatusByName(statuses, name, type);
  if (found) return found.id;
  if (current !== undefined) return current;
  return name;
}

/** The id to write for a driver state (see `statusIdForName`). */
export function driverStatusIdForName(
  statuses: readonly StatusRecord[],
  name: string,
  current?: StatusValue,
): StatusValue {
  return statusIdForName(statuses, name, current, 'driver');
}

export function isCancelledStatusName(name: string): boolean {
  const folded = foldName(name);
  return folded === 'cancelled' || folded === 'canceled';
}

/** The "Quoted" status id, or the long-standing fallback id. */
export function quotedStatusId(statuses: readonly StatusRecord[]): string {
  return findStatusByName(statuses, 'Quoted', 'reservation')?.id ?? QUOTED_STATUS_FALLBACK_ID;
}

/** The "Quote Requested" status id, or the fallback value. */
export function quoteRequestedStatusId(statuses: readonly StatusRecord[]): string {
  return findStatusByName(statuses, 'Quote Requested', 'reservation')?.id ?? QUOTE_REQUESTED_STATUS_FALLBACK;
}

const CANONICAL_DRIVER_LABELS: readonly [RegExp, string][] = [
  [/^assigned(\s+to)?$/, DRIVER_STATUS_NAMES.assigned],
  [/^pre[ -]?assigned$/, DRIVER_STATUS_NAMES.preAssigned],
  [/^on[ -]?hold$/, DRIVER_STATUS_NAMES.onHold],
  [/^unassigned$/, DRIVER_STATUS_NAMES.unassigned],
  [/^offered$/, DRIVER_STATUS_NAMES.offered],
  [/^accepted$/, DRIVER_STATUS_NAMES.accepted],
];

/**
 * Reduces a driver status (id, name or status object) to one canonical label, so that the
 * spellings other platform clients use ("pre-assigned", "Assigned to", "ONHOLD") compare
 * equal. Any other text comes back unchanged; absent gives the empty text.
 */
export function canonicalDriverStatusLabel(
  value: StatusValue | unknown,
  statuses: readonly StatusRecord[],
): string {
  let name: string;
  if (value === null || value === undefined) return '';
  if (typeof value === 'object') {
    name = statusObjectName(value as Record<string, unknown>, ['name', 'label', 'status', 'slug', 'id']);
  } else {
    const text = textOf(value);
    name = findStatusById(statuses, text)?.name ?? text;
  }
  const folded = foldName(name);
  for (const [pattern, label] of CANONICAL_DRIVER_LABELS) {
    if (pattern.test(folded)) return label;
  }
  return name;
}
