/** Which control draws a field of the generic grid, and the lines printed under it. */
import type { FieldDescriptor, ResourceDefinition } from '../catalog/resourceTypes';
import { isMerchantSecret } from './editorFields';

export type EditorControl =
  | 'weekdays'
  | 'currencies'
  | 'date'
  | 'input'
  | 'geofence'
  | 'textarea'
  | 'choice'
  | 'select'
  | 'picker'
  | 'list'
  | 'switch';

const INPUT_KINDS = new Set(['text', 'email', 'phone', 'password', 'number', 'time']);
const PLAIN_DROP_DOWNS: Record<string, string[]> = { vehicleTypes: ['base'], fleet: ['base'], serviceTypes: ['jobType'] };

/** The first rule that applies, in the order the editor checks them. */
export function controlFor(definition: ResourceDefinition, descriptor: FieldDescriptor): EditorControl {
  if (definition.key === 'overrides' && descriptor.key === 'repeatEvery') return 'weekdays';
  if (definition.key === 'merchantAccounts' && descriptor.key === 'supportedCurrencies') return 'currencies';
  if (descriptor.type === 'date') return 'date';
  if (INPUT_KINDS.has(descriptor.type) && descriptor.virtual !== 'geofencePath') return 'input';
  if (descriptor.virtual === 'geofencePath') return 'geofence';
  if (descriptor.type === 'multiline') return 'textarea';
  if (descriptor.type === 'choice') return 'choice';
  if (descriptor.type === 'reference' && PLAIN_DROP_DOWNS[definition.key]?.includes(descriptor.key)) return 'select';
  if (descriptor.type === 'reference' || descriptor.type === 'multi-reference') return 'picker';
  if (descriptor.type === 'array') return 'list';
  return 'switch';
}

/** The input type of an input control. */
export function inputType(descriptor: FieldDescriptor): string {
  return descriptor.type === 'phone' ? 'tel' : descriptor.type;
}

export interface FieldNoteContext {
  definition: ResourceDefinition;
  descriptor: FieldDescriptor;
  /** The title as drawn (with " *" when required). */
  title: string;
  invalid: boolean;
  optionError: string;
  gateway: unknown;
  secretEnding: string;
  /** Generic hints only (the override layout leaves out the tax, currency and secret lines). */
  genericOnly?: boolean;
}

/** The lines under a control, in the order they are printed. */
export function fieldNotes(context: FieldNoteContext): string[] {
  const { definition, descriptor, invalid, optionError } = context;
  const notes: string[] = [];
  const label = descriptor.label.toLowerCase();
  if (invalid) notes.push(`${context.title} is required.`);
  else if (!context.genericOnly && definition.key === 'taxes' && descriptor.key === 'companyProfiles' && !optionError) {
    notes.push('Leave empty to apply this tax or fee to every company profile.');
  } else if (descriptor.type === 'multi-reference' && !optionError) notes.push(`Select one or more ${label}.`);
  if (!invalid) {
    if (descriptor.key === 'repeatEvery' && definition.key === 'overrides') notes.push('If none is selected, it will apply for the entire week.');
    if (!context.genericOnly && definition.key === 'merchantAccounts' && descriptor.key === 'supportedCurrencies') {
      const gateway = typeof context.gateway === 'string' && context.gateway !== '' ? context.gateway : 'the selected gateway';
      notes.push(`Available currencies for ${gateway}.`);
    }
    if (!context.genericOnly && isMerchantSecret(definition, descriptor) && context.secretEnding) {
      notes.push(`Saved key ending in ${context.secretEnding}. Leave blank to keep it.`);
    }
  }
  if (optionError) notes.push(optionError);
  return notes;
}
