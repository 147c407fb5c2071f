/**
 * Reading the polygons of a stored geofence for the map, whatever shape older records used:
 * `paths` as rings, as {points} objects or as a numbered map of areas, else `path`.
 */
import { toNumberOrNull } from '../catalog/fieldValues';
import type { LatLng, Ring } from '../catalog/geofenceGeometry';

export const DEFAULT_MAP_CENTER: LatLng = { lat: 39.5, lng: -98.35 };
export const DEFAULT_MAP_ZOOM = 4;
export const PREVIEW_ZOOM = 12;

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function pointOf(value: unknown): LatLng | null {
  if (!isObject(value)) return null;
  const lat = toNumberOrNull(value['lat'] ?? value['latitude']);
  const lng = toNumberOrNull(value['lng'] ?? value['longitude']);
  return lat === null || lng === null ? null : { lat, lng };
}

function ringOf(value: unknown): Ring {
  if (!Array.isArray(value)) return [];
  return value.map(pointOf).filter((point): point is LatLng => point !== null);
}

function hasMembers(value: unknown): boolean {
  return isObject(value) && Object.keys(value).length > 0;
}

function candidateRings(geometry: unknown): unknown[] {
  if (Array.isArray(geometry)) {
    if (geometry.length === 0) return [];
    if (geometry.every(Array.isArray)) return geometry;
    if (geometry.every((item) => isObject(item) && 'points' in item)) {
      return geometry.map((item) => (item as { points?: unknown }).points);
    }
    return [geometry];
  }
  if (isObject(geometry)) {
    if ('points' in geometry) return [geometry['points']];
    return Object.values(geometry).map((area) => (isObject(area) && 'points' in area ? area['points'] : area));
  }
  return [];
}

/** The rings of a geofence record; points without finite numbers and empty rings are dropped. */
export function geofenceRings(record: Record<string, unknown> | null | undefined): Ring[] {
  if (!record) return [];
  const paths = record['paths'];
  const geometry = (Array.isArray(paths) && paths.length > 0) || hasMembers(paths) ? paths : record['path'];
  return candidateRings(geometry)
    .map(ringOf)
    .filter((ring) => ring.length > 0);
}

export function pointCount(rings: readonly Ring[]): number {
  return rings.reduce((total, ring) => total + ring.length, 0);
}

/** The centre of a map that edits a geofence: its stored centre, else the country view. */
export function editingCenter(lat: unknown, lng: unknown): LatLng {
  const latitude = typeof lat === 'number' && Number.isFinite(lat) ? lat : null;
  const longitude = typeof lng === 'number' && Number.isFinite(lng) ? lng : null;
  return latitude === null || longitude === null ? DEFAULT_MAP_CENTER : { lat: latitude, lng: longitude };
}

export function editingZoom(zoom: unknown): number {
  return typeof zoom === 'number' && Number.isFinite(zoom) ? zoom : DEFAULT_MAP_ZOOM;
}

/** Where a read-only preview looks: the stored centre, else the first point, else the country view. */
export function previewView(record: Record<string, unknown>, rings: readonly Ring[]): { center: LatLng; zoom: number } {
  const stored = pointOf(record['center']);
  const first = rings[0]?.[0];
  const zoom = toNumberOrNull(record['zoom']);
  return { center: stored ?? first ?? DEFAULT_MAP_CENTER, zoom: zoom ?? PREVIEW_ZOOM };
}
