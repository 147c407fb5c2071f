// Geofences in flat rates: what the geofence picker shows and filters, the inline "New geofence"
// form's checks and the record it writes, and choosing (or un-choosing) a new geofence in a row.
import type { LatLng, Ring } from '../../resources/catalog/geofenceGeometry';
import type { FlatRate } from '../rateModel';

export interface GeofenceRecord extends Record<string, unknown> {
  id: string;
}

const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : value == null ? '' : String(value));

/** "CODE | Name" of the non-empty ones; the id when both are empty. */
export function geofenceLabel(record: GeofenceRecord): string {
  const parts = [text(record.code), text(record.name)].filter((part) => part !== '');
  return parts.length > 0 ? parts.join(' | ') : record.id;
}

/** The picker's text for a chosen id: its label, "Unavailable (id)" for an unknown id, or nothing. */
export function geofencePickerText(chosenId: string | null, records: readonly GeofenceRecord[]): string {
  if (!chosenId) return '';
  const record = records.find((entry) => entry.id === chosenId);
  return record ? geofenceLabel(record) : `Unavailable (${chosenId})`;
}

/** Records whose code, name or id holds the typed text; the chosen record always comes first when it is filtered out. */
export function geofenceMenu(records: readonly GeofenceRecord[], typed: string, chosenId: string | null): GeofenceRecord[] {
  const needle = typed.trim().toLowerCase();
  const matches = needle
    ? records.filter((record) =>
        [record.code, record.name, record.id].some((value) => text(value).toLowerCase().includes(needle)),
      )
    : [...records];
  const chosen = chosenId ? records.find((record) => record.id === chosenId) : undefined;
  if (chosen && !matches.includes(chosen)) matches.unshift(chosen);
  return matches;
}

export type GeofenceColumn = 'pu' | 'do';

export interface GeofenceForm {
  name: string;
  code: string;
  rings: Ring[];
  center: LatLng;
  zoom: number;
}

export const freshGeofenceForm = (): GeofenceForm => ({
  name: '',
  code: '',
  rings: [],
  center: { lat: 39.5, lng: -98.35 },
  zoom: 4,
});

export const fenceRequiredMessage = 'Fence is required and must contain at least three points.';

/** Rings of at least three points with numeric coordinates; other points and rings take no part. */
export function usableRings(rings: readonly unknown[]): Ring[] {
  const kept: Ring[] = [];
  for (const ring of rings) {
    if (!Array.isArray(ring)) continue;
    const points: Ring = [];
    for (const point of ring as unknown[]) {
      if (point === null || typeof point !== 'object') continue;
      const lat = Number((point as Record<string, unknown>).lat);
      const lng = Number((point as Record<string, unknown>).lng);
      if (Number.isFinite(lat) && Number.isFinite(lng)) points.push({ lat, lng });
    }
    if (points.length >= 3) kept.push(points);
  }
  return kept;
}

export function geofenceFormErrors(form: GeofenceForm): { name: boolean; code: boolean; fence: boolean } {
  return {
    name: form.name.trim() === '',
    code: form.code.trim() === '',
    fence: usableRings(form.rings).length === 0,
  };
}

export interface NewGeofenceData extends Record<string, unknown> {
  name: string;
  code: string;
  path: Ring | Ring[];
  paths: { points: Ring }[];
  center: LatLng;
  zoom: number;
}

/** The stored geofence: `path` is the ring itself when there is one, else the list of rings. */
export function newGeofenceData(form: GeofenceForm): NewGeofenceData {
  const rings = usableRings(form.rings);
  return {
    name: form.name.trim(),
    code: form.code.trim(),
    path: rings.length === 1 ? rings[0]! : rings,
    paths: rings.map((points) => ({ points })),
    center: { lat: form.center.lat, lng: form.center.lng },
    zoom: form.zoom,
  };
}

/** The flat rows with the new geofence chosen in the target cell; null when that row is gone. */
export function withChosenGeofence(
  rows: readonly FlatRate[],
  target: { row: number; column: GeofenceColumn },
  id: string,
): FlatRate[] | null {
  if (!rows[target.row]) return null;
  return rows.map((row, index) => (index === target.row ? { ...row, [target.column]: id } : row));
}

/** After a failed write: the cell is cleared only while it still holds the geofence that failed. */
export function withoutFailedGeofence(
  rows: readonly FlatRate[],
  target: { row: number; column: GeofenceColumn },
  id: string,
): FlatRate[] {
  return rows.map((row, index) => (index === target.row && row[target.column] === id ? { ...row, [target.column]: null } : row));
}
