import { flushPromises, mount } from '@vue/test-utils';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHistory, createRouter } from 'vue-router';
import type { IncomePeriodReservations } from './incomeData';
import type { IncomeSummary } from './incomeSummary';

// The widget's data source, replaced by a fake that refuses anything it was not told about.
const incomeData = vi.hoisted(() => ({
  watchIncomeReservations: vi.fn(),
  loadIncomeReservations: vi.fn(),
  loadIncomeResources: vi.fn(),
  summarizePeriod: vi.fn(),
  primaryCurrencySummary: vi.fn(),
}));
vi.mock('./incomeData', () => incomeData);

/** A period whose summary the fake `summarizePeriod` hands back as it stands. */
function periodOf(summary: IncomeSummary): IncomePeriodReservations {
  return { reservations: [], from: 0, to: 0, summary } as IncomePeriodReservations;
}

function summarizeAsGiven(): void {
  incomeData.summarizePeriod.mockImplementation((period: { summary: IncomeSummary }) => period.summary);
  incomeData.primaryCurrencySummary.mockImplementation((summary: IncomeSummary) => summary.currencies[0]);
  incomeData.loadIncomeResources.mockResolvedValue(undefined);
}

import IncomeWidget from './IncomeWidget.vue';

function summaryWith(currency: string, booked: number, collected: number): IncomeSummary {
  const entry = {
    currency,
    reservations: 2,
    booked,
    collected,
    refunded: 0,
    outstanding: booked - collected,
    driverCosts: 0,
    projectedMargin: booked,
    netCollected: collected,
    collectionRate: (collected / booked) * 100,
    days: [{ day: '2025-03-05', label: 'Mar 5', booked, collected, refunded: 0 }],
    rows: [],
  };
  return { from: 0, to: 0, reservations: [], currencies: [entry] };
}

async function mountWidget() {
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/income', name: 'income', component: { template: '<p />' } }] });
  const wrapper = mount(IncomeWidget, { global: { plugins: [router] } });
  await flushPromises();
  return wrapper;
}

beforeEach(() => {
  vi.resetAllMocks();
  for (const [name, fake] of Object.entries(incomeData)) {
    fake.mockImplementation(() => {
      throw new Error(`incomeData.${name} is not expected in this test`);
    });
  }
});

describe('income widget', () => {
  it('follows the live summary of this month and stops listening when it leaves', async () => {
    const stop = vi.fn();
    let deliver: (period: IncomePeriodReservations) => void = () => undefined;
    incomeData.watchIncomeReservations.mockImplementation((from: number, to: number, profile: string, onPeriod: typeof deliver) => {
      expect(to).toBeGreaterThan(from);
      expect(profile).toBe('');
      deliver = onPeriod;
      return stop;
    });
    summarizeAsGiven();
    const wrapper = await mountWidget();
    // The statuses decide what counts: the widget starts the company resources store itself.
    expect(incomeData.loadIncomeResources).toHaveBeenCalledOnce();
    expect(wrapper.text()).toContain('Loading income…');

    deliver(periodOf(summaryWith('EUR', 1000, 250)));
    await flushPromises();
    expect(wrapper.text()).toContain('€250');
    expect(wrapper.text()).toContain('EUR · 25% of booked revenue');

    deliver(periodOf(summaryWith('EUR', 1000, 1000)));
    await flushPromises();
    expect(wrapper.text()).toContain('EUR · 100% of booked revenue');

    wrapper.unmount();
    expect(stop).toHaveBeenCalledOnce();
  });

  it('shows a failure with Retry, which loads once', async () => {
    let fail: (failure: Error) => void = () => undefined;
    incomeData.watchIncomeReservations.mockImplementation((_f: number, _t: number, _p: string, _s: unknown, onError: typeof fail) => {
      fail = onError;
      return () => undefined;
    });
    incomeData.loadIncomeReservations.mockResolvedValue(periodOf(summaryWith('USD', 100, 100)));
    summarizeAsGiven();
    const wrapper = await mountWidget();
    fail(new Error(''));
    await flushPromises();
    expect(wrapper.text()).toContain('Income could not be loaded.');

    await wrapper.get('.banner button').trigger('click');
    await flushPromises();
    expect(incomeData.loadIncomeReservations).toHaveBeenCalledOnce();
    expect(wrapper.text()).toContain('USD · 100% of booked revenue');
    expect(wrapper.find('.banner').exists()).toBe(false);
  });
});
