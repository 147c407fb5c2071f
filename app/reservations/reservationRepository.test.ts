// The repository's own decisions, with the company API and Firestore replaced by fakes that
// answer only what a test declares.
import { beforeEach, describe, expect, it, vi } from 'vitest';

const api = vi.hoisted(() => ({ get: vi.fn(), post: vi.fn() }));

vi.mock('../core/api/apiClient', async () => {
  const { strictFake } = await import('../core/testing/strictFake');
  return { apiClient: strictFake('apiClient', { get: api.get, post: api.post }) };
});
vi.mock('../core/firebase', () => ({ firestore: () => ({}) }));
vi.mock('../core/session/sessionStore', () => ({
  sessionState: { user: { uid: 'tenant-1', email: 'owner@example.com', activeRole: 'company-admin', displayName: 'Owner' } },
}));
vi.mock('firebase/firestore', async () => {
  const { strictFake } = await import('../core/testing/strictFake');
  // The live-change listener is opened with the cache; it never delivers in these tests.
  return strictFake('firestore', {
    collection: () => ({}),
    query: () => ({}),
    where: () => ({}),
    onSnapshot: () => () => undefined,
  });
});

const { createReservation, resetReservationRepository, subscribeReservationList } = await import('./reservationRepository');

describe('createReservation', () => {
  beforeEach(() => {
    resetReservationRepository();
    api.get.mockReset();
    api.post.mockReset();
    api.get.mockResolvedValue({ results: [], totalResults: 0 });
  });

  // The server may have stored the reservation although its answer does not name it.
  it.each<[string, unknown, string | null]>([
    ['an answer with the new id', { data: { newId: 'r-9', newReadableId: 1009 } }, null],
    ['an answer without an id', { ok: true }, 'Reservation saved, but its ID was not returned.'],
  ])('reloads the subscribed lists after %s', async (_name, answer, failure) => {
    api.post.mockResolvedValue(answer);
    subscribeReservationList({ page: 1, watchDocuments: false }, () => undefined);
    const created = createReservation({ reservation: {}, paymentData: {}, collect: false, transaction: {} });
    if (failure) await expect(created).rejects.toThrow(failure);
    else await expect(created).resolves.toEqual({ id: 'r-9', readableId: 1009 });
    expect(api.get).toHaveBeenCalledWith('reservations/filter', { page: 1 });
  });
});
