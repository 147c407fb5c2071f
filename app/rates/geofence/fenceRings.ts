// The geofence map's value: a list of rings of {lat, lng} points, and what the map draws from
// it. Pure, so the map view only moves data between these functions and the map library.

export interface FencePoint {
  lat: number;
  lng: number;
}

/** Points in drawing order; not closed, except rings taken from boundary data. */
export type FenceRing = FencePoint[];

export interface MapCenter {
  lat: number;
  lng: number;
}

export const DEFAULT_CENTER: MapCenter = { lat: 39.5, lng: -98.35 };
export const DEFAULT_ZOOM = 4;

function finitePoint(entry: unknown): FencePoint | null {
  if (!entry || typeof entry !== 'object') return null;
  const { lat, lng } = entry as { lat?: unknown; lng?: unknown };
  // Numbers in text (a form field, an old record) count; empty text and null do not.
  const number = (value: unknown) => (typeof value === 'number' || (typeof value === 'string' && value.trim() !== '') ? Number(value) : NaN);
  const latitude = number(lat);
  const longitude = number(lng);
  return Number.isFinite(latitude) && Number.isFinite(longitude) ? { lat: latitude, lng: longitude } : null;
}

/**
 * The value as the map edits it: entries that are not lists are dropped, points become
 * numbers and are dropped unless both coordinates are finite, and rings left empty are dropped.
 * Always a fresh copy, so an edit never reaches the caller's arrays.
 */
export function sanitizeRings(value: unknown): FenceRing[] {
  if (!Array.isArray(value)) return [];
  const rings: FenceRing[] = [];
  for (const entry of value) {
    if (!Array.isArray(entry)) continue;
    const ring = entry.map(finitePoint).filter((point): point is FencePoint => point !== null);
    if (ring.length > 0) rings.push(ring);
  }
  return rings;
}

export function copyRings(rings: readonly FenceRing[]): FenceRing[] {
  return rings.map((ring) => ring.map((point) => ({ lat: point.lat, lng: point.lng })));
}

export function pointCount(rings: readonly FenceRing[]): number {
  return rings.reduce((total, ring) => total + ring.length, 0);
}

/** A stable text for a value, so the map can tell its own output coming back as input. */
export function ringsSignature(rings: readonly FenceRing[]): string {
  return JSON.stringify(rings.map((ring) => ring.map((point) => [point.lat, point.lng])));
}

export function sanitizeCenter(value: unknown): MapCenter {
  return finitePoint(value) ?? { ...DEFAULT_CENTER };
}

export function sanitizeZoom(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : DEFAULT_ZOOM;
}

// ---- edits -----------------------------------------------------------------------------------

/** A click: the point goes to the end of the last ring (a first ring when there is none). */
export function appendPoint(rings: readonly FenceRing[], point: FencePoint): FenceRing[] {
  const next = copyRings(rings);
  const last = next[next.length - 1] ?? [];
  if (next.length === 0) next.push(last);
  last.push({ lat: point.lat, lng: point.lng });
  return next;
}

/** A dragged vertex: only that point of that ring changes. Out-of-range positions change nothing. */
export function movePoint(rings: readonly FenceRing[], ringIndex: number, pointIndex: number, point: FencePoint): FenceRing[] {
  const next = copyRings(rings);
  const ring = next[ringIndex];
  if (ring && pointIndex >= 0 && pointIndex < ring.length) ring[pointIndex] = { lat: point.lat, lng: point.lng };
  return next;
}

/** "Undo point": the last point of the last ring goes; a ring left empty goes with it. */
export function undoPoint(rings: readonly FenceRing[]): FenceRing[] {
  const next = copyRings(rings).filter((ring) => ring.length > 0);
  const last = next[next.length - 1];
  if (!last) return next;
  last.pop();
  if (last.length === 0) next.pop();
  return next;
}

export interface VisibleArea {
  north: number;
  south: number;
  east: number;
  west: number;
  center: MapCenter;
}

/**
 * "Add hexagon": six points around the centre at 0°, 60° … 300°, with a tenth of the visible
 * height as the latitude radius and a tenth of the visible width as the longitude radius.
 */
export function hexagonAround(area: VisibleArea): FenceRing {
  const latRadius = Math.abs(area.north - area.south) / 10;
  const lngRadius = Math.abs(area.east - area.west) / 10;
  return [0, 60, 120, 180, 240, 300].map((degrees) => {
    const angle = (degrees * Math.PI) / 180;
    return { lat: area.center.lat + Math.sin(angle) * latRadius, lng: area.center.lng + Math.cos(angle) * lngRadius };
  });
}

// ---- drawing ---------------------------------------------------------------------------------

type Position = [number, number];

export interface FenceFeature {
  type: 'Feature';
  properties: { index: number };
  geometry: { type: 'Polygon'; coordinates: Position[][] } | { type: 'LineString'; coordinates: Position[] };
}

export interface FenceFeatureCollection {
  type: 'FeatureCollection';
  features: FenceFeature[];
}

const position = (point: FencePoint): Position => [point.lng, point.lat];

/**
 * One feature per ring that can be drawn: a Polygon closed with its first point from three
 * points on, a LineString for exactly two, nothing for one. `index` is the ring's position.
 */
export function fenceFeatures(rings: readonly FenceRing[]): FenceFeatureCollection {
  const features: FenceFeature[] = [];
  rings.forEach((ring, index) => {
    const first = ring[0];
    if (ring.length >= 3 && first) {
      const coordinates = ring.map(position);
      coordinates.push(position(first));
      features.push({ type: 'Feature', properties: { index }, geometry: { type: 'Polygon', coordinates: [coordinates] } });
    } else if (ring.length === 2) {
      features.push({ type: 'Feature', properties: { index }, geometry: { type: 'LineString', coordinates: ring.map(position) } });
    }
  });
  return { type: 'FeatureCollection', features };
}

export interface VertexFeatureCollection {
  type: 'FeatureCollection';
  features: Array<{ type: 'Feature'; properties: { ring: number; point: number }; geometry: { type: 'Point'; coordinates: Position } }>;
}

/** Every point as a Point feature, for drawing the vertex dots under their (unpainted) markers. */
export function vertexFeatures(rings: readonly FenceRing[]): VertexFeatureCollection {
  const features: VertexFeatureCollection['features'] = [];
  rings.forEach((ring, ringIndex) =>
    ring.forEach((point, pointIndex) =>
      features.push({ type: 'Feature', properties: { ring: ringIndex, point: pointIndex }, geometry: { type: 'Point', coordinates: position(point) } }),
    ),
  );
  return { type: 'FeatureCollection', features };
}

export interface PointBounds {
  south: number;
  west: number;
  north: number;
  east: number;
}

/** The box around every point, or null when there are none. */
export function ringsBounds(rings: readonly FenceRing[]): PointBounds | null {
  let bounds: PointBounds | null = null;
  for (const ring of rings) {
    for (const { lat, lng } of ring) {
      if (!bounds) bounds = { south: lat, north: lat, west: lng, east: lng };
      else {
        bounds.south = Math.min(bounds.south, lat);
        bounds.north = Math.max(bounds.north, lat);
        bounds.west = Math.min(bounds.west, lng);
        bounds.east = Math.max(bounds.east, lng);
      }
    }
  }
  return bounds;
}

/** The footer: "12 points · 2 rings". */
export function footerText(rings: readonly FenceRing[]): string {
  return `${pointCount(rings)} points · ${rings.length} ${rings.length === 1 ? 'ring' : 'rings'}`;
}

/** How a geofence record stores its rings: `path` the first ring, `paths` each ring as {points}. */
export function storedGeometry(rings: readonly FenceRing[]): { path: FenceRing; paths: Array<{ points: FenceRing }> } {
  const copy = copyRings(rings);
  return { path: copy[0] ?? [], paths: copy.map((points) => ({ points })) };
}
