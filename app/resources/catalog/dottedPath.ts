/** Reading and writing record members by dotted path ("mainInfo.plate", "pictures.0"). */

function segmentsOf(path: string): string[] {
  return path.split('.').filter((segment) => segment !== '');
}

/** Follows the path through objects and lists; no value and null both give `fallback`. */
export function readPath<T = unknown>(record: unknown, path: string, fallback?: T): unknown {
  let cursor: unknown = record;
  for (const segment of segmentsOf(path)) {
    if (cursor === null || typeof cursor !== 'object') return fallback;
    if (Array.isArray(cursor)) {
      if (!/^\d+$/.test(segment)) return fallback;
      cursor = cursor[Number(segment)];
    } else {
      if (!Object.prototype.hasOwnProperty.call(cursor, segment)) return fallback;
      cursor = (cursor as Record<string, unknown>)[segment];
    }
  }
  return cursor === undefined || cursor === null ? fallback : cursor;
}

const UNSAFE_SEGMENTS = new Set(['__proto__', 'constructor', 'prototype']);

/**
 * Writes `value` at the path, creating missing intermediate objects and replacing an
 * intermediate list or non-object by a new empty object.
 */
export function writePath(record: Record<string, unknown>, path: string, value: unknown): void {
  const segments = segmentsOf(path);
  // Keys come from definitions, but a prototype member must never be written through.
  if (segments.some((segment) => UNSAFE_SEGMENTS.has(segment))) return;
  const last = segments.pop();
  if (last === undefined) return;
  let cursor = record;
  for (const segment of segments) {
    const next = cursor[segment];
    if (next === null || typeof next !== 'object' || Array.isArray(next)) {
      const created: Record<string, unknown> = {};
      cursor[segment] = created;
      cursor = created;
    } else {
      cursor = next as Record<string, unknown>;
    }
  }
  cursor[last] = value;
}
