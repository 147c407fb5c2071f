import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dismissWorkspaceSync, queueWorkspaceSync, resetWorkspaceSync, workspaceSync } from './syncTracker';

function deferred<T = void>() {
  let resolve!: (value: T) => void;
  let reject!: (failure: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  resetWorkspaceSync();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const phaseSnapshot = () => ({ ...workspaceSync });

describe('queueWorkspaceSync', () => {
  it('never starts the task inside the caller, then goes syncing -> synced -> idle after 2200 ms', async () => {
    const task = vi.fn(async () => 'server copy');
    const onSuccess = vi.fn();
    const done = queueWorkspaceSync(task, { label: 'Geofence', onSuccess });
    expect(task).not.toHaveBeenCalled();
    expect(phaseSnapshot()).toEqual({ pending: 1, phase: 'syncing', lastError: '', lastLabel: 'Geofence' });

    await vi.advanceTimersByTimeAsync(0);
    await done;
    expect(onSuccess).toHaveBeenCalledWith('server copy');
    expect(workspaceSync.phase).toBe('synced');
    await vi.advanceTimersByTimeAsync(2199);
    expect(workspaceSync.phase).toBe('synced');
    await vi.advanceTimersByTimeAsync(1);
    expect(phaseSnapshot()).toEqual({ pending: 0, phase: 'idle', lastError: '', lastLabel: '' });
  });

  it('ends in error when the first of two overlapping writes fails', async () => {
    const first = deferred();
    const second = deferred();
    const onError = vi.fn();
    const a = queueWorkspaceSync(() => first.promise, { onError });
    const b = queueWorkspaceSync(() => second.promise);
    await vi.advanceTimersByTimeAsync(0);
    first.reject(new Error('Unable to save the reservation.'));
    await a;
    expect(phaseSnapshot()).toMatchObject({ pending: 1, phase: 'syncing' });
    second.resolve();
    await b;
    expect(phaseSnapshot()).toEqual({ pending: 0, phase: 'error', lastError: 'Unable to save the reservation.', lastLabel: 'Workspace' });
    expect(onError).toHaveBeenCalledWith(expect.any(Error), 'Unable to save the reservation.');
    await vi.advanceTimersByTimeAsync(10_000);
    expect(workspaceSync.phase).toBe('error');
  });

  it.each([
    [new Error(''), 'Rate not saved.', 'Rate not saved.'],
    ['plain text failure', undefined, 'Workspace synchronization failed.'],
  ])('records the fallback message for %j', async (failure, failureMessage, recorded) => {
    await Promise.all([queueWorkspaceSync(() => Promise.reject(failure), { failureMessage }), vi.advanceTimersByTimeAsync(0)]);
    expect(workspaceSync.lastError).toBe(recorded);
  });

  it('restarts the 2200 ms when a second write is queued 1000 ms after the first succeeded', async () => {
    await Promise.all([queueWorkspaceSync(async () => undefined), vi.advanceTimersByTimeAsync(0)]);
    await vi.advanceTimersByTimeAsync(1000);
    const second = deferred();
    const done = queueWorkspaceSync(() => second.promise);
    await vi.advanceTimersByTimeAsync(1500);
    expect(workspaceSync.phase).toBe('syncing');
    second.resolve();
    await done;
    await vi.advanceTimersByTimeAsync(2199);
    expect(workspaceSync.phase).toBe('synced');
    await vi.advanceTimersByTimeAsync(1);
    expect(workspaceSync.phase).toBe('idle');
  });

  it('logs a failing onError and still finishes', async () => {
    const done = queueWorkspaceSync(() => Promise.reject(new Error('boom')), {
      onError: () => {
        throw new Error('rollback failed');
      },
    });
    await vi.advanceTimersByTimeAsync(0);
    await expect(done).resolves.toBeUndefined();
    expect(console.error).toHaveBeenCalledWith('Workspace reconciliation failed', expect.any(Error));
    expect(workspaceSync.phase).toBe('error');
  });

  it('ignores writes of a previous account: idle at once, no callbacks later', async () => {
    const pending = deferred();
    const onSuccess = vi.fn();
    const onError = vi.fn();
    const done = queueWorkspaceSync(() => pending.promise, { onSuccess, onError });
    await vi.advanceTimersByTimeAsync(0);
    resetWorkspaceSync();
    expect(phaseSnapshot()).toEqual({ pending: 0, phase: 'idle', lastError: '', lastLabel: '' });
    pending.reject(new Error('late failure'));
    await done;
    expect(phaseSnapshot()).toEqual({ pending: 0, phase: 'idle', lastError: '', lastLabel: '' });
    expect(onSuccess).not.toHaveBeenCalled();
    expect(onError).not.toHaveBeenCalled();
  });
});

describe('dismissWorkspaceSync', () => {
  it('does nothing while writes are pending and clears a failure afterwards', async () => {
    const pending = deferred();
    const done = queueWorkspaceSync(() => pending.promise, { label: 'Report preset' });
    dismissWorkspaceSync();
    expect(workspaceSync.phase).toBe('syncing');
    await vi.advanceTimersByTimeAsync(0);
    pending.reject(new Error('Denied.'));
    await done;
    expect(workspaceSync.phase).toBe('error');
    dismissWorkspaceSync();
    expect(phaseSnapshot()).toEqual({ pending: 0, phase: 'idle', lastError: '', lastLabel: '' });
  });
});
