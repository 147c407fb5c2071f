import { describe, expect, it } from 'vitest';
import { initialFilterState, type ListFilterState } from './listFilters';
import { querySummary } from './querySummary';

const base = initialFilterState(null, undefined, new Date(2025, 2, 5));
const names = {
  statusName: (id: string) => ({ 'st-conf': 'Confirmed', 'st-paid': 'Paid' })[id] ?? '',
  companyProfileName: (id: string) => (id === 'cp1' ? 'Tovra NYC' : ''),
};

describe('query summary', () => {
  it.each<[string, Partial<ListFilterState>, string]>([
    ['defaults', {}, 'Showing Upcoming reservations · All statuses · All payments · sorted by Pickup date ↑'],
    [
      'every part',
      { preset: 'all-time', status: 'st-conf', paymentStatus: 'raw-pay', companyProfileId: 'cp1', search: ' smith ', sort: 'generatedPrice', sortOrder: 'desc' },
      'Showing All-time reservations · Confirmed · raw-pay · for Tovra NYC · matching “smith” · sorted by Total ↓',
    ],
    ['one custom day', { preset: 'custom', from: '2025-03-05', to: '2025-03-05' }, 'Showing Mar 5, 2025 reservations · All statuses · All payments · sorted by Pickup date ↑'],
    ['a custom range with an open end', { preset: 'custom', from: '2025-03-05', to: '' }, 'Showing Mar 5, 2025 – Any date reservations · All statuses · All payments · sorted by Pickup date ↑'],
    ['an unknown preset', { preset: 'fortnight' as never }, 'Showing Selected dates reservations · All statuses · All payments · sorted by Pickup date ↑'],
  ])('%s', (_name, change, expected) => {
    expect(querySummary({ ...base, ...change }, names)).toBe(expected);
  });
});
