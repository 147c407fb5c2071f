import { flushPromises, mount } from '@vue/test-utils';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHistory, createRouter } from 'vue-router';
import type { IncomeSummary } from './incomeSummary';

// The widget's data source, replaced by a fake that refuses anything it was not told about.
const incomeData = vi.hoisted(() => ({
  subscribeIncome: vi.fn(),
  loadIncome: vi.fn(),
  primaryCurrencySummary: vi.fn(),
}));
vi.mock('./incomeData', () => incomeData);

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
    let deliver: (summary: IncomeSummary) => void = () => undefined;
    incomeData.subscribeIncome.mockImplementation((from: number, to: number, profile: string, onSummary: typeof deliver) => {
      expect(to).toBeGreaterThan(from);
      expect(profile).toBe('');
      deliver = onSummary;
      return stop;
    });
    incomeData.primaryCurrencySummary.mockImplementation((summary: IncomeSummary) => summary.currencies[0]);
    const wrapper = await mountWidget();
    expect(wrapper.text()).toContain('Loading income…');

    deliver(summaryWith('EUR', 1000, 250));
    await flushPromises();
    expect(wrapper.text()).toContain('€250');
    expect(wrapper.text()).toContain('EUR · 25% of booked revenue');

    deliver(summaryWith('EUR', 1000, 1000));
    await flushPromises();
    expect(wrapper.text()).toContain('EUR · 100% of booked revenue');

    wrapper.unmount();
    expect(stop).toHaveBeenCalledOnce();
  });

  it('shows a failure with Retry, which loads once', async () => {
    let fail: (failure: Error) => void = () => undefined;
    incomeData.subscribeIncome.mockImplementation((_f: number, _t: number, _p: string, _s: unknown, onError: typeof fail) => {
      fail = onError;
      return () => undefined;
    });
    incomeData.loadIncome.mockResolvedValue(summaryWith('USD', 100, 100));
    incomeData.primaryCurrencySummary.mockImplementation((summary: IncomeSummary) => summary.currencies[0]);
    const wrapper = await mountWidget();
    fail(new Error(''));
    await flushPromises();
    expect(wrapper.text()).toContain('Income could not be loaded.');

    await wrapper.get('.banner button').trigger('click');
    await flushPromises();
    expect(incomeData.loadIncome).toHaveBeenCalledOnce();
    expect(wrapper.text()).toContain('USD · 100% of booked revenue');
    expect(wrapper.find('.banner').exists()).toBe(false);
  });
});
