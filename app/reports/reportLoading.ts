/** Turning loaded documents into report reservations and the report context. */
import { assignedOffer } from './assignedOffer';
import { readDateText, tlcDate, tlcTime } from './reportTime';
import { isObject, timestampMilliseconds, type Members, type ReportContext, type ReportReservation } from './reportValues';

type StatusKind = keyof ReportContext['statusMaps'];
const STATUS_KINDS: readonly StatusKind[] = ['reservation', 'driver', 'trip', 'payment'];

/** The context's status names from the global statuses: `name`, else `label`, else the id. */
export function reportContextOf(timezone: string, statuses: readonly Members[]): ReportContext {
  const context: ReportContext = { timezone, statusMap: {}, statusMaps: {} };
  for (const status of statuses) {
    const id = typeof status.id === 'string' ? status.id : '';
    if (!id) continue;
    const name = [status.name, status.label].find((value) => typeof value === 'string' && value !== '') as string | undefined;
    context.statusMap[id] = name ?? id;
    const kind = STATUS_KINDS.find((candidate) => candidate === status.type);
    if (kind) (context.statusMaps[kind] ??= {})[id] = name ?? id;
  }
  return context;
}

/** A reservation with its assigned offer and job logs, as the report reads it. */
export function enrichedReservation(
  reservation: Members & { id: string },
  offers: readonly Members[],
  jobLogs: readonly Members[],
  statusMap: Record<string, string>,
): ReportReservation {
  return { ...reservation, reportAssignedOffer: assignedOffer(offers, statusMap) ?? null, reportJobLogs: [...jobLogs] };
}

function createdAtMilliseconds(value: unknown): number | undefined {
  const stamp = timestampMilliseconds(value);
  if (stamp !== undefined) return stamp;
  if (isObject(value)) {
    const seconds = [value.seconds, value._seconds].find((candidate) => typeof candidate === 'number' && candidate > 0) as number | undefined;
    return seconds === undefined ? undefined : seconds * 1000;
  }
  if (typeof value === 'number' || (typeof value === 'string' && /^\d+$/.test(value.trim()))) {
    const number = Number(value);
    if (!Number.isFinite(number)) return undefined;
    return number < 1_000_000_000_000 ? number * 1000 : number;
  }
  return typeof value === 'string' ? readDateText(value) : undefined;
}

/** Operator rows: fills an empty request date and time of the server's TLC row from `createdAt`. */
export function completeRequestColumns(reservation: ReportReservation): ReportReservation {
  const created = createdAtMilliseconds(reservation.createdAt);
  if (created === undefined) return reservation;
  const row: Record<string, unknown> = isObject(reservation.reportTlcRow) ? { ...reservation.reportTlcRow } : {};
  if (row.request_date === undefined || row.request_date === null || row.request_date === '') row.request_date = tlcDate(created);
  if (row.request_time === undefined || row.request_time === null || row.request_time === '') row.request_time = tlcTime(created);
  return { ...reservation, reportTlcRow: row };
}

/** The operator endpoint's reservations; anything but a list of objects counts as empty. */
export function operatorReservations(answer: unknown): ReportReservation[] {
  const list = isObject(answer) ? answer.reservations : undefined;
  if (!Array.isArray(list)) return [];
  return list.filter(isObject).map((item) => completeRequestColumns(item as ReportReservation));
}
