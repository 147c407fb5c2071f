/**
 * The issues of a vehicle being edited, counted live: they drive the step markers, the card
 * badges and the checks when the vehicle is saved. A new vehicle may be saved without any
 * documents; an existing one must carry all of them.
 */
import type { FormState } from '../../catalog/resourceTypes';

export interface VehicleDocumentInfo {
  key: string;
  label: string;
  description: string;
  needsExpiration: boolean;
}

export const VEHICLE_DOCUMENTS: readonly VehicleDocumentInfo[] = [
  { key: 'fh1', label: 'FH1', description: 'For-hire vehicle license document.', needsExpiration: true },
  { key: 'registration', label: 'Registration', description: 'Current vehicle registration.', needsExpiration: true },
  { key: 'tlc', label: 'TLC window sticker', description: 'Current TLC window-sticker evidence.', needsExpiration: true },
  { key: 'dmv', label: 'DMV inspection sticker', description: 'Current DMV inspection evidence.', needsExpiration: true },
  { key: 'liability', label: 'Liability insurance', description: 'Insurance document with the driver listed.', needsExpiration: false },
];

export type VehicleStep = 'general' | 'mainInfo' | 'documents' | 'pictures' | 'otherLicenses';

export const VEHICLE_STEPS: readonly { step: VehicleStep; label: string; description: string }[] = [
  { step: 'general', label: 'General', description: 'Set the vehicle identity, capacity, base type, and visibility.' },
  { step: 'mainInfo', label: 'Main info', description: 'Record the plate, make, model, year, and color.' },
  { step: 'documents', label: 'Documents', description: 'Upload the five standard compliance documents and their expiration dates.' },
  { step: 'pictures', label: 'Pictures', description: 'Add landscape vehicle images for dispatch and booking views.' },
  { step: 'otherLicenses', label: 'Other special licenses', description: 'Maintain any additional permit name, attachment, and expiration date.' },
];

/** Grid keys shown on each step that uses the generic grid. */
export const STEP_GRID_KEYS: Readonly<Record<VehicleStep, readonly string[]>> = {
  general: ['name', 'description', 'base', 'passengers', 'luggage', 'visible'],
  mainInfo: ['mainInfo.plate', 'mainInfo.brand', 'mainInfo.carModel', 'mainInfo.year', 'mainInfo.color'],
  documents: [],
  pictures: [],
  otherLicenses: [],
};

type Entry = Record<string, unknown>;

function isObject(value: unknown): value is Entry {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function blank(value: unknown): boolean {
  return value === undefined || value === null || String(value).trim() === '';
}

/** An entry (document or license attachment) has a file when one is pending or stored. */
export function hasFile(entry: Entry | undefined): boolean {
  if (!entry) return false;
  return entry['__file'] !== undefined && entry['__file'] !== null ? true : !blank(entry['storage']) || !blank(entry['fileName']);
}

export interface EntryIssues {
  attachment: boolean;
  expiration: boolean;
}

export function documentIssues(info: VehicleDocumentInfo, entry: Entry | undefined, editing: boolean): EntryIssues {
  const file = hasFile(entry);
  const dated = !blank(entry?.['expiration']);
  if (editing) return { attachment: !file, expiration: info.needsExpiration && !dated };
  if (!info.needsExpiration) return { attachment: false, expiration: false };
  return { attachment: dated && !file, expiration: file && !dated };
}

export interface LicenseIssues extends EntryIssues {
  name: boolean;
}

export function licenseIssues(license: Entry, editing: boolean): LicenseIssues {
  const attachment = isObject(license['attachment']) ? license['attachment'] : undefined;
  const file = hasFile(attachment);
  const dated = !blank(license['expiration']);
  return { name: blank(license['name']), attachment: !file, expiration: editing ? file && !dated : !dated };
}

const countOf = (issues: object) => Object.values(issues).filter(Boolean).length;

/** The vehicle type's limit of a capacity member, when it is a finite number. */
export function typeCapacity(vehicleType: Entry | null | undefined, member: 'passengers' | 'luggage'): number | null {
  const value = vehicleType?.[member];
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

export function capacityIssue(value: unknown, limit: number | null): boolean {
  const number = blank(value) ? NaN : Number(value);
  return !Number.isFinite(number) || number < 1 || (limit !== null && number > limit);
}

export interface VehicleIssueInputs {
  state: FormState;
  editing: boolean;
  /** The chosen vehicle type record (`base`), when known. */
  vehicleType: Entry | null;
  /** Saved and pending gallery items. */
  galleryCount: number;
}

function documentsOf(state: FormState): Entry {
  return isObject(state['documents']) ? state['documents'] : {};
}

export function licensesOf(state: FormState): Entry[] {
  return Array.isArray(state['otherLicenses']) ? state['otherLicenses'].filter(isObject) : [];
}

/** Every issue by its form key ("passengers", "documents.fh1.fileName", "otherLicenses.0.name", …). */
export function vehicleIssueKeys(inputs: VehicleIssueInputs): Record<VehicleStep, string[]> {
  const { state, editing, vehicleType, galleryCount } = inputs;
  const general = ['name', 'base'].filter((key) => blank(state[key]));
  for (const member of ['passengers', 'luggage'] as const) {
    if (capacityIssue(state[member], typeCapacity(vehicleType, member))) general.push(member);
  }
  const mainInfo = STEP_GRID_KEYS.mainInfo.filter((key) => blank(state[key]));
  const documents: string[] = [];
  const stored = documentsOf(state);
  for (const info of VEHICLE_DOCUMENTS) {
    const issues = documentIssues(info, isObject(stored[info.key]) ? stored[info.key] as Entry : undefined, editing);
    if (issues.attachment) documents.push(`documents.${info.key}.fileName`);
    if (issues.expiration) documents.push(`documents.${info.key}.expiration`);
  }
  const otherLicenses: string[] = [];
  licensesOf(state).forEach((license, index) => {
    const issues = licenseIssues(license, editing);
    for (const member of ['name', 'attachment', 'expiration'] as const) if (issues[member]) otherLicenses.push(`otherLicenses.${index}.${member}`);
  });
  return { general, mainInfo, documents, pictures: editing && galleryCount === 0 ? ['pictures'] : [], otherLicenses };
}

export function stepIssueCounts(inputs: VehicleIssueInputs): Record<VehicleStep, number> {
  const keys = vehicleIssueKeys(inputs);
  return Object.fromEntries(VEHICLE_STEPS.map(({ step }) => [step, keys[step].length])) as Record<VehicleStep, number>;
}

export const issueCountText = (count: number) => `${count} ${count === 1 ? 'issue' : 'issues'}`;

export function totalIssueMessage(counts: Record<VehicleStep, number>): string {
  const total = Object.values(counts).reduce((sum, count) => sum + count, 0);
  return `${total} vehicle issues must be corrected before saving.`;
}

export function firstStepWithIssues(counts: Record<VehicleStep, number>, fallback: VehicleStep): VehicleStep {
  return VEHICLE_STEPS.find(({ step }) => counts[step] > 0)?.step ?? fallback;
}

export interface VehicleCheckFailure {
  message: string;
  invalidKeys: string[];
  step: VehicleStep;
}

/**
 * The vehicle's own checks once the generic required fields are present: capacity first (with
 * the type's limit in the message), then every remaining document and license issue.
 */
export function vehicleCheck(inputs: VehicleIssueInputs): VehicleCheckFailure | null {
  const keys = vehicleIssueKeys(inputs);
  const counts = stepIssueCounts(inputs);
  for (const [member, title] of [
    ['passengers', 'Passengers'],
    ['luggage', 'Luggage'],
  ] as const) {
    if (keys.general.includes(member)) {
      const limit = typeCapacity(inputs.vehicleType, member);
      return { message: `${title} must be between 1 and ${limit ?? 'the selected vehicle-type capacity'}.`, invalidKeys: [member], step: 'general' };
    }
  }
  const remaining = [...keys.documents, ...keys.otherLicenses];
  if (remaining.length === 0) return null;
  return { message: totalIssueMessage(counts), invalidKeys: remaining, step: firstStepWithIssues(counts, 'documents') };
}

/** The step that draws a form key ("documents.fh1.expiration" is on the documents step). */
export function stepOfKey(key: string): VehicleStep | null {
  const head = key.split('.')[0] ?? '';
  if (head === 'documents' || head === 'otherLicenses' || head === 'pictures') return head;
  for (const { step } of VEHICLE_STEPS) if (STEP_GRID_KEYS[step].includes(key)) return step;
  return null;
}

/** Where the editor goes after a refused save: the first step holding a marked key. */
export function firstMarkedStep(keys: Iterable<string>): VehicleStep | null {
  const steps = new Set([...keys].map(stepOfKey));
  return VEHICLE_STEPS.find(({ step }) => steps.has(step))?.step ?? null;
}
