import type { WorkspaceSyncPhase } from '../tenant/syncTracker';

export interface SyncIndicatorView {
  status: Exclude<WorkspaceSyncPhase, 'idle'>;
  icon: string;
  label: string;
  tooltip: string;
  enabled: boolean;
}

export interface SyncIndicatorInput {
  resourcesLoading: boolean;
  phase: WorkspaceSyncPhase;
  pending: number;
  lastError: string;
}

/** What the top bar shows for the workspace's background writes; null hides the indicator. */
export function syncIndicatorView(input: SyncIndicatorInput): SyncIndicatorView | null {
  const status = input.resourcesLoading ? 'syncing' : input.phase;
  switch (status) {
    case 'idle':
      return null;
    case 'syncing': {
      const label = input.pending > 1 ? `Syncing ${input.pending}` : 'Syncing';
      return { status, icon: 'progress_activity', label, tooltip: label, enabled: false };
    }
    case 'error':
      return {
        status,
        icon: 'sync_problem',
        label: 'Sync failed',
        tooltip: `${input.lastError || 'Workspace synchronization failed.'} Click to dismiss.`,
        enabled: true,
      };
    case 'synced':
      return { status, icon: 'cloud_done', label: 'Synced', tooltip: 'Synced', enabled: true };
  }
}
