import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, nextTick, reactive } from 'vue';
import type { NormalisedFare } from './fare';
import type { LookupFormState } from './formState';
import { createRateCalculator, type RateCalculationOptions } from './rateCalculation';
import { rateSignature } from './rateSignature';
import { testContext, testForm } from './testForm';
import { useRateCalculation } from './useRateCalculation';

vi.mock('../../../core/api/apiClient', () => ({ apiClient: { post: vi.fn() } }));
const { apiClient } = await import('../../../core/api/apiClient');
const post = vi.mocked(apiClient.post);

const ROUTE = {
  pu: { reference: 'pu', formatted_address: 'Times Square' },
  destination: { reference: 'do', formatted_address: 'JFK' },
  stops: [],
  distanceMeters: 27_000,
  miles: 16.78,
  path: [],
};

function harness(over: Partial<LookupFormState> = {}, stored: Record<string, unknown> | null = null) {
  const form = reactive(testForm({ route: ROUTE, ...over })) as LookupFormState;
  const state = reactive({ loading: false, storedServiceTypeId: null as string | null });
  const applied: NormalisedFare[] = [];
  const options: RateCalculationOptions & { loading: () => boolean } = {
    form: () => form,
    context: () => testContext(),
    ready: () => !state.loading && form.autoRate && form.vehicleTypeId !== '',
    loading: () => state.loading,
    uid: () => 'company-uid',
    buildRecord: () => ({ vehicleTypeId: form.vehicleTypeId, rateData: form.rateData, ratesPack: form.rateData }),
    storedRecord: () => stored,
    storedServiceTypeId: () => state.storedServiceTypeId,
    vehicleRates: () => ({ stop: 10 }),
    currency: () => 'USD',
    ensureRoute: async () => ({ route: null, error: 'Address not found: JFK', success: null }),
    apply: (fare) => {
      applied.push(fare);
      form.rateData = fare;
    },
    clear: () => {
      form.rateData = null;
    },
  };
  return { form, state, applied, options };
}

const answer = (price: number, vehicle = 'sedan') => ({ ratesPack: [{ vehicle: 'van', fare: { price: 1 } }, { vehicle, fare: { price } }] });

beforeEach(() => {
  vi.useFakeTimers();
  post.mockReset();
});
afterEach(() => vi.useRealTimers());

describe('automatic rate calculation', () => {
  it('waits 350 ms after the last change, posts once per signature, and not again for a fare in hand', async () => {
    const { form, applied, options } = harness();
    post.mockResolvedValue(answer(120.5));
    const scope = effectScope();
    const calculator = scope.run(() => useRateCalculation(options))!;

    form.passengerQty = 3;
    await nextTick();
    await vi.advanceTimersByTimeAsync(200);
    form.passengerQty = 4;
    await nextTick();
    await vi.advanceTimersByTimeAsync(349);
    expect(post).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(post).toHaveBeenCalledTimes(1);
    expect(post.mock.calls[0]![0]).toBe('widget/company-uid/profile-1/vehicle-rates');
    expect(post.mock.calls[0]![1]).toMatchObject({ oldRate: false, reservation: { vehicleTypeId: 'sedan' } });
    expect(applied.map((fare) => fare.price)).toEqual([120.5]);
    expect(form.rateData!.calculationSignature).toBe(rateSignature(form, testContext()));
    expect(form.rateData!.rates.stop).toBe(10);

    // A change undone within 350 ms prices nothing: the signature is back to the fare's own.
    form.passengerQty = 5;
    await nextTick();
    form.passengerQty = 4;
    await nextTick();
    await vi.advanceTimersByTimeAsync(1000);
    expect(post).toHaveBeenCalledTimes(1);

    expect(await calculator.calculate(false)).toMatchObject({ success: 'Rate calculated: 120.50 USD' });
    expect(post).toHaveBeenCalledTimes(1);
    scope.stop();
  });

  it('does not price on opening when the restored fare keeps its signature, but does when it has none', async () => {
    for (const [restoredSignature, posts] of [['current', 0], [null, 1]] as const) {
      post.mockReset();
      post.mockResolvedValue(answer(99));
      const { form, state, options } = harness({ rateData: { price: 80 } as NormalisedFare });
      state.loading = true;
      const scope = effectScope();
      const calculator = scope.run(() => useRateCalculation(options))!;
      await nextTick();
      calculator.fareSignature.value = restoredSignature === 'current' ? rateSignature(form, testContext()) : null;
      state.loading = false;
      await nextTick();
      await vi.advanceTimersByTimeAsync(1000);
      expect(post).toHaveBeenCalledTimes(posts);
      scope.stop();
    }
  });

  it('clears the fare with manual pricing and drops an answer that arrives after it', async () => {
    const { form, options } = harness({ rateData: { price: 80 } as NormalisedFare });
    let answerNow: (value: unknown) => void = () => undefined;
    post.mockReturnValue(new Promise((resolve) => (answerNow = resolve)));
    const scope = effectScope();
    const calculator = scope.run(() => useRateCalculation(options))!;
    const pending = calculator.calculate(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(calculator.calculating.value).toBe(true);
    form.autoRate = false;
    await nextTick();
    expect(form.rateData).toBeNull();
    answerNow(answer(150));
    expect(await pending).toEqual({ fare: null, error: null, success: null });
    expect(form.rateData).toBeNull();
    expect(calculator.calculating.value).toBe(false);
    scope.stop();
  });

  it('drops the answer of a calculation whose signature moved while it ran', async () => {
    const { form, options } = harness();
    let answerNow: (value: unknown) => void = () => undefined;
    post.mockReturnValueOnce(new Promise((resolve) => (answerNow = resolve)));
    const calculator = createRateCalculator(options, { post, setTimer: setTimeout, clearTimer: (t) => clearTimeout(t as number) });
    const pending = calculator.calculate(true);
    form.promoCodes = ['VIP'];
    answerNow(answer(150));
    expect(await pending).toEqual({ fare: null, error: null, success: null });
    expect(form.rateData).toBeNull();
  });

  it.each([
    ['a candidate without a fare', { ratesPack: [{ vehicle: 'sedan' }] }, 'No calculated rate is available for this trip.'],
    ['an empty answer', { ratesPack: [] }, 'No calculated rate is available for this trip.'],
    ['a fare that is not an object', { ratesPack: [{ vehicle: 'sedan', fare: 'soon' }] }, 'The calculated rate has an invalid format.'],
  ])('fails on %s', async (_, reply, message) => {
    const { options } = harness();
    post.mockResolvedValue(reply);
    const calculator = createRateCalculator(options, { post, setTimer: setTimeout, clearTimer: (t) => clearTimeout(t as number) });
    expect(await calculator.calculate(false)).toEqual({ fare: null, error: message, success: null });
  });

  it('reports the server’s refusal, the route error, and an unready trip', async () => {
    const { form, options } = harness();
    const calculator = createRateCalculator(options, { post, setTimer: setTimeout, clearTimer: (t) => clearTimeout(t as number) });
    post.mockRejectedValue(new Error('Vehicle type not offered.'));
    expect((await calculator.calculate(false)).error).toBe('Vehicle type not offered.');
    post.mockRejectedValue('odd');
    form.passengerQty = 7;
    expect((await calculator.calculate(false)).error).toBe('Unable to calculate rate.');
    form.route = null;
    expect((await calculator.calculate(false)).error).toBe('Address not found: JFK');
    form.vehicleTypeId = '';
    expect((await calculator.calculate(false)).error).toBe('Complete the required trip fields before calculating the rate.');
  });

  it('asks for the old rate when editing with the stored service and vehicle, carrying the stored candidate lists', async () => {
    const stored = { vehicleType: { id: 'sedan' }, ratesPack: [{ taxesAll: [{ name: 'Airport fee' }] }] };
    const { state, options } = harness({}, stored);
    state.storedServiceTypeId = 'service-airport';
    post.mockResolvedValue(answer(70));
    const calculator = createRateCalculator(options, { post, setTimer: setTimeout, clearTimer: (t) => clearTimeout(t as number) });
    await calculator.calculate(true);
    expect(post.mock.calls[0]![1]).toMatchObject({
      oldRate: true,
      vehicleIdForOld: 'sedan',
      reservation: { rateData: { taxesAll: [{ name: 'Airport fee' }] }, ratesPack: { taxesAll: [{ name: 'Airport fee' }] } },
    });
    state.storedServiceTypeId = 'service-hourly';
    const other = harness({ passengerQty: 9 }, stored);
    await createRateCalculator(other.options, { post, setTimer: setTimeout, clearTimer: (t) => clearTimeout(t as number) }).calculate(true);
    expect(post.mock.calls[1]![1]).toMatchObject({ oldRate: false });
    expect(post.mock.calls[1]![1]).not.toHaveProperty('vehicleIdForOld');
  });
});
