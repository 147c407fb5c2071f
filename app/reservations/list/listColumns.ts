/** The thirteen columns of the reservations list and the stored layout (order and visibility). */

export type ColumnKey =
  | 'id'
  | 'reservation'
  | 'total'
  | 'statuses'
  | 'tripStatus'
  | 'assignment'
  | 'company'
  | 'route'
  | 'passenger'
  | 'vehicle'
  | 'driver'
  | 'flight'
  | 'payment';

export interface ColumnDefinition {
  key: ColumnKey;
  label: string;
  maxWidth: number;
}

export const LIST_COLUMNS: readonly ColumnDefinition[] = [
  { key: 'id', label: 'ID', maxWidth: 96 },
  { key: 'reservation', label: 'Pickup', maxWidth: 230 },
  { key: 'total', label: 'Price', maxWidth: 140 },
  { key: 'statuses', label: 'Reservation status', maxWidth: 180 },
  { key: 'tripStatus', label: 'Trip status', maxWidth: 180 },
  { key: 'assignment', label: 'Assignment', maxWidth: 360 },
  { key: 'company', label: 'Company / service', maxWidth: 220 },
  { key: 'route', label: 'PU / ST / DO', maxWidth: 380 },
  { key: 'passenger', label: 'Passenger / client', maxWidth: 240 },
  { key: 'vehicle', label: 'Vehicle / job', maxWidth: 220 },
  { key: 'driver', label: 'Driver', maxWidth: 200 },
  { key: 'flight', label: 'Flight schedule', maxWidth: 240 },
  { key: 'payment', label: 'Payment status', maxWidth: 180 },
];

export const COLUMN_LAYOUT_KEY = 'tovra-reservation-columns-v3';
export const OLD_COLUMN_LAYOUT_KEY = 'tovra-reservation-columns-v2';

const DEFAULT_ORDER: readonly ColumnKey[] = LIST_COLUMNS.map((column) => column.key);
const DEFAULT_VISIBLE: readonly ColumnKey[] = ['id', 'reservation', 'total', 'statuses', 'tripStatus', 'assignment'];

export interface ColumnLayout {
  order: ColumnKey[];
  visible: ColumnKey[];
}

function isColumnKey(value: unknown): value is ColumnKey {
  return typeof value === 'string' && (DEFAULT_ORDER as readonly string[]).includes(value);
}

function parsed(text: string | null | undefined): unknown {
  if (!text) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export function defaultColumnLayout(): ColumnLayout {
  return { order: [...DEFAULT_ORDER], visible: [...DEFAULT_VISIBLE] };
}

function withMissingKeys(keys: ColumnKey[]): ColumnKey[] {
  return [...keys, ...DEFAULT_ORDER.filter((key) => !keys.includes(key))];
}

function fromV3(entries: unknown[]): ColumnLayout {
  const kept: { key: ColumnKey; visible: boolean }[] = [];
  for (const entry of entries) {
    if (!entry || typeof entry !== 'object' || Array.isArray(entry)) continue;
    const key = (entry as Record<string, unknown>)['key'];
    // A key listed twice keeps its first place.
    if (!isColumnKey(key) || kept.some((item) => item.key === key)) continue;
    kept.push({ key, visible: (entry as Record<string, unknown>)['visible'] !== false });
  }
  let order = withMissingKeys(kept.map((item) => item.key));
  const visible = kept.filter((item) => item.visible).map((item) => item.key);
  if (!kept.some((item) => item.key === 'id')) {
    order = order.filter((key) => key !== 'id');
    order.splice(order.indexOf('reservation'), 0, 'id');
    visible.push('id');
  }
  return { order, visible: visible.length ? visible : [order[0] as ColumnKey] };
}

function fromV2(keys: unknown[]): ColumnLayout {
  const kept = [...new Set(keys.filter(isColumnKey))];
  if (kept.length === 0) return defaultColumnLayout();
  if (!kept.includes('id')) kept.unshift('id');
  return { order: withMissingKeys(kept), visible: kept };
}

/** The layout from the stored v3 value, else the older v2 value, else the defaults. */
export function readColumnLayout(v3: string | null | undefined, v2: string | null | undefined): ColumnLayout {
  const current = parsed(v3);
  if (Array.isArray(current)) return fromV3(current);
  const older = parsed(v2);
  if (Array.isArray(older)) return fromV2(older);
  return defaultColumnLayout();
}

export function serialiseColumnLayout(layout: ColumnLayout): string {
  return JSON.stringify(layout.order.map((key) => ({ key, visible: layout.visible.includes(key) })));
}

/** Shows or hides a column; the only visible column stays. */
export function toggleColumn(layout: ColumnLayout, key: ColumnKey): ColumnLayout {
  if (layout.visible.includes(key)) {
    if (layout.visible.length <= 1) return layout;
    return { ...layout, visible: layout.visible.filter((shown) => shown !== key) };
  }
  return { ...layout, visible: [...layout.visible, key] };
}

/** Moves a column to another position of the order. */
export function moveColumn(layout: ColumnLayout, key: ColumnKey, target: number): ColumnLayout {
  const from = layout.order.indexOf(key);
  if (from < 0 || target < 0 || target >= layout.order.length || target === from) return layout;
  const order = layout.order.filter((item) => item !== key);
  order.splice(target, 0, key);
  return { ...layout, order };
}

export function visibleColumns(layout: ColumnLayout): ColumnDefinition[] {
  return layout.order
    .filter((key) => layout.visible.includes(key))
    .map((key) => LIST_COLUMNS.find((column) => column.key === key) as ColumnDefinition);
}

/** The grid's column template: selection, the visible columns, actions, and the rest. */
export function gridTemplate(columns: readonly ColumnDefinition[]): string {
  const tracks = ['fit-content(44px)', ...columns.map((column) => `fit-content(${column.maxWidth}px)`), 'fit-content(180px)'];
  return [...tracks, 'minmax(0, 1fr)'].join(' ');
}
