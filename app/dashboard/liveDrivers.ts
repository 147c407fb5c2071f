/**
 * The company's live drivers as the dashboard shows them: raw entries of the company API's
 * `drivers/live-locations` answer, normalised into one shape (platform clients over the years
 * send identity, names, positions and times under many members), ordered, and labelled.
 */

export interface LatLng {
  lat: number;
  lng: number;
}

export interface ActiveJob {
  id: string;
  readableId?: unknown;
  tripStatusLabel?: unknown;
  tripStatus?: unknown;
  companyProfileName?: unknown;
  pu?: unknown;
  waypoints?: unknown;
  do?: unknown;
}

export interface LiveDriver {
  uid: string;
  name: string;
  email: string;
  status: string;
  position: LatLng | null;
  updatedAt: number;
  activeJob: ActiveJob | null;
  tripStatus: string;
  /** From the entry itself; the reverse-geocoded address is added by the panel. */
  placeLabel: string;
  activeJobLabel: string;
  activeJobProfileLabel: string;
  detail: string;
  isSharing: boolean;
  statusColor: string;
  initials: string;
}

type Bag = Record<string, unknown>;

function bag(value: unknown): Bag | null {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Bag) : null;
}

function text(value: unknown): string {
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

function firstText(source: Bag, names: readonly string[]): string {
  for (const name of names) {
    const found = text(source[name]);
    if (found) return found;
  }
  return '';
}

function firstFinite(source: Bag, names: readonly string[]): number | null {
  for (const name of names) {
    const value = source[name];
    if (typeof value === 'number' && Number.isFinite(value)) return value;
  }
  return null;
}

const NEAR_ZERO = 0.000001;

/** A position from one object's latitude and longitude members; 0,0 is "no position". */
export function positionOf(value: unknown): LatLng | null {
  const source = bag(value);
  if (!source) return null;
  const lat = firstFinite(source, ['lat', 'latitude', '_lat']);
  const lng = firstFinite(source, ['lng', 'longitude', 'lon', '_long']);
  if (lat === null || lng === null) return null;
  if (Math.abs(lat) < NEAR_ZERO && Math.abs(lng) < NEAR_ZERO) return null;
  return { lat, lng };
}

const POSITION_MEMBERS = ['position', 'coordinate', 'coordinates', 'location', 'geoPoint', 'geopoint'] as const;

/** A position read like a driver's: the object itself or one of its position members. */
export function placePosition(value: unknown): LatLng | null {
  const entry = bag(value);
  if (!entry) return null;
  const own = positionOf(entry);
  if (own) return own;
  for (const member of POSITION_MEMBERS) {
    const found = positionOf(entry[member]);
    if (found) return found;
  }
  return null;
}

/** Milliseconds from a stored timestamp, a date, a number (seconds up to 10¹²) or a date text; else 0. */
export function timeMillis(value: unknown): number {
  if (value instanceof Date) return Number.isFinite(value.getTime()) ? value.getTime() : 0;
  if (typeof value === 'number') {
    if (!Number.isFinite(value) || value <= 0) return 0;
    return value > 1e12 ? value : value * 1000;
  }
  if (typeof value === 'string') {
    if (!value.trim()) return 0;
    const parsed = Date.parse(value);
    return Number.isFinite(parsed) ? parsed : 0;
  }
  const source = bag(value);
  if (source) {
    if (typeof source['toMillis'] === 'function') {
      const millis = (source['toMillis'] as () => unknown).call(source);
      return typeof millis === 'number' && Number.isFinite(millis) ? millis : 0;
    }
    const seconds = firstFinite(source, ['seconds', '_seconds']);
    if (seconds !== null) return seconds * 1000;
  }
  return 0;
}

function updatedAtOf(entry: Bag): number {
  for (const member of ['updatedAtMillis', 'updatedAt', 'timestamp', 'sharedAt', 'lastSeenAt']) {
    const value = entry[member];
    if (value === undefined || value === null || value === '') continue;
    return timeMillis(value);
  }
  return 0;
}

const MARKER_COLOURS: Readonly<Record<string, string>> = {
  green: '#20b66a',
  yellow: '#d8aa1d',
  orange: '#dc762d',
  red: '#e05259',
};
export const MISSING_COLOUR = '#9aa3aa';
export const STALE_COLOUR = '#e05259';

export function statusColor(status: string, markerColor: unknown): string {
  if (status === 'missing') return MISSING_COLOUR;
  if (status === 'stale') return STALE_COLOUR;
  const key = text(markerColor).toLowerCase() || 'green';
  return MARKER_COLOURS[key] ?? MARKER_COLOURS['green']!;
}

export function initialsOf(name: string): string {
  const letters = name
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((word) => word[0]!.toUpperCase())
    .join('');
  return letters || 'DR';
}

function tripStatusOf(job: Bag): string {
  const label = text(job['tripStatusLabel']);
  if (label) return label;
  const status = job['tripStatus'];
  const named = bag(status);
  if (named) return text(named['name']);
  return text(status);
}

/** One raw entry in the dashboard's shape, or null when it names nobody. */
export function normalizeDriver(raw: unknown): LiveDriver | null {
  const entry = bag(raw);
  if (!entry) return null;
  const email = text(entry['email']);
  const uid = firstText(entry, ['uid', 'id', 'email']);
  if (!uid) return null;
  const fullName = [text(entry['firstName']), text(entry['lastName'])].filter(Boolean).join(' ');
  const name = firstText(entry, ['displayName', 'name']) || fullName || email || 'Driver';
  const status = (text(entry['liveLocationStatus']) || (entry['shared'] === true ? 'sharing' : 'missing')).toLowerCase();
  const position = placePosition(entry);
  const jobBag = bag(entry['activeJob']);
  const activeJob = jobBag && text(jobBag['id']) ? (jobBag as unknown as ActiveJob) : null;
  const tripStatus = activeJob ? tripStatusOf(jobBag!) : '';
  const readableId = activeJob ? text(activeJob.readableId) : '';
  const activeJobLabel = readableId ? `Reservation #${readableId}${tripStatus ? ` · ${tripStatus}` : ''}` : '';
  const profileName = activeJob ? text(activeJob.companyProfileName) : '';
  const address = firstText(entry, ['formattedAddress', 'formatted_address', 'address']);
  const placeLabel = firstText(entry, ['formattedAddress', 'formatted_address', 'address', 'placeLabel']);
  const detail =
    activeJobLabel ||
    address ||
    email ||
    (position ? `${position.lat.toFixed(4)}, ${position.lng.toFixed(4)}` : '') ||
    'Location sharing off';
  return {
    uid,
    name,
    email,
    status,
    position,
    updatedAt: updatedAtOf(entry),
    activeJob,
    tripStatus,
    placeLabel,
    activeJobLabel,
    activeJobProfileLabel: profileName ? `Profile: ${profileName}` : '',
    detail,
    isSharing: status === 'sharing' || entry['sharing'] === true || entry['shared'] === true,
    statusColor: statusColor(status, entry['markerColor']),
    initials: initialsOf(name),
  };
}

/** Drivers on a job first, then sharing ones, then the most recently updated, then by name. */
export function compareDrivers(a: LiveDriver, b: LiveDriver): number {
  const job = Number(b.activeJob !== null) - Number(a.activeJob !== null);
  if (job) return job;
  const sharing = Number(b.isSharing) - Number(a.isSharing);
  if (sharing) return sharing;
  if (a.updatedAt !== b.updatedAt) return b.updatedAt - a.updatedAt;
  return a.name.localeCompare(b.name);
}

export function normalizeDrivers(raw: readonly unknown[]): LiveDriver[] {
  return raw.map(normalizeDriver).filter((driver): driver is LiveDriver => driver !== null).sort(compareDrivers);
}

/** The answer's `drivers` list; anything else counts as empty. */
export function driversOfAnswer(answer: unknown): unknown[] {
  const drivers = bag(answer)?.['drivers'];
  return Array.isArray(drivers) ? drivers : [];
}

/** Failures of the platform's token exchange that pass when asked again a moment later. */
export function isTransientAuthFailure(message: string): boolean {
  return /16[\s\S]*unauthenticated|mint used too late|rpcsecuritypolicy|security-context-from-creds/i.test(message);
}

export const TRANSIENT_LOCATIONS_MESSAGE = 'Driver locations are temporarily unavailable. Refresh to try again.';
export const LOCATIONS_FAILED_MESSAGE = 'Shared driver locations could not be loaded.';

/** The text under a driver's row. */
export function driverTimeText(driver: Pick<LiveDriver, 'updatedAt' | 'status' | 'isSharing'>, now: number): string {
  if (!driver.updatedAt) return driver.status === 'missing' ? 'No shared location received yet' : 'Location time unavailable';
  const minutes = Math.max(0, Math.floor((now - driver.updatedAt) / 60_000));
  if (driver.isSharing && minutes < 60) return minutes < 1 ? 'Updated just now' : `Updated ${minutes}m ago`;
  if (minutes < 60) return `Last shared ${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `Last shared ${hours}h ago`;
  return `Last shared ${Math.floor(hours / 24)}d ago`;
}

/** The panel footer's freshness text. */
export function lastUpdateText(lastUpdatedAt: number, now: number): string {
  if (!lastUpdatedAt) return 'Waiting for first update';
  const seconds = Math.max(0, Math.floor((now - lastUpdatedAt) / 1000));
  if (seconds < 10) return 'Updated just now';
  if (seconds < 60) return `Updated ${seconds}s ago`;
  return `Updated ${Math.floor(seconds / 60)}m ago`;
}

export function sharingCountText(drivers: readonly LiveDriver[]): string {
  const sharing = drivers.filter((driver) => driver.isSharing).length;
  return `${sharing}/${drivers.length} ${drivers.length === 1 ? 'linked driver' : 'linked drivers'}`;
}
