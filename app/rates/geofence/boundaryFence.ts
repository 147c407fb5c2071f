// The auto fence: which administrative boundary suits a place, how the boundary service is
// asked, and how its GeoJSON answer becomes fence rings and the `boundary-created` place data.
import type { FencePoint, FenceRing } from './fenceRings';

export const BOUNDARY_PATH = '/v1/boundaries/part-of';
export const NO_BOUNDARY_RINGS = 'Could not calculate boundaries for this place.';
export const AUTO_FENCE_FAILED = 'Unable to create the automatic fence.';
export const COVERED_AREA = 'Covered area';

export const boundaryServiceFailed = (status: number | string) => `Boundary service failed (${status}).`;

export type BoundaryLevel = 'city' | 'district' | 'county' | 'state' | 'country_part' | 'country';

export const boundaryCategory = (level: BoundaryLevel) => `administrative.${level}_level`;

interface ComponentLike {
  types?: readonly unknown[] | null;
}

// First matching row wins; the last row is for places with none of these types.
const PREFERENCE_ROWS: Array<{ types: string[]; levels: BoundaryLevel[] }> = [
  { types: ['sublocality_level_1', 'sublocality'], levels: ['city', 'district', 'county', 'state'] },
  { types: ['neighborhood'], levels: ['district', 'city', 'county', 'state'] },
  { types: ['locality', 'postal_town'], levels: ['city', 'district', 'state', 'county'] },
  { types: ['administrative_area_level_2'], levels: ['county'] },
  { types: ['administrative_area_level_1'], levels: ['country_part'] },
  { types: ['country'], levels: ['country'] },
];
const ANY_PLACE: BoundaryLevel[] = ['city', 'district', 'county', 'state', 'country_part', 'country'];

/** The boundary categories to look for, best first, from the types of the place's address components. */
export function preferredBoundaryCategories(components: readonly ComponentLike[] | null | undefined): string[] {
  const types = new Set<string>();
  for (const component of components ?? []) {
    for (const type of component?.types ?? []) types.add(String(type));
  }
  const row = PREFERENCE_ROWS.find((candidate) => candidate.types.some((type) => types.has(type)));
  return (row?.levels ?? ANY_PLACE).map(boundaryCategory);
}

export interface BoundaryFeature {
  properties?: { categories?: unknown; [member: string]: unknown } | null;
  geometry?: { type?: unknown; coordinates?: unknown } | null;
}

const isArea = (feature: BoundaryFeature) => feature?.geometry?.type === 'Polygon' || feature?.geometry?.type === 'MultiPolygon';

/** The first feature of the best category, else the first Polygon or MultiPolygon. */
export function chooseBoundaryFeature(features: readonly BoundaryFeature[], preferred: readonly string[]): BoundaryFeature | null {
  for (const category of preferred) {
    const found = features.find((feature) => {
      const categories = feature?.properties?.categories;
      return Array.isArray(categories) && categories.includes(category);
    });
    if (found) return found;
  }
  return features.find(isArea) ?? null;
}

function ringFromPositions(positions: unknown): FenceRing | null {
  if (!Array.isArray(positions)) return null;
  const ring: FencePoint[] = [];
  for (const position of positions) {
    if (!Array.isArray(position)) continue;
    const [lng, lat] = position as unknown[];
    // GeoJSON positions are numbers; null or text is not a coordinate (Number(null) would be 0).
    if (typeof lat === 'number' && typeof lng === 'number' && Number.isFinite(lat) && Number.isFinite(lng)) ring.push({ lat, lng });
  }
  return ring.length >= 3 ? ring : null;
}

/**
 * The outer ring of a Polygon, or of each polygon of a MultiPolygon (holes are ignored), as
 * {lat: second coordinate, lng: first}. Rings keep the source's closing point; rings with
 * fewer than three valid points are dropped.
 */
export function boundaryRings(geometry: BoundaryFeature['geometry']): FenceRing[] {
  const coordinates = geometry?.coordinates;
  if (!Array.isArray(coordinates)) return [];
  const polygons = geometry?.type === 'Polygon' ? [coordinates] : geometry?.type === 'MultiPolygon' ? coordinates : [];
  const rings: FenceRing[] = [];
  for (const polygon of polygons) {
    const outer = Array.isArray(polygon) ? ringFromPositions(polygon[0]) : null;
    if (outer) rings.push(outer);
  }
  return rings;
}

/** The rings of the best boundary in a service answer for a place with these components. */
export function ringsFromBoundaryAnswer(answer: unknown, components: readonly ComponentLike[] | null | undefined): FenceRing[] {
  const features = (answer as { features?: unknown } | null)?.features;
  if (!Array.isArray(features)) return [];
  const chosen = chooseBoundaryFeature(features as BoundaryFeature[], preferredBoundaryCategories(components));
  return chosen ? boundaryRings(chosen.geometry) : [];
}

export function boundaryRequestUrl(base: string, apiKey: string, point: FencePoint): string {
  const query = new URLSearchParams({ apiKey, geometry: 'geometry_10000', lat: String(point.lat), lon: String(point.lng) });
  return `${base.replace(/\/+$/, '')}${BOUNDARY_PATH}?${query.toString()}`;
}

/** A place as Places autocompletion or the Geocoder gives it (only what the auto fence reads). */
export interface FencePlace {
  place_id?: string;
  id?: string;
  name?: string;
  formatted_address?: string;
  address_components?: Array<{ long_name?: string; short_name?: string; types: string[] }>;
  types?: string[];
  point: FencePoint;
}

export interface BoundaryPlaceData {
  name: string;
  formatted_address: string;
  reference: string;
  address_components: NonNullable<FencePlace['address_components']>;
  geometry: FencePoint;
}

export interface BoundaryCreatedEvent {
  startIndex: number;
  ringCount: number;
  data: BoundaryPlaceData;
}

/** The place data a `boundary-created` event carries; the name falls back to the typed text. */
export function boundaryPlaceData(place: FencePlace, typedText: string): BoundaryPlaceData {
  const name = (place.formatted_address || place.name || typedText).trim() || COVERED_AREA;
  return {
    name,
    formatted_address: name,
    reference: place.place_id || place.id || '',
    address_components: Array.isArray(place.address_components) ? place.address_components : [],
    geometry: { lat: place.point.lat, lng: place.point.lng },
  };
}

/** New rings appended (append boundaries) or replacing the value, and where they start. */
export function placeBoundaryRings(current: readonly FenceRing[], added: readonly FenceRing[], append: boolean) {
  const copy = (rings: readonly FenceRing[]) => rings.map((ring) => ring.map((point) => ({ ...point })));
  return append
    ? { rings: [...copy(current), ...copy(added)], startIndex: current.length }
    : { rings: copy(added), startIndex: 0 };
}
