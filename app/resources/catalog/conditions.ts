/** Condition lists of field descriptors, evaluated against the editor's flat form state. */
import type { Condition, FieldDescriptor, FormState } from './resourceTypes';

export function conditionHolds(condition: Condition, state: FormState): boolean {
  const value = state[condition.field];
  if ('notEmpty' in condition) return value !== undefined && value !== null && value !== '';
  return value === condition.equals;
}

/** Every condition holds; an absent or empty list always holds. */
export function conditionsHold(conditions: readonly Condition[] | undefined, state: FormState): boolean {
  return (conditions ?? []).every((condition) => conditionHolds(condition, state));
}

/** Shown in the generic form: not hidden, not the manual `order`, and its conditions hold. */
export function isFieldShown(descriptor: FieldDescriptor, state: FormState): boolean {
  if (descriptor.hidden || descriptor.key === 'order') return false;
  return conditionsHold(descriptor.visibleWhen, state);
}

/** Required now: always-required or required by its conditions, and only while visible. */
export function isFieldRequired(descriptor: FieldDescriptor, state: FormState): boolean {
  if (!conditionsHold(descriptor.visibleWhen, state)) return false;
  if (descriptor.required) return true;
  return descriptor.requiredWhen !== undefined && descriptor.requiredWhen.length > 0
    ? conditionsHold(descriptor.requiredWhen, state)
    : false;
}
