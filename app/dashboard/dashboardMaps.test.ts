import { describe, expect, it, vi } from 'vitest';
import { createGeocodeCache } from './dashboardMaps';

describe('reverse-geocoding cache', () => {
  it('asks once per rounded position, never twice while a lookup runs, and forgets failures', async () => {
    const answers: Array<(address: string) => void> = [];
    const lookup = vi.fn(() => new Promise<string>((resolve) => answers.push(resolve)));
    const found = vi.fn();
    const cache = createGeocodeCache(lookup, found);
    cache.request({ lat: 40.75801, lng: -73.98551 });
    cache.request({ lat: 40.75799, lng: -73.98549 }); // same key at 4 decimals, still running
    expect(lookup).toHaveBeenCalledTimes(1);
    answers[0]!('Times Square, New York, NY');
    await vi.waitFor(() => expect(found).toHaveBeenCalledTimes(1));
    expect(cache.address({ lat: 40.758, lng: -73.9855 })).toBe('Times Square, New York, NY');
    cache.request({ lat: 40.758, lng: -73.9855 });
    expect(lookup).toHaveBeenCalledTimes(1);

    cache.request({ lat: 40.7, lng: -74 });
    answers[1]!('');
    await vi.waitFor(() => expect(lookup).toHaveBeenCalledTimes(2));
    await Promise.resolve();
    expect(cache.address({ lat: 40.7, lng: -74 })).toBe('');
    expect(found).toHaveBeenCalledTimes(1);
  });
});
