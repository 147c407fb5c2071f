// The update offer of this run: checked once after start, installed on request, or put off
// until the next start with "Later".
import { reactive, readonly } from 'vue';
import { errorMessage } from '../errorMessage';
import {
  checkHostForUpdate,
  downloadAndInstallHostUpdate,
  isHostPresent,
  releaseHostUpdate,
  restartHost,
  type HostUpdateOffer,
} from '../host';

export interface UpdateState {
  availableVersion: string;
  body: string;
  checking: boolean;
  installing: boolean;
  downloadProgress: number;
  error: string;
}

const state = reactive<UpdateState>({
  availableVersion: '',
  body: '',
  checking: false,
  installing: false,
  downloadProgress: 0,
  error: '',
});
export const updateState = readonly(state);

let offer: HostUpdateOffer | null = null;

export const updateCheckDelayMs = 4000;

export async function checkForUpdate(): Promise<void> {
  if (!isHostPresent() || state.checking) return;
  state.checking = true;
  state.error = '';
  try {
    offer = await checkHostForUpdate();
    state.availableVersion = offer?.version ?? '';
    state.body = offer?.notes ?? '';
  } catch (failure) {
    console.warn('Unable to check for Tovra Company updates', failure);
  } finally {
    state.checking = false;
  }
}

export async function installUpdate(): Promise<void> {
  if (!offer || state.installing) return;
  state.installing = true;
  state.downloadProgress = 0;
  state.error = '';
  try {
    await downloadAndInstallHostUpdate(offer.handle, (event) => {
      if (event.kind === 'started') state.downloadProgress = 0;
      else state.downloadProgress += event.chunkLength;
    });
    await restartHost();
  } catch (failure) {
    state.installing = false;
    state.error = errorMessage(failure, 'The update could not be installed.');
  }
}

export async function dismissUpdate(): Promise<void> {
  const dismissed = offer;
  offer = null;
  state.availableVersion = '';
  state.body = '';
  state.error = '';
  if (dismissed) {
    try {
      await releaseHostUpdate(dismissed.handle);
    } catch {
      // The host forgets the handle when the program ends anyway.
    }
  }
}

/** The banner's line under the title; the first that applies wins. */
export function updateBannerDetail(current: Readonly<UpdateState>): string {
  if (current.installing) {
    if (current.downloadProgress <= 0) return 'Downloading update… starting';
    return `Downloading update… ${(current.downloadProgress / (1024 * 1024)).toFixed(1)} MB`;
  }
  if (current.error) return current.error;
  if (current.body) return current.body;
  return 'Install the update now. The app will restart when it is ready.';
}
