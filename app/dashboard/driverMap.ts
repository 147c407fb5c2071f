/**
 * What the live driver map draws and where it looks: the clustered GeoJSON of positioned
 * drivers, the layers' paint, the fit decision, and the searchable, paged sidebar.
 */
import type { LatLng, LiveDriver } from './liveDrivers';

export const DRIVER_SOURCE = 'live-drivers';
export const ROUTE_SOURCE = 'live-driver-route';
export const CLUSTER_OPTIONS = { cluster: true, clusterRadius: 54, clusterMaxZoom: 13, clusterMinPoints: 3 } as const;
/** The font stack the local glyph endpoint serves (the base style's own text uses it too). */
export const MAP_FONT = ['Noto Sans Regular'];
export const DEFAULT_CENTER: LatLng = { lat: 40.7128, lng: -74.006 };
export const DEFAULT_ZOOM = 8;
export const SINGLE_DRIVER_ZOOM = 13;
export const FIT_PADDING = 70;
export const FIT_MAX_ZOOM = 13;
export const ROUTE_FIT_MAX_ZOOM = 14;
export const CENTER_ZOOM = 14;
export const MOVE_DURATION_MS = 700;
export const CLUSTER_EASE_MS = 500;
export const DRIVER_PAGE_SIZE = 5;

export interface DriverFeatureProperties {
  uid: string;
  initials: string;
  color: string;
  selected: boolean;
}

export interface DriverCollection {
  type: 'FeatureCollection';
  features: Array<{
    type: 'Feature';
    properties: DriverFeatureProperties;
    geometry: { type: 'Point'; coordinates: [number, number] };
  }>;
}

export function driverFeatures(drivers: readonly LiveDriver[], selectedUid: string): DriverCollection {
  const features: DriverCollection['features'] = [];
  for (const driver of drivers) {
    if (!driver.position) continue;
    features.push({
      type: 'Feature',
      properties: { uid: driver.uid, initials: driver.initials, color: driver.statusColor, selected: driver.uid === selectedUid },
      geometry: { type: 'Point', coordinates: [driver.position.lng, driver.position.lat] },
    });
  }
  return { type: 'FeatureCollection', features };
}

export type FitDecision =
  | { kind: 'ease'; center: LatLng; zoom: number }
  | { kind: 'fit'; bounds: [[number, number], [number, number]]; padding: number; maxZoom: number; duration: number };

/** Where the map looks: the default centre without drivers, one driver close up, else all of them. */
export function fitDecision(positions: readonly LatLng[], defaultCenter: LatLng): FitDecision {
  if (positions.length === 0) return { kind: 'ease', center: defaultCenter, zoom: DEFAULT_ZOOM };
  if (positions.length === 1) return { kind: 'ease', center: positions[0]!, zoom: SINGLE_DRIVER_ZOOM };
  return { kind: 'fit', bounds: boundsOf(positions), padding: FIT_PADDING, maxZoom: FIT_MAX_ZOOM, duration: MOVE_DURATION_MS };
}

export function boundsOf(positions: readonly LatLng[]): [[number, number], [number, number]] {
  let west = Infinity;
  let south = Infinity;
  let east = -Infinity;
  let north = -Infinity;
  for (const { lat, lng } of positions) {
    west = Math.min(west, lng);
    east = Math.max(east, lng);
    south = Math.min(south, lat);
    north = Math.max(north, lat);
  }
  return [
    [west, south],
    [east, north],
  ];
}

/** The default company profile's centre: the first marked default, else the first one. */
export function profileCenter(profiles: readonly Record<string, unknown>[], read: (value: unknown) => LatLng | null): LatLng {
  const chosen = profiles.find((profile) => profile['default'] === true || profile['isDefault'] === true) ?? profiles[0];
  if (!chosen) return DEFAULT_CENTER;
  const covered = chosen['coveredArea'];
  const candidates = [
    covered && typeof covered === 'object' ? (covered as Record<string, unknown>)['coordinates'] : undefined,
    chosen['coordinates'],
    chosen['location'],
  ];
  for (const candidate of candidates) {
    const found = read(candidate);
    if (found) return found;
  }
  return DEFAULT_CENTER;
}

export function matchesDriverSearch(driver: Pick<LiveDriver, 'name' | 'email'>, search: string): boolean {
  const phrase = search.trim().toLowerCase();
  if (!phrase) return true;
  return driver.name.toLowerCase().includes(phrase) || driver.email.toLowerCase().includes(phrase);
}

export interface DriverPage<T> {
  rows: T[];
  page: number;
  pageCount: number;
  rangeText: string;
}

export function driverPage<T>(matching: readonly T[], page: number): DriverPage<T> {
  const pageCount = Math.max(1, Math.ceil(matching.length / DRIVER_PAGE_SIZE));
  const current = Math.min(Math.max(1, Math.floor(page) || 1), pageCount);
  const start = (current - 1) * DRIVER_PAGE_SIZE;
  const rows = matching.slice(start, start + DRIVER_PAGE_SIZE);
  const rangeText = matching.length ? `${start + 1}–${start + rows.length} of ${matching.length}` : '0 drivers';
  return { rows, page: current, pageCount, rangeText };
}

/** The page that holds the driver, for moving the list to a selection. */
export function pageOfDriver(matching: readonly { uid: string }[], uid: string): number | null {
  const index = matching.findIndex((driver) => driver.uid === uid);
  return index < 0 ? null : Math.floor(index / DRIVER_PAGE_SIZE) + 1;
}

/** The key the reverse-geocoding cache keeps an address under. */
export function geocodeKey(position: LatLng): string {
  return `${position.lat.toFixed(4)},${position.lng.toFixed(4)}`;
}

export interface RouteStop {
  label: string;
  position: LatLng;
}

/** "PU", "W1", "W2", …, "DO" for the active job's places that have a position. */
export function activeRouteStops(
  job: { pu?: unknown; waypoints?: unknown; do?: unknown } | null,
  read: (value: unknown) => LatLng | null,
): RouteStop[] {
  if (!job) return [];
  const stops: RouteStop[] = [];
  const add = (label: string, place: unknown) => {
    const position = read(place);
    if (position) stops.push({ label, position });
  };
  add('PU', job.pu);
  (Array.isArray(job.waypoints) ? job.waypoints : []).forEach((waypoint, index) => add(`W${index + 1}`, waypoint));
  add('DO', job.do);
  return stops;
}
