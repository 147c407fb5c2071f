// The application's root wiring: the feature stores that hold one account's data are reset by
// the session, and the shell is handed what it shows from the features. Core modules never
// import a feature; this module is where the two meet.
import { resetNotifications } from '../activity/notificationStore';
import { resetLiveDriverLocations } from '../dashboard/liveDriverLocations';
import { registerStoreReset } from '../core/session/storeResets';
import { connectShellResources, type ShellResourceSource } from '../core/shell/shellResources';
import { resetReservationRepository } from '../reservations/reservationRepository';
import { resourceDefinition } from '../resources/catalog/catalog';
import { companyResources, loadCompanyResources, resetCompanyResources } from '../resources/store/companyResourcesStore';

export const companyResourcesForShell: ShellResourceSource = {
  resourceTitle: (resourceKey) => resourceDefinition(resourceKey)?.title,
  isLoading: () => companyResources.loading,
  firstCompanyProfileName: () => {
    const name = companyResources.companyProfiles[0]?.['name'];
    return typeof name === 'string' ? name : '';
  },
  load: () => loadCompanyResources(),
};

let wired = false;

/** Runs once, before the session starts, so the first account change already resets every store. */
export function wireWorkspace(): void {
  if (wired) return;
  wired = true;
  registerStoreReset(resetCompanyResources);
  registerStoreReset(resetReservationRepository);
  registerStoreReset(resetNotifications);
  registerStoreReset(resetLiveDriverLocations);
  connectShellResources(companyResourcesForShell);
}
