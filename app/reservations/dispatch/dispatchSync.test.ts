import { describe, expect, it, vi } from 'vitest';

vi.mock('../reservationRepository', () => ({}));
vi.mock('../../core/tenant/syncTracker', () => ({}));

const { serverOverlay } = await import('./dispatchSync');

describe('reconciling with the server after a refused action', () => {
  it('clears the members the action set that the stored reservation does not hold', () => {
    const server = { id: 'r1', driverStatus: 'd-un', driverAmount: 20 };
    expect(serverOverlay(server, ['driverStatus', 'directAssignment', 'directAssignmentPreviousState', 'driverAmount'])).toEqual({
      id: 'r1',
      driverStatus: 'd-un',
      driverAmount: 20,
      directAssignment: null,
      directAssignmentPreviousState: null,
      offers: null,
    });
    expect(serverOverlay({ id: 'r2', offers: [{ id: 'o1' }] }, [])).toEqual({ id: 'r2', offers: [{ id: 'o1' }] });
  });
});
