// Shared-driver validation passes: each list delivery restarts a short timer, and when it fires a
// pass validates every record then known. Passes are not serialised; whichever answer arrives
// last wins, and a failed pass leaves no completeness at all.
import type { DriverCompleteness } from './driverCompleteness';

export const validationDelayMs = 140;

export interface ValidationPassOptions<R> {
  records: () => readonly R[];
  validate: (records: readonly R[]) => Promise<Map<string, DriverCompleteness>>;
  onResult: (completeness: Map<string, DriverCompleteness>) => void;
  onValidating: (validating: boolean) => void;
  delayMs?: number;
}

export interface ValidationPasses {
  /** Called after every list delivery. */
  schedule(): void;
  /** Cancels a pending timer; answers still in flight are ignored. */
  stop(): void;
}

export function createValidationPasses<R>(options: ValidationPassOptions<R>): ValidationPasses {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let stopped = false;

  async function pass(): Promise<void> {
    timer = undefined;
    options.onValidating(true);
    let result = new Map<string, DriverCompleteness>();
    try {
      result = await options.validate(options.records());
    } catch (failure) {
      console.warn('[partners] driver validation failed', failure);
    }
    if (stopped) return;
    options.onResult(result);
    options.onValidating(false);
  }

  return {
    schedule() {
      if (stopped) return;
      if (timer !== undefined) clearTimeout(timer);
      timer = setTimeout(() => void pass(), options.delayMs ?? validationDelayMs);
    },
    stop() {
      stopped = true;
      if (timer !== undefined) clearTimeout(timer);
      timer = undefined;
    },
  };
}
