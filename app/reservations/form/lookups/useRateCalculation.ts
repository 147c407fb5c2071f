/**
 * The automatic fare inside a view: the calculator over the company API, rescheduled whenever
 * automatic pricing, loading, readiness or the signature changes (after the view has updated).
 */
import { getCurrentScope, onScopeDispose, watch } from 'vue';
import { apiClient } from '../../../core/api/apiClient';
import { createRateCalculator, type RateCalculationOptions, type RateCalculator } from './rateCalculation';
import { rateSignature } from './rateSignature';

export function useRateCalculation(options: RateCalculationOptions & { loading: () => boolean }): RateCalculator {
  const calculator = createRateCalculator(options, {
    post: (path, body) => apiClient.post(path, body),
    setTimer: (run, milliseconds) => setTimeout(run, milliseconds),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  });
  watch(
    () => [options.form().autoRate, options.loading(), options.ready(), rateSignature(options.form(), options.context())],
    () => calculator.schedule(),
    { flush: 'post' },
  );
  if (getCurrentScope()) onScopeDispose(calculator.stop);
  return calculator;
}
