/** Filter rules of the reports studio: operators per field, rule tests and the row filter. */
import { humanizedLabel, type DiscoveredField } from './discoveredFields';
import { fieldValue, RESERVATION_FIELD_LIST } from './reportFields';
import { formatReportValue, normalizeForComparison, type FieldType, type Normalized } from './reportFormat';
import { isObject, type Members, type ReportContext, type ReportReservation } from './reportValues';

export type RuleOperator =
  | 'contains'
  | 'not_contains'
  | 'equals'
  | 'not_equals'
  | 'starts_with'
  | 'ends_with'
  | 'gt'
  | 'gte'
  | 'lt'
  | 'lte'
  | 'empty'
  | 'not_empty'
  | 'is_true'
  | 'is_false';

export const CUSTOM_FIELD = '__custom__';

export interface ReportRule {
  id: string;
  field: string;
  customField: string;
  operator: RuleOperator | string;
  value: string;
}

export interface FieldInfo {
  path: string;
  label: string;
  type: FieldType;
  collection: boolean;
}

export type FilterMode = 'all' | 'any';
export type ReservationSource = 'stelvo' | 'commercial_partner' | 'driver_owned_customer';
export type SourceFilter = 'all' | ReservationSource;

let ruleCounter = 0;

export function newRule(given: Partial<Omit<ReportRule, 'id'>> = {}): ReportRule {
  ruleCounter += 1;
  return { id: `report-rule-${ruleCounter}`, field: '', customField: '', operator: 'contains', value: '', ...given };
}

export function rulePath(rule: Pick<ReportRule, 'field' | 'customField'>): string {
  return (rule.field === CUSTOM_FIELD ? rule.customField ?? '' : rule.field ?? '').trim();
}

type Option = { value: RuleOperator; label: string };

const COLLECTION_OPERATORS: Option[] = [
  { value: 'contains', label: 'Contains' },
  { value: 'not_contains', label: 'Does not contain' },
  { value: 'equals', label: 'Any item equals' },
  { value: 'not_equals', label: 'No item equals' },
  { value: 'empty', label: 'Is empty' },
  { value: 'not_empty', label: 'Is not empty' },
];
const BOOLEAN_OPERATORS: Option[] = [
  { value: 'is_true', label: 'Is true' },
  { value: 'is_false', label: 'Is false' },
  { value: 'empty', label: 'Is empty' },
  { value: 'not_empty', label: 'Is not empty' },
];
const ORDERED_OPERATORS: Option[] = [
  { value: 'equals', label: 'Equals' },
  { value: 'not_equals', label: 'Does not equal' },
  { value: 'gt', label: 'Greater than' },
  { value: 'gte', label: 'Greater or equal' },
  { value: 'lt', label: 'Less than' },
  { value: 'lte', label: 'Less or equal' },
  { value: 'empty', label: 'Is empty' },
  { value: 'not_empty', label: 'Is not empty' },
];
const TEXT_OPERATORS: Option[] = [
  { value: 'contains', label: 'Contains' },
  { value: 'not_contains', label: 'Does not contain' },
  { value: 'equals', label: 'Equals' },
  { value: 'not_equals', label: 'Does not equal' },
  { value: 'starts_with', label: 'Starts with' },
  { value: 'ends_with', label: 'Ends with' },
  { value: 'empty', label: 'Is empty' },
  { value: 'not_empty', label: 'Is not empty' },
];

export function operatorsFor(info: Pick<FieldInfo, 'type' | 'collection'>): readonly Option[] {
  if (info.collection) return COLLECTION_OPERATORS;
  if (info.type === 'boolean') return BOOLEAN_OPERATORS;
  if (info.type === 'number' || info.type === 'date') return ORDERED_OPERATORS;
  return TEXT_OPERATORS;
}

const NO_VALUE = new Set(['empty', 'not_empty', 'is_true', 'is_false']);

export function operatorTakesValue(operator: string): boolean {
  return !NO_VALUE.has(operator);
}

export function isRuleActive(rule: ReportRule): boolean {
  return rulePath(rule) !== '' && (!operatorTakesValue(rule.operator) || (rule.value ?? '').trim() !== '');
}

/** The reservation field list merged with the discovered fields, later entries member by member. */
export function mergedFieldMap(discovered: readonly DiscoveredField[]): Map<string, FieldInfo> {
  const map = new Map<string, FieldInfo>();
  for (const field of [...RESERVATION_FIELD_LIST, ...discovered]) {
    const earlier = map.get(field.path);
    map.set(field.path, { ...earlier, path: field.path, label: field.label, type: field.type, collection: field.collection });
  }
  return map;
}

export function fieldInfo(path: string, fields: ReadonlyMap<string, FieldInfo>): FieldInfo {
  return fields.get(path) ?? { path, label: humanizedLabel(path), type: 'string', collection: path.includes('[]') };
}

/** Gives rules without an id a new one and replaces operators the field does not offer. */
export function normalizeRules(rules: readonly Partial<ReportRule>[], fields: ReadonlyMap<string, FieldInfo>): ReportRule[] {
  return rules.map((given) => {
    const rule: ReportRule = given.id
      ? { id: given.id, field: given.field ?? '', customField: given.customField ?? '', operator: given.operator ?? 'contains', value: given.value ?? '' }
      : newRule({ field: given.field ?? '', customField: given.customField ?? '', operator: given.operator ?? 'contains', value: given.value ?? '' });
    const operators = operatorsFor(fieldInfo(rulePath(rule), fields));
    if (!operators.some((option) => option.value === rule.operator)) rule.operator = operators[0]!.value;
    return rule;
  });
}

// ---- Rule test ----

function isEmptyItem(value: unknown): boolean {
  return value === undefined || value === null || value === '';
}

export function isEmptyValue(value: unknown): boolean {
  if (Array.isArray(value)) return value.every(isEmptyItem);
  return isEmptyItem(value);
}

function orderedPass(operator: string, left: Normalized, right: Normalized): boolean {
  let a: number | string;
  let b: number | string;
  if (typeof right === 'number') {
    if (left === undefined) a = 0;
    else if (typeof left === 'number') a = left;
    else return false;
    b = right;
  } else if (typeof right === 'string') {
    if (left === undefined) a = '';
    else if (typeof left === 'string') a = left;
    else return false;
    b = right;
  } else {
    return false;
  }
  switch (operator) {
    case 'gt':
      return a > b;
    case 'gte':
      return a >= b;
    case 'lt':
      return a < b;
    default:
      return a <= b;
  }
}

export function ruleTest(value: unknown, rule: Pick<ReportRule, 'operator' | 'value'>, info: Pick<FieldInfo, 'type'>): boolean {
  const operator = rule.operator;
  if (operator === 'empty') return isEmptyValue(value);
  if (operator === 'not_empty') return !isEmptyValue(value);
  if (operator === 'is_true') return value === true;
  if (operator === 'is_false') return value === false;
  const ruleText = (rule.value ?? '').trim();
  const ruleLower = ruleText.toLowerCase();
  const wanted = normalizeForComparison(ruleText, info.type);
  if (Array.isArray(value)) {
    const items = value.map((item) => normalizeForComparison(item, info.type)).filter((item) => item !== undefined && item !== '');
    const containsSome = () => items.some((item) => String(item).toLowerCase().includes(ruleLower));
    const equalsSome = () => items.some((item) => item === wanted);
    if (operator === 'contains') return containsSome();
    if (operator === 'not_contains') return !containsSome();
    if (operator === 'equals') return equalsSome();
    if (operator === 'not_equals') return !equalsSome();
    return false;
  }
  const normalized = normalizeForComparison(value, info.type);
  const text = normalized === undefined || normalized === 0 ? '' : String(normalized).toLowerCase();
  switch (operator) {
    case 'contains':
      return text.includes(ruleLower);
    case 'not_contains':
      return !text.includes(ruleLower);
    case 'equals':
      return normalized === wanted;
    case 'not_equals':
      return normalized !== wanted;
    case 'starts_with':
      return String(normalized ?? '').toLowerCase().startsWith(ruleLower);
    case 'ends_with':
      return String(normalized ?? '').toLowerCase().endsWith(ruleLower);
    case 'gt':
    case 'gte':
    case 'lt':
    case 'lte':
      return orderedPass(operator, normalized, wanted);
    default:
      return true;
  }
}

// ---- Sources (operator mode) ----

export function reservationSource(reservation: Members): ReservationSource {
  const mirror = isObject(reservation.commercialPartnerMirror) ? reservation.commercialPartnerMirror : {};
  if (mirror.sourceType === 'driver_owned_customer' || reservation.autoBookingRequest) return 'driver_owned_customer';
  if (mirror.sourceType === 'commercial_partner') return 'commercial_partner';
  return 'stelvo';
}

export interface SourceOption {
  id: string;
  label: string;
}

export function sourceOptions(applications: unknown): { partners: SourceOption[]; bookers: SourceOption[] } {
  const list = Array.isArray(applications) ? applications.filter(isObject) : [];
  const approved = list.filter((application) => application.status === 'approved');
  const text = (...values: unknown[]) => {
    for (const value of values) if (typeof value === 'string' && value.trim()) return value.trim();
    return '';
  };
  const partners = approved
    .filter((application) => application.applicationType !== 'driver_booking')
    .map((application) => ({
      id: text(application.companyProfileId, application.id),
      label: text(application.companyProfileName, application.applicantName, application.ownerEmail) || 'Commercial partner',
    }));
  const bookers = approved
    .filter((application) => application.applicationType === 'driver_booking')
    .map((application) => ({
      id: text(application.driverUid, application.ownerUid, application.id),
      label: text(application.applicantName, application.companyProfileName, application.driverEmail, application.ownerEmail) || 'Booker',
    }));
  const sorted = (options: SourceOption[]) => options.filter((option) => option.id).sort((a, b) => a.label.localeCompare(b.label));
  return { partners: sorted(partners), bookers: sorted(bookers) };
}

// ---- The filter ----

export interface FilterInput {
  rules: readonly ReportRule[];
  filterMode: FilterMode;
  fields: ReadonlyMap<string, FieldInfo>;
  operatorMode: boolean;
  sourceFilter: SourceFilter;
  sourceEntityFilters: readonly string[];
  resultSearch: string;
  columnPaths: readonly string[];
  context: ReportContext;
}

export function filterReservations<T extends ReportReservation>(reservations: readonly T[], input: FilterInput): T[] {
  const active = input.rules
    .filter(isRuleActive)
    .map((rule) => ({ rule, path: rulePath(rule), info: fieldInfo(rulePath(rule), input.fields) }));
  const search = input.resultSearch.trim().toLowerCase();
  const entities = new Set(input.sourceEntityFilters);
  return reservations.filter((reservation) => {
    if (active.length > 0) {
      const test = ({ rule, path, info }: (typeof active)[number]) => ruleTest(fieldValue(reservation, path, input.context), rule, info);
      if (input.filterMode === 'any' ? !active.some(test) : !active.every(test)) return false;
    }
    if (input.operatorMode && input.sourceFilter !== 'all') {
      const source = reservationSource(reservation);
      if (source !== input.sourceFilter) return false;
      if (entities.size > 0) {
        const mirror = isObject(reservation.commercialPartnerMirror) ? reservation.commercialPartnerMirror : {};
        const entity = source === 'commercial_partner' ? mirror.companyProfileId : mirror.bookerUid;
        if (typeof entity !== 'string' || !entities.has(entity)) return false;
      }
    }
    if (search) {
      const haystack = input.columnPaths
        .map((path) => formatReportValue(fieldValue(reservation, path, input.context), 'csv'))
        .join(' ')
        .toLowerCase();
      if (!haystack.includes(search)) return false;
    }
    return true;
  });
}
