/**
 * Which fields the editor shows, draws in its generic grid, requires and reports missing, and
 * how each is titled: all decided from the kind's definition and the current form state.
 */
import { isFieldShown, conditionsHold } from '../catalog/conditions';
import type { FieldDescriptor, FormState, ResourceDefinition } from '../catalog/resourceTypes';
import { hasStoredSecret } from './merchantAccount';

export type CommunityTab = 'general' | 'users' | 'dispatchers';

export interface EditorContext {
  definition: ResourceDefinition;
  state: FormState;
  /** The record as loaded; null while creating. */
  record: Record<string, unknown> | null;
  editing: boolean;
  communityTab?: CommunityTab;
  /** Keys a dedicated panel draws itself (the vehicle gallery draws `pictures`). */
  panelKeys?: readonly string[];
}

const PREVIEW_TRAILER = ['geofenced', 'geofenceType', 'fence'];

export function isMerchantSecret(definition: ResourceDefinition, descriptor: FieldDescriptor): boolean {
  return definition.key === 'merchantAccounts' && descriptor.key === 'secret';
}

/** The definition's fields that the form shows now (only these are validated). */
export function visibleFields(definition: ResourceDefinition, state: FormState): FieldDescriptor[] {
  return definition.fields.filter((descriptor) => isFieldShown(descriptor, state));
}

/** The fields drawn by the generic grid; kinds with their own layouts draw the rest themselves. */
export function gridFields(context: EditorContext): FieldDescriptor[] {
  const { definition, state } = context;
  // Keys a panel draws itself never appear twice.
  const visible = visibleFields(definition, state).filter((descriptor) => !context.panelKeys?.includes(descriptor.key));
  switch (definition.key) {
    case 'companyProfiles':
    case 'overrides':
      return [];
    case 'taxes':
    case 'bonuses': {
      const leading = visible.filter((descriptor) => !PREVIEW_TRAILER.includes(descriptor.key));
      const trailing = PREVIEW_TRAILER.map((key) => visible.find((descriptor) => descriptor.key === key)).filter(
        (descriptor): descriptor is FieldDescriptor => descriptor !== undefined,
      );
      return [...leading, ...trailing];
    }
    case 'communities': {
      // Without the community tabs, the general and dispatcher fields stand together.
      const tab = context.communityTab;
      if (!tab) return visible;
      if (tab === 'users') return [];
      return visible.filter((descriptor) => (descriptor.key === 'dispatchers') === (tab === 'dispatchers'));
    }
    default:
      return visible;
  }
}

/** Required now; a Stripe secret only while no secret is stored for the account. */
export function isRequired(context: EditorContext, descriptor: FieldDescriptor): boolean {
  const { definition, state, record } = context;
  if (isMerchantSecret(definition, descriptor)) return state['gateway'] === 'Stripe' && !hasStoredSecret(record);
  if (descriptor.required) return true;
  return (descriptor.requiredWhen?.length ?? 0) > 0 && conditionsHold(descriptor.requiredWhen, state);
}

export function isEmptyValue(value: unknown): boolean {
  if (value === undefined || value === null) return true;
  if (Array.isArray(value)) return value.length === 0;
  return typeof value === 'string' && value.trim() === '';
}

/**
 * Whether a required field is missing. The vehicle galleries decide for `pictures` by what they
 * hold (saved and pending images): a vehicle type always needs one, a vehicle only once saved.
 */
export function isMissing(context: EditorContext, descriptor: FieldDescriptor, galleryCount?: number): boolean {
  if (!isRequired(context, descriptor)) return false;
  const { definition, state, editing } = context;
  if (descriptor.key === 'pictures' && (definition.key === 'vehicleTypes' || definition.key === 'fleet')) {
    const count = galleryCount ?? (Array.isArray(state['pictures']) ? state['pictures'].length : isEmptyValue(state['pictures']) ? 0 : 1);
    return count === 0 && (definition.key === 'vehicleTypes' || editing);
  }
  return isEmptyValue(state[descriptor.key]);
}

export function missingFields(context: EditorContext, galleryCount?: number): FieldDescriptor[] {
  return visibleFields(context.definition, context.state).filter((descriptor) => isMissing(context, descriptor, galleryCount));
}

/** The field's title above its control, with " *" when it is required. */
export function fieldTitle(context: EditorContext, descriptor: FieldDescriptor): string {
  let title = descriptor.label;
  if (isMerchantSecret(context.definition, descriptor) && hasStoredSecret(context.record)) title = 'Replace secret key';
  else if (context.definition.key === 'overrides' && descriptor.key === 'repeatEvery') title = 'Days of week';
  return isRequired(context, descriptor) ? `${title} *` : title;
}

/** The title without the required mark, as the banner lists it. */
export function plainTitle(context: EditorContext, descriptor: FieldDescriptor): string {
  const title = fieldTitle(context, descriptor);
  return title.endsWith(' *') ? title.slice(0, -2) : title;
}

/** "Complete: Name, Passengers." */
export function missingMessage(context: EditorContext, missing: readonly FieldDescriptor[]): string {
  return `Complete: ${missing.map((descriptor) => plainTitle(context, descriptor)).join(', ')}.`;
}

/** Fields that span both columns of the grid. */
export function spansFullWidth(definition: ResourceDefinition, descriptor: FieldDescriptor, state: FormState): boolean {
  if (descriptor.virtual === 'geofencePath') return true;
  if (['multiline', 'array', 'multi-reference'].includes(descriptor.type)) return true;
  return definition.key === 'merchantAccounts' && state['gateway'] === 'Stripe' && (descriptor.key === 'public' || descriptor.key === 'secret');
}
