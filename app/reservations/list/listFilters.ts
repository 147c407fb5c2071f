/**
 * The reservations list's filter state: how it is read back from local storage, how the first
 * state of a visit is put together, and the `reservations/filter` query it makes.
 */
import { endOfDaySeconds, localDateText, startOfDaySeconds } from '../../finance/incomeDates';
import { listCacheKey, type ReservationListQuery } from '../reservationListCache';
import { isListPreset, presetRange, type ListPreset } from './listPresets';

export type ListSort = 'day' | 'readableId' | 'createdAt' | 'generatedPrice';
export type ListSortOrder = 'asc' | 'desc';

export interface ListFilterState {
  search: string;
  status: string;
  paymentStatus: string;
  preset: ListPreset;
  from: string;
  to: string;
  companyProfileId: string;
  sort: ListSort;
  sortOrder: ListSortOrder;
  goToId: string;
}

export const LIST_SORTS: readonly { value: ListSort; label: string }[] = [
  { value: 'day', label: 'Pickup date' },
  { value: 'readableId', label: 'Reservation number' },
  { value: 'createdAt', label: 'Created date' },
  { value: 'generatedPrice', label: 'Total' },
];

export const LIST_SORT_ORDERS: readonly { value: ListSortOrder; label: string }[] = [
  { value: 'asc', label: 'Ascending' },
  { value: 'desc', label: 'Descending' },
];

export const LIST_PAGE_SIZES: readonly number[] = [10, 25, 50];
export const DEFAULT_LIST_PAGE_SIZE = 25;

export function filterStorageKey(uid: string | null | undefined): string {
  return `company-desktop:reservation-filters-v1:${uid || 'default'}`;
}

export function defaultFilterState(today: Date): ListFilterState {
  const range = presetRange('upcoming', today);
  return {
    search: '',
    status: '',
    paymentStatus: '',
    preset: 'upcoming',
    from: range?.from ?? localDateText(today),
    to: range?.to ?? localDateText(today),
    companyProfileId: '',
    sort: 'day',
    sortOrder: 'asc',
    goToId: '',
  };
}

const DATE_FORM = /^\d{4}-\d{2}-\d{2}$/;
const TEXT_MEMBERS: readonly (keyof ListFilterState)[] = [
  'search',
  'status',
  'paymentStatus',
  'preset',
  'from',
  'to',
  'companyProfileId',
  'sort',
  'sortOrder',
  'goToId',
];

function acceptable(name: keyof ListFilterState, value: string): boolean {
  switch (name) {
    case 'preset':
      return isListPreset(value);
    case 'sort':
      return value === 'day' || value === 'readableId' || value === 'createdAt' || value === 'generatedPrice';
    case 'sortOrder':
      return value === 'asc' || value === 'desc';
    case 'from':
    case 'to':
      return DATE_FORM.test(value);
    default:
      return true;
  }
}

/** The usable members of a stored filter state; unreadable or non-object text gives none. */
export function readStoredFilters(stored: string | null | undefined): Partial<ListFilterState> {
  if (!stored) return {};
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return {};
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return {};
  const kept: Partial<Record<keyof ListFilterState, string>> = {};
  for (const name of TEXT_MEMBERS) {
    const value = (parsed as Record<string, unknown>)[name];
    if (typeof value === 'string' && acceptable(name, value)) kept[name] = value;
  }
  return kept as Partial<ListFilterState>;
}

/** Defaults, then the stored members, then the preset's range for today, then the route's search. */
export function initialFilterState(stored: string | null | undefined, routeSearch: unknown, today: Date): ListFilterState {
  const state: ListFilterState = { ...defaultFilterState(today), ...readStoredFilters(stored) };
  const range = presetRange(state.preset, today);
  if (range) Object.assign(state, range);
  if (typeof routeSearch === 'string') state.search = routeSearch;
  return state;
}

export interface ListRequester {
  uid: string;
  activeRole: string;
  email: string;
}

/** The `reservations/filter` query of a filter state and page; empty members are left out. */
export function buildListQuery(
  filters: ListFilterState,
  page: number,
  pageSize: number,
  requester: ListRequester,
): ReservationListQuery {
  const query: ReservationListQuery = {
    user: requester.uid,
    resOwnerUid: requester.uid,
    requesterRole: requester.activeRole,
    requesterEmail: requester.email,
    page,
    pageSize,
    sort: filters.sort,
    sortOrder: filters.sortOrder,
  };
  const search = filters.search.trim();
  if (search) query['search'] = search;
  if (filters.companyProfileId) query['companyProfileId'] = filters.companyProfileId;
  if (filters.status) query['reservationStatus'] = filters.status;
  if (filters.paymentStatus) {
    query['paymentStatus'] = filters.paymentStatus;
    query['.paymentStatus'] = filters.paymentStatus;
  }
  if (filters.preset !== 'all-time') {
    const from = startOfDaySeconds(filters.from);
    const to = endOfDaySeconds(filters.to);
    if (from !== null) query['fromDate'] = from;
    if (to !== null) query['toDate'] = to;
  }
  return query;
}

/** The key that tells two list queries apart: members sorted by name, empty ones left out. */
export function listQueryKey(query: ReservationListQuery): string {
  return listCacheKey('', query).slice(1);
}
