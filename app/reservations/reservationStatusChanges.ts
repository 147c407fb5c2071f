/**
 * The optimistic effects that actions on a reservation bring, applied by the views before
 * the company API answers. Each function returns the members to overlay on the record;
 * the server's answer later replaces the whole record in the caches.
 */
import type {
  DirectAssignmentPreviousState,
  FlashAssignment,
  OfferRecord,
  ReservationRecord,
  StatusRecord,
  StatusValue,
} from './reservationRecord';
import {
  DRIVER_STATUS_NAMES,
  driverStatusIdForName,
  quoteRequestedStatusId,
  quotedStatusId,
} from './reservationStatuses';

export type ReservationPatch = Partial<ReservationRecord>;

/** A patch for the reservation and, where the action changes them, its new offers. */
export interface DispatchChange {
  patch: ReservationPatch;
  offers?: OfferRecord[];
}

function isChosen(value: StatusValue): boolean {
  return value !== null && value !== undefined && value !== '';
}

/** Statuses of a new reservation that the operator did not choose. */
export function newReservationStatuses(
  statuses: readonly StatusRecord[],
  chosen: { driverStatus?: StatusValue; tripStatus?: StatusValue },
): ReservationPatch {
  return {
    driverStatus: isChosen(chosen.driverStatus)
      ? chosen.driverStatus
      : driverStatusIdForName(statuses, DRIVER_STATUS_NAMES.unassigned),
    tripStatus: isChosen(chosen.tripStatus) ? chosen.tripStatus : null,
    paymentStatus: null,
  };
}

export function quoteSentChanges(statuses: readonly StatusRecord[], nowMilliseconds: number): ReservationPatch {
  return {
    reservationStatus: quotedStatusId(statuses),
    requestQuote: true,
    quoteRequest: false,
    quoteSentAt: nowMilliseconds,
  };
}

/** A vehicle that requires a quote switches the form to manual pricing. */
export function quoteRequiredChanges(
  statuses: readonly StatusRecord[],
  current: ReservationRecord,
): ReservationPatch {
  return {
    reservationStatus: isChosen(current.reservationStatus)
      ? current.reservationStatus
      : quoteRequestedStatusId(statuses),
    requestQuote: true,
    quoteRequest: true,
    autoRate: false,
  };
}

export function offersSentChanges(
  statuses: readonly StatusRecord[],
  current: ReservationRecord,
  terms: { driverAmount: number | null; offerComment: string; communityIds?: readonly string[] },
): DispatchChange {
  const patch: ReservationPatch = {
    driverStatus: driverStatusIdForName(statuses, DRIVER_STATUS_NAMES.offered, current.driverStatus),
    driverAmount: terms.driverAmount,
    offerComment: terms.offerComment,
  };
  if (terms.communityIds) {
    patch.offeredCommunities = [...new Set([...(current.offeredCommunities ?? []), ...terms.communityIds])];
  }
  return { patch };
}

export function directAssignmentSentChanges(
  statuses: readonly StatusRecord[],
  current: ReservationRecord,
  terms: { driverAmount: number | null; offerComment: string },
): DispatchChange {
  return {
    patch: {
      driverStatus: driverStatusIdForName(statuses, DRIVER_STATUS_NAMES.preAssigned, current.driverStatus),
      directAssignment: true,
      driverAmount: terms.driverAmount,
      offerComment: terms.offerComment,
    },
  };
}

function offerKey(offer: OfferRecord): string {
  return String(offer.id ?? offer.code ?? offer.uid ?? offer.email ?? '');
}

export function acceptedOfferAssignedChanges(
  statuses: readonly StatusRecord[],
  current: ReservationRecord,
  offers: readonly OfferRecord[],
  chosenOfferKey: string,
): DispatchChange {
  const preAssigned = driverStatusIdForName(statuses, DRIVER_STATUS_NAMES.preAssigned);
  const taken = driverStatusIdForName(statuses, DRIVER_STATUS_NAMES.taken);
  return {
    patch: {
      driverStatus: driverStatusIdForName(statuses, DRIVER_STATUS_NAMES.preAssigned, current.driverStatus),
    },
    offers: offers.map((offer) => ({
      ...offer,
      status: offerKey(offer) === chosenOfferKey ? preAssigned : taken,
    })),
  };
}

export function assignmentRevokedChanges(
  statuses: readonly StatusRecord[],
  current: ReservationRecord,
  offers: readonly OfferRecord[],
): DispatchChange {
  const offered = driverStatusIdForName(statuses, DRIVER_STATUS_NAMES.offered);
  return {
    patch: {
      driverStatus: driverStatusIdForName(statuses, DRIVER_STATUS_NAMES.offered, current.driverStatus),
      directAssignment: null,
      assignedDriver: null,
    },
    offers: offers.map((offer) => ({ ...offer, status: offered })),
  };
}

/** Deleting offers resets the dispatch state only when none remain. */
export function offersDeletedChanges(
  statuses: readonly StatusRecord[],
  current: ReservationRecord,
  remainingOffers: readonly OfferRecord[],
): DispatchChange {
  if (remainingOffers.length > 0) return { patch: {}, offers: [...remainingOffers] };
  return {
    patch: {
      driverStatus: driverStatusIdForName(statuses, DRIVER_STATUS_NAMES.unassigned, current.driverStatus),
      assignedDriver: null,
      offeredCommunities: [],
    },
    offers: [],
  };
}

/** Revoking or deleting a direct assignment restores what it replaced. */
export function directAssignmentWithdrawnChanges(
  statuses: readonly StatusRecord[],
  current: ReservationRecord,
): DispatchChange {
  const previous: DirectAssignmentPreviousState | null | undefined = current.directAssignmentPreviousState;
  if (!previous || typeof previous !== 'object') {
    return {
      patch: {
        driverStatus: driverStatusIdForName(statuses, DRIVER_STATUS_NAMES.unassigned, current.driverStatus),
        directAssignment: false,
        assignedDriver: null,
      },
      offers: [],
    };
  }
  const offers = (previous.offers ?? []).map((saved) => {
    const data = saved.reservationOfferData ?? {};
    return { ...data, id: saved.resOfferId, status: saved.status ?? data['status'] } as OfferRecord;
  });
  return {
    patch: {
      driverStatus: isChosen(previous.driverStatus)
        ? previous.driverStatus
        : driverStatusIdForName(statuses, DRIVER_STATUS_NAMES.unassigned, current.driverStatus),
      directAssignment: previous.directAssignment ?? null,
      assignedDriver: (previous.assignedDriver ?? null) as ReservationRecord['assignedDriver'],
      driverAmount: previous.driverAmount ?? null,
      offerComment: previous.offerComment ?? null,
      directAssignmentPreviousState: null,
    },
    offers,
  };
}

export function flashAssignmentChanges(
  statuses: readonly StatusRecord[],
  current: ReservationRecord,
  driver: FlashAssignment,
): DispatchChange {
  return {
    patch: {
      driverStatus: driverStatusIdForName(statuses, DRIVER_STATUS_NAMES.assigned, current.driverStatus),
      assignedDriver: { ...driver },
      flashAssignment: driver,
      directAssignment: false,
      acceptedOffers: 0,
    },
  };
}
