/**
 * The covered areas of a company profile: named groups of rings stored as documents under the
 * profile (`areas`), edited on one map that shows the rings of all areas in area order.
 */
import type { FenceRing, MapCenter } from '../../../rates/geofence/fenceRings';
import type { BoundaryCreatedEvent } from '../../../rates/geofence/boundaryFence';

export interface CoveredArea {
  /** The area document's id once stored. */
  id?: string;
  data: Record<string, unknown>;
  rings: FenceRing[];
}

function plain(value: unknown): Record<string, unknown> | null {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function pointOf(entry: unknown): { lat: number; lng: number } | null {
  const point = plain(entry);
  if (!point) return null;
  const lat = Number(point['lat'] ?? point['latitude']);
  const lng = Number(point['lng'] ?? point['longitude']);
  if (point['lat'] === undefined && point['latitude'] === undefined) return null;
  return Number.isFinite(lat) && Number.isFinite(lng) ? { lat, lng } : null;
}

function ringOf(entry: unknown): FenceRing {
  const list = Array.isArray(entry) ? entry : Array.isArray(plain(entry)?.['points']) ? (plain(entry)!['points'] as unknown[]) : [];
  return list.map(pointOf).filter((point): point is { lat: number; lng: number } => point !== null);
}

/**
 * The rings of a stored area: `paths` (or `path`) as a list or as the member values of an
 * object; each entry a ring as a list or {points}; a list whose first entry is a point is one ring.
 */
export function ringsOfAreaDocument(document: Record<string, unknown>): FenceRing[] {
  const source = document['paths'] ?? document['path'];
  let entries: unknown[];
  if (Array.isArray(source)) entries = source;
  else if (plain(source)) {
    const members = plain(source)!;
    entries = Object.keys(members)
      .sort((a, b) => Number(a) - Number(b) || a.localeCompare(b))
      .map((key) => members[key]);
  } else return [];
  if (entries.length > 0 && pointOf(entries[0])) return [ringOf(entries)].filter((ring) => ring.length > 0);
  return entries.map(ringOf).filter((ring) => ring.length > 0);
}

/** The areas read from the stored documents (those with a ring), and every document id. */
export function areasFromDocuments(documents: readonly { id: string; data: Record<string, unknown> }[]): { areas: CoveredArea[]; ids: string[] } {
  const areas: CoveredArea[] = [];
  for (const document of documents) {
    const rings = ringsOfAreaDocument(document.data);
    if (rings.length === 0) continue;
    const data = { ...document.data };
    delete data['paths'];
    delete data['path'];
    areas.push({ id: document.id, data, rings });
  }
  return { areas, ids: documents.map((document) => document.id) };
}

export function allRings(areas: readonly CoveredArea[]): FenceRing[] {
  return areas.flatMap((area) => area.rings);
}

/**
 * A new ring list from the map spread over the areas in order: each area takes as many rings as
 * it had, areas left with none are dropped, and every extra ring becomes a new area of its own.
 */
export function distributeRings(areas: readonly CoveredArea[], rings: readonly FenceRing[]): CoveredArea[] {
  const result: CoveredArea[] = [];
  let next = 0;
  for (const area of areas) {
    const taken = rings.slice(next, next + area.rings.length);
    next += taken.length;
    if (taken.length > 0) result.push({ ...area, rings: taken });
  }
  for (const ring of rings.slice(next)) result.push({ data: {}, rings: [ring] });
  return result;
}

/** The areas holding rings startIndex … startIndex + ringCount − 1 become one named area. */
export function replaceWithBoundary(areas: readonly CoveredArea[], event: BoundaryCreatedEvent): CoveredArea[] {
  const first = event.startIndex;
  const last = first + Math.max(1, event.ringCount) - 1;
  const rings = allRings(areas);
  const result: CoveredArea[] = [];
  let index = 0;
  let inserted = false;
  for (const area of areas) {
    const start = index;
    const end = index + area.rings.length - 1;
    index += area.rings.length;
    const overlaps = area.rings.length > 0 && start <= last && end >= first;
    if (!overlaps) {
      result.push(area);
      continue;
    }
    if (!inserted) {
      result.push({ data: { ...event.data }, rings: rings.slice(first, first + Math.max(1, event.ringCount)) });
      inserted = true;
    }
  }
  if (!inserted) result.push({ data: { ...event.data }, rings: rings.slice(first, first + Math.max(1, event.ringCount)) });
  return result;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

export const areaPlaceholder = (number: number) => `Covered area ${number}`;

/** The area's members as stored: names falling back to each other, geometry, without rings. */
function storedMembers(area: CoveredArea, index: number, center: MapCenter): Record<string, unknown> {
  const name = text(area.data['name']) || text(area.data['formatted_address']) || areaPlaceholder(index + 1);
  const address = text(area.data['formatted_address']) || text(area.data['name']) || areaPlaceholder(index + 1);
  const stored = plain(area.data['geometry']);
  const firstPoint = area.rings[0]?.[0];
  const geometry = stored ?? (firstPoint ? { lat: firstPoint.lat, lng: firstPoint.lng } : { lat: center.lat, lng: center.lng });
  return { ...area.data, name, formatted_address: address, geometry };
}

const ringCopy = (ring: FenceRing) => ring.map((point) => ({ lat: point.lat, lng: point.lng }));

/** The area document written under an existing profile: `paths` members "0", "1", …. */
export function areaDocument(area: CoveredArea, index: number, center: MapCenter): Record<string, unknown> {
  return { ...storedMembers(area, index, center), paths: Object.fromEntries(area.rings.map((ring, ringIndex) => [String(ringIndex), ringCopy(ring)])) };
}

/** The area as the create call takes it: `paths` as a list of rings. */
export function areaForCreate(area: CoveredArea, index: number, center: MapCenter): Record<string, unknown> {
  return { ...storedMembers(area, index, center), paths: area.rings.map(ringCopy) };
}

/** The documents that existed when the profile was opened and are no longer written. */
export function removedAreaIds(openedIds: readonly string[], writtenIds: readonly string[]): string[] {
  return openedIds.filter((id) => !writtenIds.includes(id));
}

export function polygonText(count: number): string {
  return `${count} ${count === 1 ? 'polygon' : 'polygons'}`;
}

export function areaLine(area: CoveredArea): string {
  return `${polygonText(area.rings.length)} · ${area.rings.reduce((sum, ring) => sum + ring.length, 0)} points`;
}

export function areasSummary(areas: readonly CoveredArea[]): string {
  const rings = allRings(areas);
  const points = rings.reduce((sum, ring) => sum + ring.length, 0);
  return `${areas.length} ${areas.length === 1 ? 'covered area' : 'covered areas'} · ${polygonText(rings.length)} · ${points} points`;
}
