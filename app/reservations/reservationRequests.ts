/**
 * Request bodies and answer readers of the reservation endpoints. The company API answers in
 * several shapes depending on its version, so every reader tries a fixed list of places.
 */
import { toPlainRecord } from './plainRecord';
import type { ReservationListPage, ReservationRow } from './reservationListCache';
import type { ReservationRecord } from './reservationRecord';

type Members = Record<string, unknown>;

function asMembers(value: unknown): Members | undefined {
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Members) : undefined;
}

function memberAt(value: unknown, path: string): unknown {
  if (path === '') return value;
  let current: unknown = value;
  for (const name of path.split('.')) {
    const members = asMembers(current);
    if (!members) return undefined;
    current = members[name];
  }
  return current;
}

function present(value: unknown): boolean {
  return value !== undefined && value !== null;
}

function nonEmptyText(value: unknown): string {
  if (!present(value)) return '';
  if (typeof value === 'object') return '';
  return String(value).trim();
}

/**
 * The first present value among the paths ("" is the answer itself); a value that is not a
 * list gives an empty list.
 */
export function answerList<T = Members>(answer: unknown, paths: readonly string[]): T[] {
  for (const path of paths) {
    const value = memberAt(answer, path);
    if (present(value)) return Array.isArray(value) ? (value as T[]) : [];
  }
  return [];
}

export const listAnswerPaths = {
  mails: ['mails', 'items', 'data.mails', 'data', ''],
  emailActions: ['actions', 'items', 'data.actions', 'data', ''],
  merchantAccounts: ['accounts', 'data.accounts', 'data', ''],
  paymentMethods: ['items', 'data.items', 'data', ''],
  previewMails: ['mails', 'data.mails'],
} as const;

/** `reservations/filter`: ids made text; a missing or zero total counts the page. */
export function readListAnswer(answer: unknown): ReservationListPage {
  const results = answerList<Members>(answer, ['results'])
    .filter((row) => asMembers(row) !== undefined)
    .map((row) => ({ ...toPlainRecord<Members>(row), id: String(row['id'] ?? '') }) as ReservationRow);
  const total = Number(memberAt(answer, 'totalResults'));
  return { results, totalResults: Number.isFinite(total) && total > 0 ? total : results.length };
}

export const createdWithoutId = 'Reservation saved, but its ID was not returned.';

/** Where `reservation/create` put the new id and number. */
export function createdReservationIdentity(answer: unknown): { id: string; readableId: unknown } {
  for (const path of ['data', 'data.data', 'reservation', 'data.reservation', '']) {
    const holder = memberAt(answer, path);
    if (!asMembers(holder)) continue;
    const id = ['newId', 'id', 'reservationId', 'reservation.id'].map((name) => nonEmptyText(memberAt(holder, name))).find(Boolean);
    if (!id) continue;
    const readableId = ['newReadableId', 'readableId', 'reservation.readableId']
      .map((name) => memberAt(holder, name))
      .find(present);
    return { id, readableId: readableId ?? null };
  }
  throw new Error(createdWithoutId);
}

export const cancellationNeedsIdentifiers = 'Cancellation requires the company profile and client identifiers.';

function idOf(value: unknown): string {
  const members = asMembers(value);
  if (members) return nonEmptyText(members['id']) || nonEmptyText(members['uid']);
  return nonEmptyText(value);
}

/** The cancellation address, each segment URI-encoded; fails before any call without ids. */
export function cancellationPath(record: ReservationRecord, sessionUid: string): string {
  const profile = asMembers(record.companyProfile);
  const ownerUid =
    [memberAt(profile, 'ownerUserId'), record.ownerUserId, record.userReservationTenantUid, sessionUid]
      .map(nonEmptyText)
      .find(Boolean) ?? '';
  const companyProfileId = (profile ? idOf(profile) : '') || nonEmptyText(record.companyProfileId);
  const clientId =
    idOf(record.client) ||
    [record.clientId, record.clientUid, memberAt(record.passenger, 'clientId'), memberAt(record.passenger, 'uid')]
      .map(nonEmptyText)
      .find(Boolean) ||
    '';
  if (!companyProfileId || !clientId) throw new Error(cancellationNeedsIdentifiers);
  const segments = [ownerUid, companyProfileId, clientId, String(record.id ?? '')].map(encodeURIComponent);
  return `widget/${segments[0]}/${segments[1]}/${segments[2]}/reservations/${segments[3]}/cancel`;
}

/** A new reservation made from an existing one; a round trip runs the route backwards. */
export function duplicateRecord(record: ReservationRecord, pickupDay: number, roundTrip: boolean): ReservationRecord {
  const copy = toPlainRecord<ReservationRecord>(record);
  delete copy.id;
  delete copy.readableId;
  copy.day = pickupDay;
  copy.duplication = { originId: record.id, originReadableId: record.readableId, roundTrip };
  if (roundTrip) {
    const pickup = copy.pu;
    const dropOff = copy.do;
    if (dropOff === undefined) delete copy.pu;
    else copy.pu = dropOff;
    if (pickup === undefined) delete copy.do;
    else copy.do = pickup;
    copy.waypoints = Array.isArray(copy.waypoints) ? [...copy.waypoints].reverse() : [];
  }
  return copy;
}

export interface EmailNotificationAction {
  key?: string;
  type?: string;
  [member: string]: unknown;
}

/** The body of an e-mail notification preview or send. */
export function emailNotificationBody(
  tenantUid: string,
  action: EmailNotificationAction | string,
  note: string | undefined,
  additionalEmail: string | undefined,
  recipientKeys: readonly string[],
  templateRecipientKey?: string,
): Members {
  const type = typeof action === 'string' ? action : action.key || action.type || action;
  const body: Members = { userReservationTenantUid: tenantUid, type, selectedRecipientKeys: [...recipientKeys] };
  const trimmedNote = (note ?? '').trim();
  const trimmedEmail = (additionalEmail ?? '').trim();
  if (trimmedNote) body['note'] = trimmedNote;
  if (trimmedEmail) body['additionalEmail'] = trimmedEmail;
  if (templateRecipientKey !== undefined && trimmedEmail && templateRecipientKey) {
    body['additionalTemplateRecipientKey'] = templateRecipientKey;
  }
  return body;
}

/** The reservation inside an action's answer, when it names its id. */
export function answeredReservation(answer: unknown): ReservationRecord | undefined {
  for (const path of ['reservation', 'data.reservation']) {
    const candidate = asMembers(memberAt(answer, path));
    if (candidate && nonEmptyText(candidate['id'])) return toPlainRecord<ReservationRecord>(candidate);
  }
  return undefined;
}

export { memberAt as answerMember };
