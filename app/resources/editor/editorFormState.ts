/** The editor's flat form state filled from a loaded record (or a new one's defaults), and named. */
import { readPath } from '../catalog/dottedPath';
import { formValueFromRecord } from '../catalog/fieldValues';
import type { FieldDescriptor, FormState, ResourceDefinition } from '../catalog/resourceTypes';
import { geofenceRings } from './geofenceRecord';
import { currenciesFromRecord, SECRET_FORM_VALUE } from './merchantAccount';
import { overrideDateText, storedProfileZone, weekdayList } from './overrideSchedule';

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** A vehicle's pictures as a list of addresses: `pictures`, else `picture`, else `image`. */
export function pictureList(record: Record<string, unknown> | null): string[] {
  const source = record ?? {};
  const stored = source['pictures'] ?? source['picture'] ?? source['image'];
  const items: unknown[] = Array.isArray(stored) ? stored : stored === undefined || stored === null ? [] : [stored];
  return items.map((item) => (typeof item === 'string' ? item.trim() : '')).filter((item) => item !== '');
}

function fleetDocuments(definition: ResourceDefinition, record: Record<string, unknown> | null): Record<string, unknown> {
  const defaults = isObject(definition.defaults['documents']) ? definition.defaults['documents'] : {};
  const stored = isObject(record?.['documents']) ? (record['documents'] as Record<string, unknown>) : {};
  const documents: Record<string, unknown> = {};
  for (const [key, entry] of Object.entries(defaults)) {
    documents[key] = { ...(isObject(entry) ? entry : {}), ...(isObject(stored[key]) ? (stored[key] as Record<string, unknown>) : {}) };
  }
  return documents;
}

function fleetLicenses(record: Record<string, unknown> | null): Record<string, unknown>[] {
  const stored = record?.['otherLicenses'];
  if (!Array.isArray(stored)) return [];
  return stored.filter(isObject).map((license) => ({
    ...license,
    ...(isObject(license['attachment']) ? { attachment: { ...license['attachment'] } } : {}),
  }));
}

function specialValue(
  definition: ResourceDefinition,
  descriptor: FieldDescriptor,
  record: Record<string, unknown> | null,
): { value: unknown } | null {
  const key = descriptor.key;
  if (descriptor.virtual === 'geofencePath') return { value: geofenceRings(record ?? definition.defaults) };
  if (key === 'pictures' && (definition.key === 'vehicleTypes' || definition.key === 'fleet')) return { value: pictureList(record) };
  if (definition.key === 'fleet' && key === 'documents') return { value: fleetDocuments(definition, record) };
  if (definition.key === 'fleet' && key === 'otherLicenses') return { value: fleetLicenses(record) };
  if (definition.key === 'merchantAccounts') {
    if (key === 'supportedCurrencies') return { value: currenciesFromRecord(readPath(record ?? definition.defaults, key)) };
    // The stored secret never comes back to the screen; only a replacement is typed here.
    if (key === 'secret') return { value: SECRET_FORM_VALUE };
  }
  if (definition.key === 'overrides') {
    if (key === 'repeatEvery') return { value: weekdayList(readPath(record ?? definition.defaults, key)) };
    if (key === 'startDatetime' || key === 'endDatetime') {
      return { value: overrideDateText(readPath(record, key, readPath(definition.defaults, key)), storedProfileZone(record)) };
    }
  }
  return null;
}

/** Every field of the definition (hidden ones too) read from the record, else the defaults. */
export function fillFormState(definition: ResourceDefinition, record: Record<string, unknown> | null): FormState {
  const state: FormState = {};
  for (const descriptor of definition.fields) {
    const special = specialValue(definition, descriptor, record);
    state[descriptor.key] = special ? special.value : formValueFromRecord(descriptor, record, definition.defaults);
  }
  return state;
}

function blank(value: unknown): boolean {
  return value === undefined || value === null || String(value).trim() === '';
}

/** The breadcrumb label: the first non-blank label field, else "#id" or "New …". */
export function pageContextLabel(
  definition: ResourceDefinition,
  state: FormState,
  record: Record<string, unknown> | null,
  recordId: string,
): string {
  for (const path of definition.labelFields) {
    const value = path in state ? state[path] : readPath(record, path);
    if (!blank(value) && typeof value !== 'object') return String(value).trim();
  }
  return recordId ? `#${recordId}` : `New ${definition.singular}`;
}

/** How the loaded record is named in messages: `name`, `type`, `displayName`, `code` or `id`. */
export function recordDisplayName(record: Record<string, unknown> | null): string {
  if (!record) return '';
  for (const key of ['name', 'type', 'displayName', 'code', 'id']) {
    const value = record[key];
    if (!blank(value)) return String(value).trim();
  }
  return '';
}
