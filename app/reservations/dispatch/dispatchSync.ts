/**
 * The background half of every dispatch action: the company API call as a workspace sync job,
 * then the reservation as the server holds it. On failure the local change is not rolled back
 * by hand; the reservation is re-read, and members the action set that the stored document
 * lacks are cleared, so no view keeps showing what the server refused.
 */
import { queueWorkspaceSync } from '../../core/tenant/syncTracker';
import type { ReservationRecord } from '../reservationRecord';
import { applyReservationMutation, getReservation, refreshReservation } from '../reservationRepository';
import { answeredReservation } from '../reservationRequests';

export interface DispatchJob {
  reservationId: string;
  label: string;
  failureMessage: string;
  /** The members the local change set, to be cleared when the server does not hold them. */
  patchedMembers: readonly string[];
  call(): Promise<unknown>;
}

/** The server's record overlaid on the local one, with every patched member it lacks cleared. */
export function serverOverlay(server: ReservationRecord, patchedMembers: readonly string[]): ReservationRecord {
  const overlay: Record<string, unknown> = { ...server };
  for (const name of [...patchedMembers, 'offers']) if (!(name in overlay)) overlay[name] = null;
  return overlay as ReservationRecord;
}

async function reconcileWithServer(job: DispatchJob): Promise<void> {
  try {
    const server = await getReservation(job.reservationId);
    applyReservationMutation(serverOverlay(server, job.patchedMembers));
  } finally {
    await refreshReservation(job.reservationId);
  }
}

export function queueDispatchJob(job: DispatchJob): Promise<void> {
  return queueWorkspaceSync(job.call, {
    label: job.label,
    failureMessage: job.failureMessage,
    onSuccess: (answer) => refreshReservation(job.reservationId, answeredReservation(answer)),
    onError: () => reconcileWithServer(job),
  });
}
