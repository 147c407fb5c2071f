/**
 * The nine dispatch actions: the patch each applies to the reservation at once, the offers it
 * leaves, and the company API call that confirms it in the background.
 */
import type { OfferRecord, ReservationRecord, StatusRecord } from '../reservationRecord';
import { statusIdForName } from '../reservationStatuses';
import type { Candidate } from './candidates';

type Members = Record<string, unknown>;

export interface PlannedAction {
  patch: Members;
  /** The offers after the action; null leaves them as they are. */
  offers: OfferRecord[] | null;
  path: string;
  body: Members;
  label: string;
  failureMessage: string;
  successMessage: string;
  closes: boolean;
}

function withStatus(card: Candidate, status: unknown): OfferRecord {
  return { ...card, status } as OfferRecord;
}

/** The previous state a direct assignment restores on delete and revoke. */
export function previousStatePatch(reservation: ReservationRecord, statuses: readonly StatusRecord[]): { patch: Members; offers: OfferRecord[] } {
  const previous = reservation.directAssignmentPreviousState;
  if (!previous) {
    return {
      patch: { driverStatus: statusIdForName(statuses, 'Unassigned'), directAssignment: false, assignedDriver: null },
      offers: [],
    };
  }
  const offers = (Array.isArray(previous.offers) ? previous.offers : []).map((entry) => {
    const data = entry.reservationOfferData ?? {};
    return { ...data, id: entry.resOfferId, status: entry.status ?? data['status'] } as OfferRecord;
  });
  return {
    patch: {
      driverStatus: previous.driverStatus ?? statusIdForName(statuses, 'Unassigned'),
      directAssignment: previous.directAssignment ?? null,
      assignedDriver: previous.assignedDriver ?? null,
      driverAmount: previous.driverAmount ?? null,
      offerComment: previous.offerComment ?? null,
      directAssignmentPreviousState: null,
    },
    offers,
  };
}

function plan(path: string, label: string, failureMessage: string, body: Members, patch: Members, offers: OfferRecord[] | null): PlannedAction {
  return { patch, offers, path, body, label, failureMessage, successMessage: '', closes: true };
}

export const actions = {
  updateTerms(cards: readonly Candidate[], driverAmount: number, offerComment: string): PlannedAction {
    return {
      ...plan(
        'reservations/offers/update-terms',
        'Offer terms',
        'Could not update the live offer terms.',
        { driverAmount, offerComment },
        { driverAmount, offerComment },
        cards.map((card) => ({ ...card, driverAmount, offerComment }) as OfferRecord),
      ),
      successMessage: 'Live offers updated.',
      closes: false,
    };
  },

  assign(cards: readonly Candidate[], chosen: Candidate, statuses: readonly StatusRecord[]): PlannedAction {
    const preAssigned = statusIdForName(statuses, 'Pre assigned');
    const taken = statusIdForName(statuses, 'Taken');
    return plan(
      'reservations/offers/assign-driver',
      'Driver assignment',
      'Could not assign the selected driver.',
      { offerToAssign: chosen },
      { driverStatus: preAssigned },
      cards.map((card) => withStatus(card, card.id === chosen.id ? preAssigned : taken)),
    );
  },

  deleteOffers(cards: readonly Candidate[], selected: readonly Candidate[], statuses: readonly StatusRecord[]): PlannedAction {
    const chosen = new Set(selected.map((card) => card.id));
    const remaining = cards.filter((card) => !chosen.has(card.id)) as OfferRecord[];
    const patch: Members =
      remaining.length === 0 ? { driverStatus: statusIdForName(statuses, 'Unassigned'), assignedDriver: null, offeredCommunities: [] } : {};
    return plan('reservations/offers/delete', 'Delete offer', 'Could not delete the selected offer.', { offers: selected }, patch, remaining);
  },

  deleteDirect(reservation: ReservationRecord, selected: readonly Candidate[], statuses: readonly StatusRecord[]): PlannedAction {
    const restored = previousStatePatch(reservation, statuses);
    return plan(
      'reservations/offers/delete',
      'Delete direct assignment',
      'Could not delete the direct assignment.',
      { offers: selected, directAssignmentOffer: true },
      restored.patch,
      restored.offers,
    );
  },

  revoke(cards: readonly Candidate[], chosen: Candidate, statuses: readonly StatusRecord[]): PlannedAction {
    const offered = statusIdForName(statuses, 'Offered');
    return plan(
      'reservations/assignation/revoke',
      'Revoke assignment',
      'Could not revoke the assignment.',
      { driverToRevoke: chosen },
      { driverStatus: offered, directAssignment: null, assignedDriver: null },
      cards.map((card) => withStatus(card, offered)),
    );
  },

  revokeDirect(reservation: ReservationRecord, chosen: Candidate, statuses: readonly StatusRecord[]): PlannedAction {
    const restored = previousStatePatch(reservation, statuses);
    return plan(
      'reservations/assignation/revoke',
      'Revoke direct assignment',
      'Could not revoke the direct assignment.',
      { driverToRevoke: chosen, directAssignment: true },
      restored.patch,
      restored.offers,
    );
  },

  sendDirect(driver: Candidate, driverAmount: number, offerComment: string, statuses: readonly StatusRecord[]): PlannedAction {
    return plan(
      'reservations/direct-assignation/send',
      'Direct assignment',
      'Could not send the direct assignment.',
      { usersToOffer: [driver], driverAmount, offerComment },
      { driverStatus: statusIdForName(statuses, 'Pre assigned'), directAssignment: true, driverAmount, offerComment },
      null,
    );
  },

  sendCommunities(
    reservation: ReservationRecord,
    communities: readonly Members[],
    driverAmount: number,
    offerComment: string,
    statuses: readonly StatusRecord[],
  ): PlannedAction {
    const earlier = Array.isArray(reservation.offeredCommunities) ? reservation.offeredCommunities : [];
    const ids = [...new Set([...earlier, ...communities.map((community) => String(community['id'] ?? ''))].filter(Boolean))];
    return plan(
      'reservations/offers/communities/send',
      'Community offers',
      'Could not send the community offers.',
      { communitiesToOffer: communities, driverAmount, offerComment },
      { driverStatus: statusIdForName(statuses, 'Offered'), offeredCommunities: ids, driverAmount, offerComment },
      null,
    );
  },

  sendOffers(drivers: readonly Candidate[], driverAmount: number, offerComment: string, statuses: readonly StatusRecord[]): PlannedAction {
    return plan(
      'reservations/offers/send',
      'Driver offers',
      'Could not send the selected offers.',
      { usersToOffer: drivers, driverAmount, offerComment },
      { driverStatus: statusIdForName(statuses, 'Offered'), driverAmount, offerComment },
      null,
    );
  },
};

/** The reservation after an action: the current one overlaid with the patch, its id, and the new offers. */
export function appliedReservation(reservation: ReservationRecord, action: PlannedAction, cards: readonly OfferRecord[]): ReservationRecord {
  return { ...reservation, ...action.patch, id: reservation.id, offers: action.offers ?? [...cards] } as ReservationRecord;
}
