// Every shared store that holds one account's data is reset here when the signed-in uid
// changes, so no store has to watch the session on its own.
import { resetNotifications } from '../../activity/notificationStore';
import { resetReservationRepository } from '../../reservations/reservationRepository';
import { resetCompanyResources } from '../../resources/companyResourcesStore';
import { resetWorkspaceSync } from '../tenant/syncTracker';

type StoreReset = () => void;

const registeredResets: StoreReset[] = [resetWorkspaceSync, resetCompanyResources, resetReservationRepository, resetNotifications];

/** Adds a store's reset to the ones run on a change of account; returns a function that removes it. */
export function registerStoreReset(reset: StoreReset): () => void {
  registeredResets.push(reset);
  return () => {
    const index = registeredResets.indexOf(reset);
    if (index >= 0) registeredResets.splice(index, 1);
  };
}

export function resetStoresForNewSession(): void {
  for (const reset of [...registeredResets]) {
    try {
      reset();
    } catch (failure) {
      console.error('[session] store reset failed', failure);
    }
  }
}
