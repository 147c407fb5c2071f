/** The form as it is handed to the repository when the editor saves. */
import type { FormState, ResourceDefinition } from '../catalog/resourceTypes';
import { deepCopy } from '../repository/normaliseResource';
import { optionValue } from '../pickers/optionSources';
import { convertedWindow, savedProfileZone, weekdayList } from './overrideSchedule';

export interface SaveInputs {
  definition: ResourceDefinition;
  state: FormState;
  record: Record<string, unknown> | null;
  /** Loaded option records per reference field key. */
  optionRecords: Readonly<Record<string, readonly Record<string, unknown>[]>>;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** Members that exist only while editing (pending files, previews, local keys) start with "__". */
export function withoutLocalMembers(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(withoutLocalMembers);
  if (!isObject(value)) return value;
  const kept: Record<string, unknown> = {};
  for (const [member, inner] of Object.entries(value)) {
    if (!member.startsWith('__') && !(typeof Blob !== 'undefined' && inner instanceof Blob)) kept[member] = withoutLocalMembers(inner);
  }
  return kept;
}

function storedObjects(definition: ResourceDefinition, inputs: SaveInputs, key: string, chosen: unknown): Record<string, unknown>[] {
  const descriptor = definition.fields.find((field) => field.key === key);
  const source = descriptor?.optionSource;
  const ids = (Array.isArray(chosen) ? chosen : chosen === undefined || chosen === null || chosen === '' ? [] : [chosen]).map((item) =>
    isObject(item) ? String(item['id'] ?? '') : String(item),
  );
  const stored = inputs.record?.[key];
  const storedList = Array.isArray(stored) ? stored.filter(isObject) : [];
  return ids.map((id) => {
    const option = source ? inputs.optionRecords[key]?.find((record) => optionValue(source, record) === id) : undefined;
    if (option) return deepCopy({ ...option });
    const kept = storedList.find((item) => String(item['id'] ?? '') === id);
    return kept ? deepCopy(kept) : { id };
  });
}

/**
 * A copy of the form state ready for the repository: references stored as objects become the
 * referenced records; an override gets its schedule instants in its company profile's zone.
 */
export function formForSaving(inputs: SaveInputs): FormState {
  const { definition } = inputs;
  const form: FormState = { ...inputs.state };
  for (const descriptor of definition.fields) {
    if (descriptor.referenceStorage === 'object') form[descriptor.key] = storedObjects(definition, inputs, descriptor.key, form[descriptor.key]);
  }
  if (definition.key === 'overrides') {
    const zone = savedProfileZone(form['companyProfiles']);
    Object.assign(form, convertedWindow(form['startDatetime'], form['endDatetime'], zone));
    form['repeatEvery'] = weekdayList(form['repeatEvery']);
  }
  if (definition.key === 'fleet') {
    form['documents'] = withoutLocalMembers(form['documents']);
    form['otherLicenses'] = withoutLocalMembers(form['otherLicenses']);
  }
  return form;
}

/** A new vehicle's id: its name made safe for paths, a dash and 8 random base-36 characters. */
export function newVehicleId(name: unknown, random: () => number = Math.random): string {
  const text = typeof name === 'string' && name.trim() !== '' ? name.trim() : 'vehicle';
  let suffix = '';
  while (suffix.length < 8) suffix += Math.floor(random() * 36).toString(36);
  return `${text.replace(/[^A-Za-z0-9_-]+/g, '-')}-${suffix}`;
}

/** Kinds whose saved records the server propagates elsewhere: it is asked to refresh them. */
export function needsFlushAfterSave(definition: ResourceDefinition): boolean {
  return definition.key === 'companyProfiles' || definition.key === 'fleet';
}
