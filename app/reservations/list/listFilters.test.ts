import { describe, expect, it } from 'vitest';
import { buildListQuery, initialFilterState, listQueryKey, readStoredFilters, type ListFilterState } from './listFilters';
import { presetRange, type ListPreset } from './listPresets';

// Wednesday 5 March 2025, local time.
const wednesday = new Date(2025, 2, 5, 15, 30);

describe('date range presets', () => {
  it.each<[ListPreset, Date, string | null, string | null]>([
    ['today', wednesday, '2025-03-05', '2025-03-05'],
    ['yesterday', new Date(2025, 2, 1), '2025-02-28', '2025-02-28'],
    ['tomorrow', new Date(2024, 11, 31), '2025-01-01', '2025-01-01'],
    ['upcoming', wednesday, '2025-03-05', '2026-03-05'],
    ['this-week', wednesday, '2025-03-03', '2025-03-09'],
    ['this-week', new Date(2025, 2, 9), '2025-03-03', '2025-03-09'], // a Sunday belongs to the week before it
    ['this-week', new Date(2025, 2, 3), '2025-03-03', '2025-03-09'], // Monday starts it
    ['last-week', wednesday, '2025-02-24', '2025-03-02'],
    ['next-week', wednesday, '2025-03-10', '2025-03-16'],
    ['this-month', new Date(2024, 1, 10), '2024-02-01', '2024-02-29'],
    ['last-month', new Date(2025, 0, 15), '2024-12-01', '2024-12-31'],
    ['next-month', new Date(2025, 11, 15), '2026-01-01', '2026-01-31'],
    ['all-time', wednesday, null, null],
    ['custom', wednesday, null, null],
  ])('%s on %s', (preset, today, from, to) => {
    const range = presetRange(preset, today);
    expect(range?.from ?? null).toBe(from);
    expect(range?.to ?? null).toBe(to);
  });
});

describe('stored filter state', () => {
  it.each([
    ['not JSON', '{oops', {}],
    ['a list', '["a"]', {}],
    ['null', 'null', {}],
    ['non-text members and values outside their sets', '{"search":5,"preset":"fortnight","sort":"price","sortOrder":"up","from":"2025-3-5","status":"st-1"}', { status: 'st-1' }],
    ['good members', '{"preset":"custom","from":"2025-01-01","to":"2025-01-31","sort":"readableId","sortOrder":"desc"}', { preset: 'custom', from: '2025-01-01', to: '2025-01-31', sort: 'readableId', sortOrder: 'desc' }],
  ])('%s', (_name, stored, expected) => {
    expect(readStoredFilters(stored)).toEqual(expected);
  });

  it('keeps the stored dates of a custom range and recomputes those of another preset', () => {
    const custom = initialFilterState('{"preset":"custom","from":"2024-01-01","to":"2024-01-09"}', undefined, wednesday);
    expect([custom.from, custom.to]).toEqual(['2024-01-01', '2024-01-09']);
    const week = initialFilterState('{"preset":"this-week","from":"2024-01-01","to":"2024-01-09"}', undefined, wednesday);
    expect([week.from, week.to]).toEqual(['2025-03-03', '2025-03-09']);
  });

  it('lets the route search override the stored one, and starts from the upcoming year by default', () => {
    const state = initialFilterState('{"search":"smith"}', '1042', wednesday);
    expect(state.search).toBe('1042');
    expect(initialFilterState(null, ['not text'], wednesday)).toMatchObject({ search: '', preset: 'upcoming', from: '2025-03-05', to: '2026-03-05', sort: 'day', sortOrder: 'asc' });
  });
});

describe('list query', () => {
  const requester = { uid: 'U1', activeRole: 'company-admin', email: 'a@b.c' };
  const base: ListFilterState = { ...initialFilterState(null, undefined, wednesday) };

  it('sends the range as local seconds and the payment filter under both names', () => {
    const query = buildListQuery({ ...base, search: '  smith ', paymentStatus: 'st-paid', status: 'st-conf' }, 2, 25, requester);
    expect(query).toEqual({
      user: 'U1',
      resOwnerUid: 'U1',
      requesterRole: 'company-admin',
      requesterEmail: 'a@b.c',
      page: 2,
      pageSize: 25,
      sort: 'day',
      sortOrder: 'asc',
      search: 'smith',
      reservationStatus: 'st-conf',
      paymentStatus: 'st-paid',
      '.paymentStatus': 'st-paid',
      fromDate: Math.floor(new Date(2025, 2, 5).getTime() / 1000),
      toDate: Math.floor(new Date(2026, 2, 5, 23, 59, 59).getTime() / 1000),
    });
  });

  it('has no dates for all time, and one key for queries that differ only in order and empty members', () => {
    const query = buildListQuery({ ...base, preset: 'all-time' }, 1, 10, requester);
    expect(query).not.toHaveProperty('fromDate');
    expect(query).not.toHaveProperty('search');
    const reordered = Object.fromEntries(Object.entries(query).reverse());
    expect(listQueryKey({ ...reordered, search: '', companyProfileId: undefined })).toBe(listQueryKey(query));
    expect(listQueryKey(query)).toMatch(/^\{"page":1,"pageSize":10,/);
    expect(listQueryKey({ ...query, page: 2 })).not.toBe(listQueryKey(query));
  });
});
