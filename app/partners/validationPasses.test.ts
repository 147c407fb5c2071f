import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DriverCompleteness } from './driverCompleteness';
import { createValidationPasses } from './validationPasses';

const entry = (percent: number): DriverCompleteness => ({ total: 19, pending: 19 - Math.round((percent * 19) / 100), percent });

describe('validation passes', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('runs one pass 140 ms after the last delivery, and the last answer to arrive wins', async () => {
    const answers: Array<(map: Map<string, DriverCompleteness>) => void> = [];
    const validate = vi.fn(() => new Promise<Map<string, DriverCompleteness>>((resolve) => answers.push(resolve)));
    const results: number[] = [];
    const flags: boolean[] = [];
    const passes = createValidationPasses({
      records: () => [{ id: 'r' }],
      validate,
      onResult: (map) => results.push(map.get('d')?.percent ?? -1),
      onValidating: (validating) => flags.push(validating),
    });
    passes.schedule();
    await vi.advanceTimersByTimeAsync(100);
    passes.schedule();
    await vi.advanceTimersByTimeAsync(139);
    expect(validate).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(validate).toHaveBeenCalledTimes(1);
    passes.schedule();
    await vi.advanceTimersByTimeAsync(140);
    expect(validate).toHaveBeenCalledTimes(2);
    // The second pass answers first; the first pass's late answer then replaces it.
    answers[1]!(new Map([['d', entry(50)]]));
    await vi.advanceTimersByTimeAsync(0);
    answers[0]!(new Map([['d', entry(10)]]));
    await vi.advanceTimersByTimeAsync(0);
    expect(results).toEqual([50, 10]);
    expect(flags).toEqual([true, true, false, false]);
  });

  it('empties the map when a pass fails and ignores answers after stopping', async () => {
    const results: number[] = [];
    let fail = true;
    let release: (map: Map<string, DriverCompleteness>) => void = () => undefined;
    const passes = createValidationPasses({
      records: () => [],
      validate: () => (fail ? Promise.reject(new Error('down')) : new Promise((resolve) => (release = resolve))),
      onResult: (map) => results.push(map.size),
      onValidating: () => undefined,
    });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    passes.schedule();
    await vi.advanceTimersByTimeAsync(140);
    expect(results).toEqual([0]);
    fail = false;
    passes.schedule();
    await vi.advanceTimersByTimeAsync(140);
    passes.stop();
    release(new Map([['d', entry(100)]]));
    await vi.advanceTimersByTimeAsync(0);
    passes.schedule();
    await vi.advanceTimersByTimeAsync(500);
    expect(results).toEqual([0]);
  });
});
