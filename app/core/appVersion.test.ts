import { afterEach, describe, expect, it, vi } from 'vitest';
import type { TovraHostBridge } from './host';
import { strictFake } from './testing/strictFake';

afterEach(() => {
  Reflect.deleteProperty(window, '__TOVRA_HOST__');
  vi.resetModules();
});

function installHost(invoke: TovraHostBridge['invoke']): void {
  Object.defineProperty(window, '__TOVRA_HOST__', { value: strictFake<TovraHostBridge>('host', { present: true, invoke }), configurable: true });
}

describe('appVersionLabel', () => {
  it('is "Development" in a plain browser', async () => {
    const { appVersionLabel } = await import('./appVersion');
    await expect(appVersionLabel()).resolves.toBe('Development');
  });

  it('asks the host once per run', async () => {
    const invoke = vi.fn(async (command: string) => {
      if (command !== 'app_version') throw new Error(`${command} is not expected in this test`);
      return '0.1.12';
    });
    installHost(invoke);
    const { appVersionLabel } = await import('./appVersion');
    await expect(appVersionLabel()).resolves.toBe('0.1.12');
    await expect(appVersionLabel()).resolves.toBe('0.1.12');
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it('falls back to "Development" when the host cannot answer', async () => {
    installHost(async () => Promise.reject(new Error('not found')));
    const { appVersionLabel } = await import('./appVersion');
    await expect(appVersionLabel()).resolves.toBe('Development');
  });
});
