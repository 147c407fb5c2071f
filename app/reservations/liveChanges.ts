/**
 * The company API's change notices (live-api-changes) turned into refreshes. The first snapshot
 * holds the notices that existed before the workspace started listening, so it is ignored.
 */
import type { LiveChangeNotice } from './reservationRecord';

/**
 * The feed listens only to notices created in the last hour (by this machine's clock): the first
 * snapshot stays small however many notices the server keeps, and an hour leaves room for a
 * client clock that runs ahead of the server's.
 */
export const LIVE_CHANGE_LOOKBACK_MS = 60 * 60 * 1000;

export function liveChangeFeedStart(nowMs: number): Date {
  return new Date(nowMs - LIVE_CHANGE_LOOKBACK_MS);
}

export interface LiveChangeActions {
  refreshReservation(id: string, offersChanged: boolean): Promise<void>;
  reloadAllLists(): Promise<void>;
  idOfReadableId(readableId: unknown): string;
  logger: Pick<Console, 'error'>;
}

function noticeReservationId(notice: LiveChangeNotice, actions: LiveChangeActions): string {
  const direct = String(notice.reservationId || notice.id || '').trim();
  return direct || actions.idOfReadableId(notice.readableId);
}

async function handleNotice(notice: LiveChangeNotice, actions: LiveChangeActions): Promise<void> {
  if (notice.scope === 'locations' || notice.scope === 'offers') {
    const id = noticeReservationId(notice, actions);
    if (id) await actions.refreshReservation(id, notice.scope === 'offers');
    return;
  }
  await actions.reloadAllLists();
}

/** Returns the handler of one snapshot's added notices; resolves when all were handled. */
export function createLiveChangeHandler(actions: LiveChangeActions): (added: readonly LiveChangeNotice[]) => Promise<void> {
  let first = true;
  return async (added) => {
    if (first) {
      first = false;
      return;
    }
    await Promise.all(
      added.map(async (notice) => {
        try {
          await handleNotice(notice, actions);
        } catch (failure) {
          actions.logger.error('Reservation live-change refresh failed', failure);
        }
      }),
    );
  };
}
