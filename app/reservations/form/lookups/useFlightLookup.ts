/** The flight match inside a view, over the company API; the pending lookup ends with the view. */
import { getCurrentScope, onScopeDispose } from 'vue';
import { apiClient } from '../../../core/api/apiClient';
import { createFlightLookup, type FlightLookup, type FlightLookupOptions } from './flight';

export function useFlightLookup(options: FlightLookupOptions): FlightLookup {
  const lookup = createFlightLookup(options, {
    get: (path, query) => apiClient.get(path, query),
    setTimer: (run, milliseconds) => setTimeout(run, milliseconds),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  });
  if (getCurrentScope()) onScopeDispose(lookup.stop);
  return lookup;
}
