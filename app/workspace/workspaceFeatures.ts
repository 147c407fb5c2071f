// The features the signed-in workspace wires into core: the stores that hold one account's data
// are reset by the session, and the shell is handed what it shows from them. Loaded by the root
// (wireWorkspace.ts) before the first signed-in view, so their SDK parts stay out of the entry.
import { resetNotifications } from '../activity/notificationStore';
import { registerStoreReset } from '../core/session/storeResets';
import { resetLiveDriverLocations } from '../dashboard/liveDriverLocations';
import { connectShellResources, type ShellResourceSource } from '../core/shell/shellResources';
import { resetReservationRepository } from '../reservations/reservationRepository';
import { resourceDefinition } from '../resources/catalog/catalog';
import { companyResources, loadCompanyResources, resetCompanyResources } from '../resources/store/companyResourcesStore';
import { resourceNavigationEntry } from './resourceNavigation';

export const companyResourcesForShell: ShellResourceSource = {
  resourceTitle: (resourceKey) => resourceDefinition(resourceKey)?.title,
  resourceNavigationEntry,
  isLoading: () => companyResources.loading,
  firstCompanyProfileName: () => {
    const name = companyResources.companyProfiles[0]?.['name'];
    return typeof name === 'string' ? name : '';
  },
  load: () => loadCompanyResources(),
};

let connected = false;

/** Runs once; the stores cannot hold data before this module is loaded, so no reset is missed. */
export function connectWorkspaceFeatures(): void {
  if (connected) return;
  connected = true;
  registerStoreReset(resetCompanyResources);
  registerStoreReset(resetReservationRepository);
  registerStoreReset(resetNotifications);
  registerStoreReset(resetLiveDriverLocations);
  connectShellResources(companyResourcesForShell);
}
