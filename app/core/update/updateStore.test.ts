import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HostEventMessage, TovraHostBridge } from '../host';
import { strictFake } from '../testing/strictFake';

type UpdateModule = typeof import('./updateStore');

let updates: UpdateModule;
let hostCalls: string[];

function installHost(answers: Record<string, (args: Record<string, unknown>) => Promise<unknown>>, events: HostEventMessage[] = []) {
  let onEvent: ((message: HostEventMessage) => void) | null = null;
  const bridge = strictFake<TovraHostBridge>('host', {
    present: true,
    invoke: async (command, args = {}) => {
      hostCalls.push(command);
      const answer = answers[command];
      if (!answer) throw new Error(`host command ${command} is not expected in this test`);
      if (command === 'update_download_and_install') for (const event of events) onEvent?.(event);
      return answer(args);
    },
    channel: (handler) => {
      onEvent = handler;
      return { id: 7 };
    },
  });
  Object.defineProperty(window, '__TOVRA_HOST__', { value: bridge, configurable: true });
}

const offer = { handle: 3, version: '0.2.0', currentVersion: '0.1.12', date: '2026-12-01T00:00:00Z', notes: '' };

beforeEach(async () => {
  vi.resetModules();
  hostCalls = [];
  updates = await import('./updateStore');
});

afterEach(() => {
  Reflect.deleteProperty(window, '__TOVRA_HOST__');
  vi.restoreAllMocks();
});

describe('checkForUpdate', { timeout: 30_000 }, () => {
  it('does nothing outside the host', async () => {
    await updates.checkForUpdate();
    expect(updates.updateState).toMatchObject({ availableVersion: '', checking: false });
  });

  it('offers a newer release and only logs a failed check', async () => {
    installHost({ update_check: async () => offer });
    await updates.checkForUpdate();
    expect(updates.updateState).toMatchObject({ availableVersion: '0.2.0', body: '', checking: false });

    vi.resetModules();
    updates = await import('./updateStore');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    installHost({ update_check: async () => Promise.reject(new Error('offline')) });
    await updates.checkForUpdate();
    expect(warn).toHaveBeenCalledWith('Unable to check for Tovra Company updates', expect.any(Error));
    expect(updates.updateState).toMatchObject({ availableVersion: '', error: '', checking: false });
  });
});

describe('installUpdate', () => {
  it('counts the downloaded bytes and restarts when installed', async () => {
    installHost(
      { update_check: async () => offer, update_download_and_install: async () => null, restart: async () => null },
      [
        { event: 'Started', data: { contentLength: 3670016 } },
        { event: 'Progress', data: { chunkLength: 3145728 } },
        { event: 'Progress', data: { chunkLength: 524288 } },
      ],
    );
    await updates.checkForUpdate();
    await updates.installUpdate();
    expect(updates.updateState.downloadProgress).toBe(3670016);
    expect(updates.updateBannerDetail(updates.updateState)).toBe('Downloading update… 3.5 MB');
    expect(hostCalls).toEqual(['update_check', 'update_download_and_install', 'restart']);
  });

  it('keeps the offer with the failure message so the user can retry or put it off', async () => {
    installHost({
      update_check: async () => offer,
      update_download_and_install: async () => Promise.reject(new Error('Signature verification failed.')),
    });
    await updates.checkForUpdate();
    await updates.installUpdate();
    expect(updates.updateState).toMatchObject({ availableVersion: '0.2.0', installing: false, error: 'Signature verification failed.' });
    expect(updates.updateBannerDetail(updates.updateState)).toBe('Signature verification failed.');
  });
});

describe('dismissUpdate', () => {
  it('hides the offer for the rest of the run, even when releasing the handle fails', async () => {
    installHost({ update_check: async () => offer, update_release: async () => Promise.reject(new Error('gone')) });
    await updates.checkForUpdate();
    await updates.dismissUpdate();
    expect(updates.updateState).toMatchObject({ availableVersion: '', body: '', error: '' });
    await updates.installUpdate();
    expect(hostCalls).toEqual(['update_check', 'update_release']);
  });
});

describe('updateBannerDetail', () => {
  const base = { availableVersion: '0.2.0', body: '', checking: false, installing: false, downloadProgress: 0, error: '' };
  it.each([
    [{ installing: true }, 'Downloading update… starting'],
    [{ installing: true, downloadProgress: 3670016, error: 'old' }, 'Downloading update… 3.5 MB'],
    [{ error: 'Disk full.', body: 'Notes' }, 'Disk full.'],
    [{ body: 'Faster reservations list.' }, 'Faster reservations list.'],
    [{}, 'Install the update now. The app will restart when it is ready.'],
  ])('%j', (overrides, line) => {
    expect(updates.updateBannerDetail({ ...base, ...overrides })).toBe(line);
  });
});
