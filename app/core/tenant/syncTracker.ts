// The shared record of background writes the shell shows as "Syncing", "Synced" or
// "Sync failed". A generation number makes writes started under a previous account harmless.
import { reactive, readonly } from 'vue';
import { errorMessage } from '../errorMessage';

export type WorkspaceSyncPhase = 'idle' | 'syncing' | 'synced' | 'error';

export interface WorkspaceSyncState {
  pending: number;
  phase: WorkspaceSyncPhase;
  lastError: string;
  lastLabel: string;
}

export interface WorkspaceSyncOptions<T> {
  label?: string;
  failureMessage?: string;
  onSuccess?: (result: T) => unknown;
  onError?: (failure: unknown, message: string) => unknown;
}

export const syncResetDelayMs = 2200;
const defaultLabel = 'Workspace';
const defaultFailureMessage = 'Workspace synchronization failed.';

const state = reactive<WorkspaceSyncState>({ pending: 0, phase: 'idle', lastError: '', lastLabel: '' });
export const workspaceSync = readonly(state);

let generation = 0;
let resetTimer: ReturnType<typeof setTimeout> | null = null;

function cancelResetTimer(): void {
  if (resetTimer !== null) clearTimeout(resetTimer);
  resetTimer = null;
}

function becomeIdle(): void {
  state.phase = 'idle';
  state.lastError = '';
  state.lastLabel = '';
}

function failureText(failure: unknown, failureMessage: string | undefined): string {
  return errorMessage(failure, failureMessage || defaultFailureMessage);
}

/** Runs one background write; the returned promise always resolves once the write and its callbacks are done. */
export async function queueWorkspaceSync<T>(task: () => Promise<T> | T, options: WorkspaceSyncOptions<T> = {}): Promise<void> {
  const startedIn = generation;
  cancelResetTimer();
  if (state.pending === 0) state.lastError = '';
  state.pending += 1;
  state.phase = 'syncing';
  state.lastLabel = options.label || defaultLabel;

  // The task starts on a later turn so that it never runs inside the caller's own step.
  await new Promise<void>((resolve) => setTimeout(resolve, 0));

  try {
    const result = await task();
    if (startedIn === generation) await options.onSuccess?.(result);
  } catch (failure) {
    if (startedIn === generation) {
      const message = failureText(failure, options.failureMessage);
      state.lastError = message;
      console.error('Workspace synchronization failed', failure);
      try {
        await options.onError?.(failure, message);
      } catch (reconciliationFailure) {
        console.error('Workspace reconciliation failed', reconciliationFailure);
      }
    }
  }

  if (startedIn !== generation) return;
  state.pending = Math.max(0, state.pending - 1);
  if (state.pending > 0) return;
  if (state.lastError) {
    state.phase = 'error';
    return;
  }
  state.phase = 'synced';
  resetTimer = setTimeout(() => {
    resetTimer = null;
    if (state.pending === 0 && state.phase === 'synced') becomeIdle();
  }, syncResetDelayMs);
}

export function dismissWorkspaceSync(): void {
  if (state.pending > 0) return;
  cancelResetTimer();
  becomeIdle();
}

/** Called by the session when the signed-in uid changes. */
export function resetWorkspaceSync(): void {
  generation += 1;
  cancelResetTimer();
  state.pending = 0;
  becomeIdle();
}
