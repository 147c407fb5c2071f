/** Turning the editor's form state into stored data, for a new record or an update. */
import { writePath } from '../catalog/dottedPath';
import { normaliseFieldValue } from '../catalog/fieldValues';
import { geofenceGeometryMembers, parseGeofenceRings } from '../catalog/geofenceGeometry';
import type { FieldDescriptor, FormState, ResourceDefinition } from '../catalog/resourceTypes';

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (value === null || typeof value !== 'object') return false;
  const prototype = Object.getPrototypeOf(value) as unknown;
  return prototype === Object.prototype || prototype === null;
}

/** Copies plain objects and lists; timestamps and other instances are carried over as they are. */
export function deepCopy<T>(value: T): T {
  if (Array.isArray(value)) return value.map((item: unknown) => deepCopy(item)) as T;
  if (isPlainObject(value)) {
    const copy: Record<string, unknown> = {};
    for (const [member, inner] of Object.entries(value)) {
      // Firestore refuses undefined members; an absent member says the same.
      if (inner !== undefined) copy[member] = deepCopy(inner);
    }
    return copy as T;
  }
  return value;
}

function mirroredValue(normalised: unknown): unknown {
  if (Array.isArray(normalised)) return normalised.length > 0 ? normalised[0] : null;
  return normalised === undefined || normalised === '' ? null : normalised;
}

/** Calls `write(key, value)` for every stored member the fields of the definition produce. */
function applyFields(
  fields: readonly FieldDescriptor[],
  state: FormState,
  write: (key: string, value: unknown) => void,
): void {
  for (const descriptor of fields) {
    if (descriptor.transient) continue;
    if (descriptor.virtual === 'geofencePath') {
      const { path, paths } = geofenceGeometryMembers(parseGeofenceRings(state[descriptor.key]));
      write('path', path);
      write('paths', paths);
      continue;
    }
    // A field the form left undefined is stored as null: the SDK refuses undefined members.
    const normalised = normaliseFieldValue(descriptor.type, state[descriptor.key]) ?? null;
    write(descriptor.key, normalised);
    if (descriptor.mirrorFirstTo) write(descriptor.mirrorFirstTo, mirroredValue(normalised));
  }
}

/**
 * The full stored record: a copy of the existing record (or of the defaults) without its
 * `id`, with every field's normalised form value written at its dotted path.
 */
export function normaliseForCreate(
  definition: ResourceDefinition,
  existingRecord: Record<string, unknown> | null | undefined,
  state: FormState,
): Record<string, unknown> {
  const record = deepCopy(existingRecord ?? definition.defaults) as Record<string, unknown>;
  delete record['id'];
  applyFields(definition.fields, state, (key, value) => writePath(record, key, value));
  return record;
}

/**
 * A flat update keyed by field path. Dotted keys are Firestore field paths, so members no
 * field names (a vehicle type's `rates`) stay untouched.
 */
export function normaliseForUpdate(definition: ResourceDefinition, state: FormState): Record<string, unknown> {
  const update: Record<string, unknown> = {};
  applyFields(definition.fields, state, (key, value) => {
    update[key] = value;
  });
  return update;
}
