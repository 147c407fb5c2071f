// Income opened before the company resources store has its statuses must correct itself when
// they arrive: a cancelled reservation is known as one only by its status name.
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { shallowReactive } from 'vue';
import { createMemoryHistory, createRouter } from 'vue-router';

const fakes = vi.hoisted(() => ({ listReservationsByDay: vi.fn(), loadCompanyResources: vi.fn() }));
const store = vi.hoisted(() => ({ state: null as null | Record<string, unknown[]> }));

vi.mock('../reservations/reservationRepository', () => ({
  listReservationsByDay: fakes.listReservationsByDay,
  watchReservationsByDay: () => {
    throw new Error('watchReservationsByDay is not expected in this test');
  },
}));
vi.mock('../resources/store/companyResourcesStore', async () => {
  const { shallowReactive: reactive } = await import('vue');
  store.state = reactive<Record<string, unknown[]>>({ statuses: [], companyProfiles: [], clients: [] });
  return { companyResources: store.state, loadCompanyResources: fakes.loadCompanyResources };
});

import IncomeView from './IncomeView.vue';

const today = Math.floor(Date.now() / 1000);
const reservations = [
  { id: 'r1', readableId: 1001, day: today, reservationStatus: 'st-3', rateData: { price: 100 } },
  { id: 'r2', readableId: 1002, day: today, reservationStatus: 'st-7', rateData: { price: 40 } },
];

async function mountIncome() {
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)', component: { template: '<p />' } }] });
  const wrapper = mount(IncomeView, { global: { plugins: [router] }, attachTo: document.body });
  await flushPromises();
  return wrapper;
}

const booked = (wrapper: Awaited<ReturnType<typeof mountIncome>>) =>
  wrapper.get('[data-figure="booked"] [data-testid="figure-value"]').text();

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('income view', () => {
  it('recomputes when the store fills after the period loaded', async () => {
    // The store is still loading: its load returns at once with no statuses yet.
    fakes.loadCompanyResources.mockResolvedValue(undefined);
    fakes.listReservationsByDay.mockResolvedValue(reservations);
    const wrapper = await mountIncome();
    expect(booked(wrapper)).toBe('$140.00');
    expect(wrapper.get('[data-testid="income-table"]').text()).toContain('st-3');

    const state = shallowReactive(store.state!);
    state['statuses'] = [
      { id: 'st-3', name: 'Confirmed', type: 'reservation' },
      { id: 'st-7', name: 'Cancelled', type: 'reservation' },
    ];
    await flushPromises();
    expect(booked(wrapper)).toBe('$100.00');
    expect(wrapper.get('[data-testid="income-table"]').text()).toContain('Confirmed');
    expect(wrapper.get('[data-testid="income-table"]').text()).not.toContain('#1002');
    wrapper.unmount();
  });

  it('keeps the CSV address alive until the download has started', async () => {
    fakes.loadCompanyResources.mockResolvedValue(undefined);
    fakes.listReservationsByDay.mockResolvedValue(reservations);
    const wrapper = await mountIncome();
    vi.useFakeTimers();
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:income');
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => undefined);
    const exportButton = wrapper.findAll('button').find((button) => button.text().includes('Export CSV'));
    await exportButton?.trigger('click');
    vi.advanceTimersByTime(999);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledWith('blob:income');
    wrapper.unmount();
  });
});
