import { describe, expect, it, vi } from 'vitest';
import { DOWNLOAD_ADDRESS_LIFETIME_MS, downloadText, type DownloadEnvironment } from './browserDownload';

describe('downloadText', () => {
  // Releasing the address at once can break the download in WebKitGTK, which reads it later.
  it('clicks a link to the file and releases its address only after the download started', async () => {
    vi.useFakeTimers();
    try {
      const events: string[] = [];
      const environment: DownloadEnvironment = {
        document,
        createObjectURL: () => 'blob:app://localhost/1',
        revokeObjectURL: (address) => events.push(`revoke ${address}`),
        setTimeout: (run, delayMs) => setTimeout(run, delayMs),
      };
      document.addEventListener('click', (event) => {
        const link = event.target as HTMLAnchorElement;
        events.push(`click ${link.download} ${link.getAttribute('href') ?? ''}`);
        event.preventDefault();
      }, { once: true });
      downloadText('"a"', 'tovra-income.csv', 'text/csv;charset=utf-8', environment);
      expect(events).toEqual(['click tovra-income.csv blob:app://localhost/1']);
      expect(document.querySelector('a[download]')).toBeNull();
      vi.advanceTimersByTime(DOWNLOAD_ADDRESS_LIFETIME_MS - 1);
      expect(events).toHaveLength(1);
      vi.advanceTimersByTime(1);
      expect(events.at(-1)).toBe('revoke blob:app://localhost/1');
    } finally {
      vi.useRealTimers();
    }
  });
});
