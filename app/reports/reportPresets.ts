/** Report presets: the built-in ones, the config a saved preset stores, and loading one back. */
import { humanizedLabel } from './discoveredFields';
import { TLC_FIELDS } from './reportFields';
import { dateOfMilliseconds, rangeSeconds, type DatePreset, type DayRange } from './reportRange';
import { normalizeRules, type FieldInfo, type FilterMode, type ReportRule, type SourceFilter } from './reportRules';
import { uniqueColumns, type ReportColumn, type SortDirection } from './reportTable';
import { isObject, timestampMilliseconds } from './reportValues';

export interface PresetConfig {
  datePreset: DatePreset;
  dateRange: { from: number | null; to: number | null };
  filterMode: FilterMode;
  sourceFilter: SourceFilter;
  sourceEntityFilters: string[];
  rules: Array<Pick<ReportRule, 'field' | 'customField' | 'operator' | 'value'>>;
  columns: ReportColumn[];
  sortBy: string;
  sortDirection: SortDirection;
  resultSearch: string;
  pageSize: number;
}

export interface ReportPreset {
  id: string;
  name: string;
  builtIn: boolean;
  preserveDateRange: boolean;
  infoStelvoOnly: boolean;
  config: Partial<PresetConfig>;
  updatedAt?: unknown;
}

export const TLC_PRESET_ID = 'builtin:tlc-report';
export const AUDIT_PRESET_ID = 'builtin:stelvo-operations-report';
export const PRESET_NAME_LIMIT = 90;

const tlcColumns = (): ReportColumn[] => TLC_FIELDS.map(({ path, column }) => ({ path, label: column }));

export const TLC_PRESET: ReportPreset = {
  id: TLC_PRESET_ID,
  name: 'TLC Trip Records',
  builtIn: true,
  preserveDateRange: true,
  infoStelvoOnly: false,
  config: { filterMode: 'all', rules: [], columns: tlcColumns(), sortBy: 'day', sortDirection: 'asc', resultSearch: '', pageSize: 25 },
};

export const AUDIT_PRESET: ReportPreset = {
  id: AUDIT_PRESET_ID,
  name: 'Black car fund audit',
  builtIn: true,
  preserveDateRange: true,
  infoStelvoOnly: true,
  config: {
    filterMode: 'all',
    sourceFilter: 'all',
    sourceEntityFilters: [],
    rules: [],
    columns: [
      ...tlcColumns(),
      { path: 'report.price', label: 'Total amount' },
      { path: 'transactions[].amount', label: 'Transaction amount' },
      { path: 'report.transactionIds', label: 'Transaction ID' },
      { path: 'transactions[].datetime', label: 'Transaction date and time' },
    ],
    sortBy: 'day',
    sortDirection: 'asc',
    pageSize: 25,
  },
};

/** A stored preset document as a preset (its fields are read defensively: other clients write here too). */
export function savedPreset(record: Record<string, unknown> & { id: string }): ReportPreset {
  return {
    id: record.id,
    name: typeof record.name === 'string' ? record.name : '',
    builtIn: false,
    preserveDateRange: false,
    infoStelvoOnly: false,
    config: isObject(record.config) ? (record.config as Partial<PresetConfig>) : {},
    updatedAt: record.updatedAt,
  };
}

function updatedMilliseconds(preset: ReportPreset): number {
  const value = preset.updatedAt;
  if (typeof value === 'number') return value;
  return timestampMilliseconds(value) ?? 0;
}

/** The TLC preset, the audit preset in operator mode, then saved ones newest first, then by name. */
export function presetList(saved: readonly ReportPreset[], operatorMode: boolean): ReportPreset[] {
  const ordered = [...saved].sort((a, b) => updatedMilliseconds(b) - updatedMilliseconds(a) || a.name.localeCompare(b.name));
  return [TLC_PRESET, ...(operatorMode ? [AUDIT_PRESET] : []), ...ordered];
}

export interface StudioLayout {
  datePreset: DatePreset;
  range: DayRange;
  filterMode: FilterMode;
  sourceFilter: SourceFilter;
  sourceEntityFilters: string[];
  rules: ReportRule[];
  columns: ReportColumn[];
  sortBy: string;
  sortDirection: SortDirection;
  resultSearch: string;
  pageSize: number;
}

/** What "Save new" and "Update" write. */
export function presetConfigOf(layout: StudioLayout, zone: string): PresetConfig {
  const seconds = rangeSeconds(layout.range, zone);
  return {
    datePreset: layout.datePreset,
    dateRange: seconds ? { from: seconds.from * 1000, to: seconds.to * 1000 } : { from: null, to: null },
    filterMode: layout.filterMode,
    sourceFilter: layout.sourceFilter,
    sourceEntityFilters: [...layout.sourceEntityFilters],
    rules: layout.rules.map(({ field, customField, operator, value }) => ({ field, customField, operator, value })),
    columns: layout.columns.map(({ path, label }) => ({ path, label })),
    sortBy: layout.sortBy,
    sortDirection: layout.sortDirection,
    resultSearch: layout.resultSearch,
    pageSize: layout.pageSize,
  };
}

export function trimmedPresetName(name: string): string {
  return name.trim().slice(0, PRESET_NAME_LIMIT);
}

const DATE_PRESET_VALUES = new Set(['today', 'yesterday', 'last7', 'last30', 'thisMonth', 'next7', 'custom']);
const PAGE_SIZE_VALUES = new Set([25, 50, 100, 250]);

/** The studio's layout after loading a preset; the date range stays unless the preset stores its own. */
export function applyPreset(
  preset: ReportPreset,
  current: StudioLayout,
  zone: string,
  fields: ReadonlyMap<string, FieldInfo>,
): StudioLayout {
  const config = isObject(preset.config) ? preset.config : {};
  let datePreset = current.datePreset;
  let range = { ...current.range };
  if (!preset.preserveDateRange) {
    datePreset = DATE_PRESET_VALUES.has(String(config.datePreset)) ? (config.datePreset as DatePreset) : 'custom';
    const stored: Record<string, unknown> = isObject(config.dateRange) ? config.dateRange : {};
    range = { from: dateOfMilliseconds(stored.from, zone, range.from), to: dateOfMilliseconds(stored.to, zone, range.to) };
  }
  const rules = Array.isArray(config.rules) ? config.rules.filter(isObject) : [];
  const columns = Array.isArray(config.columns) ? config.columns.filter(isObject) : [];
  return {
    datePreset,
    range,
    filterMode: config.filterMode === 'any' ? 'any' : 'all',
    sourceFilter: (['stelvo', 'commercial_partner', 'driver_owned_customer'] as const).find((value) => value === config.sourceFilter) ?? 'all',
    sourceEntityFilters: Array.isArray(config.sourceEntityFilters) ? config.sourceEntityFilters.filter((id) => typeof id === 'string') : [],
    rules: normalizeRules(
      rules.map((rule) => ({ field: String(rule.field ?? ''), customField: String(rule.customField ?? ''), operator: String(rule.operator ?? ''), value: String(rule.value ?? '') })),
      fields,
    ),
    columns: uniqueColumns(columns.map((column) => ({ path: String(column.path ?? ''), label: typeof column.label === 'string' ? column.label : humanizedLabel(String(column.path ?? '')) }))),
    sortBy: typeof config.sortBy === 'string' && config.sortBy ? config.sortBy : 'day',
    sortDirection: config.sortDirection === 'desc' ? 'desc' : 'asc',
    resultSearch: typeof config.resultSearch === 'string' ? config.resultSearch : '',
    pageSize: PAGE_SIZE_VALUES.has(Number(config.pageSize)) ? Number(config.pageSize) : 25,
  };
}
