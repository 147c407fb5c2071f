/**
 * Conversion of Firestore data into plain, JSON-friendly values. Every record the
 * reservation repository hands out has passed through `toPlainRecord`, so views can
 * rely on times being whole Unix seconds and geo points being {lat, lng}.
 */

/** Deeper values are cut off: Firestore caps nesting anyway, and this guards against cycles. */
export const PLAIN_RECORD_MAX_DEPTH = 14;

interface TimestampLike {
  toMillis(): number;
}

function isTimestampLike(value: object): value is TimestampLike {
  return typeof (value as Partial<TimestampLike>).toMillis === 'function';
}

function isPlainObject(value: object): value is Record<string, unknown> {
  const prototype = Object.getPrototypeOf(value) as unknown;
  return prototype === Object.prototype || prototype === null;
}

/**
 * A geo point: the SDK's GeoPoint (an instance with numeric `latitude` and `longitude`), or a
 * plain object holding those two numbers and nothing else. A place that also carries a name or
 * an address (a job log's `actualLocation`) is not a point and keeps every member.
 */
function isGeoPoint(value: object): value is { latitude: number; longitude: number } {
  const candidate = value as { latitude?: unknown; longitude?: unknown };
  if (typeof candidate.latitude !== 'number' || typeof candidate.longitude !== 'number') return false;
  if (!isPlainObject(value)) return true;
  return Object.keys(value).every((member) => member === 'latitude' || member === 'longitude');
}

function wholeSeconds(milliseconds: number): number | null {
  return Number.isFinite(milliseconds) ? Math.floor(milliseconds / 1000) : null;
}

function convert(value: unknown, depth: number): unknown {
  if (depth > PLAIN_RECORD_MAX_DEPTH) return null;
  if (value === null || typeof value !== 'object') return value;
  if (value instanceof Date) return wholeSeconds(value.getTime());
  if (isTimestampLike(value)) return wholeSeconds(value.toMillis());
  if (Array.isArray(value)) return value.map((item) => convert(item, depth + 1));
  if (isGeoPoint(value)) return { lat: value.latitude, lng: value.longitude };
  // Document references, byte blobs and other SDK instances are handed on untouched.
  if (!isPlainObject(value)) return value;
  const plain: Record<string, unknown> = {};
  for (const member of Object.keys(value)) {
    if (member === 'ref') continue;
    try {
      plain[member] = convert(value[member], depth + 1);
    } catch {
      // A member that cannot be read (a throwing getter, a broken timestamp) is left out.
    }
  }
  return plain;
}

/** Recursively converts Firestore values (timestamps, dates, geo points) into plain data. */
export function toPlainRecord<T = unknown>(value: unknown): T {
  return convert(value, 0) as T;
}

/** A document's plain data with its document id as `id` (the id wins over a stored member). */
export function toPlainDocument<T extends { id: string }>(
  id: string,
  data: unknown,
): T {
  const plain = toPlainRecord<unknown>(data);
  const members = plain !== null && typeof plain === 'object' && !Array.isArray(plain) ? plain : {};
  return { ...(members as object), id } as T;
}
