import { describe, expect, it } from 'vitest';
import { strictFake } from '../core/testing/strictFake';
import { createLiveChangeHandler, type LiveChangeActions } from './liveChanges';
import type { LiveChangeNotice } from './reservationRecord';

function handlerRecording(overrides: Partial<LiveChangeActions> = {}) {
  const calls: string[] = [];
  const handle = createLiveChangeHandler(
    strictFake<LiveChangeActions>('liveChangeActions', {
      refreshReservation: (id, offersChanged) => (calls.push(`refresh ${id}${offersChanged ? ' offers' : ''}`), Promise.resolve()),
      reloadAllLists: () => (calls.push('reload lists'), Promise.resolve()),
      idOfReadableId: (readableId) => (String(readableId) === '1042' ? 'cached-1042' : ''),
      ...overrides,
    }),
  );
  return { handle, calls };
}

describe('live-change notices', () => {
  it('ignores the first snapshot, which holds the notices from before listening', async () => {
    const { handle, calls } = handlerRecording();
    await handle([{ reservationId: 'a', scope: 'offers' }, { scope: 'reservations' }]);
    expect(calls).toEqual([]);
  });

  it.each<[string, LiveChangeNotice, string[]]>([
    ['offers refresh only that reservation', { reservationId: 'a', scope: 'offers' }, ['refresh a offers']],
    ['locations refresh its document', { id: 'b', scope: 'locations' }, ['refresh b']],
    ['a reservation number names a cached row', { readableId: 1042, scope: 'locations' }, ['refresh cached-1042']],
    ['an unknown reservation refreshes nothing', { readableId: 9, scope: 'offers' }, []],
    ['any other scope reloads the lists', { reservationId: 'a', scope: 'reservations' }, ['reload lists']],
    ['no scope reloads the lists', { reservationId: 'a' }, ['reload lists']],
  ])('%s', async (_name, notice, expected) => {
    const { handle, calls } = handlerRecording();
    await handle([]);
    await handle([notice]);
    expect(calls).toEqual(expected);
  });

  it('handles each notice on its own: one failure only logs', async () => {
    const logged: unknown[] = [];
    const { handle, calls } = handlerRecording({
      refreshReservation: (id) => (id === 'bad' ? Promise.reject(new Error('gone')) : (calls.push(`refresh ${id}`), Promise.resolve())),
      logger: { error: (...line: unknown[]) => logged.push(line[0]) },
    });
    await handle([]);
    await handle([{ reservationId: 'bad', scope: 'locations' }, { reservationId: 'good', scope: 'locations' }]);
    expect(calls).toEqual(['refresh good']);
    expect(logged).toEqual(['Reservation live-change refresh failed']);
  });
});
