/** The one-line description of what the reservations list shows. */
import type { ListFilterState } from './listFilters';
import { LIST_SORTS } from './listFilters';
import { LIST_PRESETS } from './listPresets';

export interface SummaryNames {
  /** The status name of an id, or "" when unknown. */
  statusName(id: string): string;
  /** The company profile's name, or "". */
  companyProfileName(id: string): string;
}

/** "Mar 5, 2025"; an empty or malformed date is "Any date". */
export function summaryDate(value: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  if (!match) return 'Any date';
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return date.toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' });
}

export function rangeLabel(filters: Pick<ListFilterState, 'preset' | 'from' | 'to'>): string {
  if (filters.preset === 'all-time') return 'All-time';
  if (filters.preset === 'custom') {
    if (filters.from === filters.to) return summaryDate(filters.from);
    return `${summaryDate(filters.from)} – ${summaryDate(filters.to)}`;
  }
  return LIST_PRESETS.find((preset) => preset.value === filters.preset)?.label ?? 'Selected dates';
}

export function querySummary(filters: ListFilterState, names: SummaryNames): string {
  const parts = [`${rangeLabel(filters)} reservations`];
  parts.push(filters.status ? names.statusName(filters.status) || filters.status : 'All statuses');
  parts.push(filters.paymentStatus ? names.statusName(filters.paymentStatus) || filters.paymentStatus : 'All payments');
  if (filters.companyProfileId) parts.push(`for ${names.companyProfileName(filters.companyProfileId) || filters.companyProfileId}`);
  const search = filters.search.trim();
  if (search) parts.push(`matching “${search}”`);
  const sortLabel = LIST_SORTS.find((sort) => sort.value === filters.sort)?.label ?? filters.sort;
  parts.push(`sorted by ${sortLabel} ${filters.sortOrder === 'desc' ? '↓' : '↑'}`);
  return `Showing ${parts.join(' · ')}`;
}
