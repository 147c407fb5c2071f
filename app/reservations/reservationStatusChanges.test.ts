import { describe, expect, it } from 'vitest';
import type { OfferRecord, ReservationRecord, StatusRecord } from './reservationRecord';
import {
  acceptedOfferAssignedChanges,
  assignmentRevokedChanges,
  directAssignmentWithdrawnChanges,
  flashAssignmentChanges,
  newReservationStatuses,
  offersDeletedChanges,
  offersSentChanges,
  quoteRequiredChanges,
  quoteSentChanges,
} from './reservationStatusChanges';

const statuses: StatusRecord[] = [
  { id: 'd-un', name: 'Unassigned', type: 'driver' },
  { id: 'd-off', name: 'Offered', type: 'driver' },
  { id: 'd-pre', name: 'Pre assigned', type: 'driver' },
  { id: 'r-quoted', name: 'Quoted', type: 'reservation' },
];

describe('status changes of actions', () => {
  it('gives a new reservation the Unassigned driver status and no payment status', () => {
    expect(newReservationStatuses(statuses, {})).toEqual({ driverStatus: 'd-un', tripStatus: null, paymentStatus: null });
    expect(newReservationStatuses(statuses, { driverStatus: 'd-off', tripStatus: 't1' })).toMatchObject({
      driverStatus: 'd-off',
      tripStatus: 't1',
    });
  });

  it('marks a sent quote and a vehicle that needs one', () => {
    expect(quoteSentChanges(statuses, 1234)).toEqual({
      reservationStatus: 'r-quoted',
      requestQuote: true,
      quoteRequest: false,
      quoteSentAt: 1234,
    });
    expect(quoteRequiredChanges(statuses, {}).reservationStatus).toBe('quoteRequested');
    expect(quoteRequiredChanges(statuses, { reservationStatus: 'chosen' })).toEqual({
      reservationStatus: 'chosen',
      requestQuote: true,
      quoteRequest: true,
      autoRate: false,
    });
  });

  it('adds offered communities without duplicates, keeping the current id when a name is unknown', () => {
    const current: ReservationRecord = { driverStatus: 'x', offeredCommunities: ['c1'] };
    expect(offersSentChanges(statuses, current, { driverAmount: 40, offerComment: 'hi', communityIds: ['c1', 'c2'] }).patch)
      .toEqual({ driverStatus: 'd-off', driverAmount: 40, offerComment: 'hi', offeredCommunities: ['c1', 'c2'] });
    expect(flashAssignmentChanges(statuses, current, { assignmentMode: 'flash', name: 'Ann' }).patch).toMatchObject({
      driverStatus: 'x',
      directAssignment: false,
      acceptedOffers: 0,
    });
  });

  it('assigns one accepted offer, marks the others Taken, and revokes back to Offered', () => {
    const offers: OfferRecord[] = [{ id: 'a', status: 'Accepted' }, { id: 'b', status: 'Accepted' }];
    const assigned = acceptedOfferAssignedChanges(statuses, {}, offers, 'b');
    expect(assigned.patch.driverStatus).toBe('d-pre');
    expect(assigned.offers?.map((offer) => offer.status)).toEqual(['Taken', 'd-pre']);
    const revoked = assignmentRevokedChanges(statuses, {}, assigned.offers ?? []);
    expect(revoked.patch).toEqual({ driverStatus: 'd-off', directAssignment: null, assignedDriver: null });
    expect(revoked.offers?.map((offer) => offer.status)).toEqual(['d-off', 'd-off']);
  });

  it('resets dispatch only when the last offers are deleted', () => {
    expect(offersDeletedChanges(statuses, {}, [{ id: 'a' }]).patch).toEqual({});
    expect(offersDeletedChanges(statuses, { offeredCommunities: ['c'] }, []).patch).toEqual({
      driverStatus: 'd-un',
      assignedDriver: null,
      offeredCommunities: [],
    });
  });

  it('restores the state a direct assignment replaced', () => {
    const restored = directAssignmentWithdrawnChanges(statuses, {
      directAssignment: true,
      directAssignmentPreviousState: {
        driverStatus: 'd-off',
        offers: [{ resOfferId: 'o1', reservationOfferData: { email: 'a@b.c', status: 'Accepted' } }],
      },
    });
    expect(restored.patch).toEqual({
      driverStatus: 'd-off',
      directAssignment: null,
      assignedDriver: null,
      driverAmount: null,
      offerComment: null,
      directAssignmentPreviousState: null,
    });
    expect(restored.offers).toEqual([{ email: 'a@b.c', id: 'o1', status: 'Accepted' }]);
    expect(directAssignmentWithdrawnChanges(statuses, {})).toEqual({
      patch: { driverStatus: 'd-un', directAssignment: false, assignedDriver: null },
      offers: [],
    });
  });
});

// "Unassigned", "Offered" and the like may name trip or reservation statuses too; whichever comes
// first in the catalog must not end up stored as a driver status.
describe('driver states resolve to driver statuses only', () => {
  const shared: StatusRecord[] = [
    { id: 't-un', name: 'Unassigned', type: 'trip' },
    { id: 'r-off', name: 'Offered', type: 'reservation' },
    { id: 'p-pre', name: 'Pre assigned', type: 'payment' },
    { id: 'p-quoted', name: 'Quoted', type: 'payment' },
    ...statuses,
  ];
  it.each<[string, () => unknown, unknown]>([
    ['a new reservation', () => newReservationStatuses(shared, {}).driverStatus, 'd-un'],
    ['deleting the last offers', () => offersDeletedChanges(shared, {}, []).patch.driverStatus, 'd-un'],
    ['a withdrawn direct assignment', () => directAssignmentWithdrawnChanges(shared, {}).patch.driverStatus, 'd-un'],
    ['sent offers', () => offersSentChanges(shared, {}, { driverAmount: null, offerComment: '' }).patch.driverStatus, 'd-off'],
    ['an assigned offer', () => acceptedOfferAssignedChanges(shared, {}, [], '').patch.driverStatus, 'd-pre'],
    ['a sent quote', () => quoteSentChanges(shared, 0).reservationStatus, 'r-quoted'],
  ])('%s', (_name, effect, expected) => {
    expect(effect()).toBe(expected);
  });
});
