/** Polygon geometry of geofences as edited on the map or typed as text. */
import { toNumberOrNull } from './fieldValues';

export interface LatLng {
  lat: number;
  lng: number;
}

export type Ring = LatLng[];

export const TOO_FEW_TEXT_POINTS = 'A geofence polygon needs at least three valid points.';
export const TOO_FEW_RING_POINTS = 'Every geofence polygon needs at least three valid points.';

function parseTextRing(text: string): Ring[] {
  if (text.trim() === '') return [];
  const ring: Ring = [];
  for (const item of text.split(';')) {
    const parts = item.split(',');
    if (parts.length !== 2) continue;
    const lat = toNumberOrNull(parts[0]);
    const lng = toNumberOrNull(parts[1]);
    if (lat !== null && lng !== null) ring.push({ lat, lng });
  }
  if (ring.length < 3) throw new Error(TOO_FEW_TEXT_POINTS);
  return [ring];
}

function cleanRing(candidate: unknown): Ring {
  if (!Array.isArray(candidate)) return [];
  const ring: Ring = [];
  for (const point of candidate as unknown[]) {
    if (point === null || typeof point !== 'object' || Array.isArray(point)) continue;
    const lat = toNumberOrNull((point as Record<string, unknown>)['lat']);
    const lng = toNumberOrNull((point as Record<string, unknown>)['lng']);
    if (lat !== null && lng !== null) ring.push({ lat, lng });
  }
  return ring;
}

/**
 * Rings from the geofence form value: "lat,lng;lat,lng;…" text, a list of rings, a list of
 * {points} objects or one ring. Throws with a message for the user when a polygon is too small.
 */
export function parseGeofenceRings(value: unknown): Ring[] {
  if (typeof value === 'string') return parseTextRing(value);
  if (!Array.isArray(value) || value.length === 0) return [];
  const first: unknown = value[0];
  let candidates: unknown[];
  if (Array.isArray(first)) candidates = value;
  else if (first !== null && typeof first === 'object' && Array.isArray((first as { points?: unknown }).points)) {
    candidates = value.map((item: unknown) => (item as { points?: unknown } | null)?.points);
  } else candidates = [value];
  const rings = candidates.map(cleanRing).filter((ring) => ring.length > 0);
  if (rings.some((ring) => ring.length < 3)) throw new Error(TOO_FEW_RING_POINTS);
  return rings;
}

/** The stored members: `path` is the first ring, `paths` every ring wrapped as {points}. */
export function geofenceGeometryMembers(rings: Ring[]): { path: Ring; paths: { points: Ring }[] } {
  return { path: rings[0] ?? [], paths: rings.map((points) => ({ points })) };
}
