// What every tab of the company profile editor is handed, and the props of a catalog field
// drawn by the resource editor's own field control.
import type { FieldDescriptor, FormState, ResourceDefinition } from '../../catalog/resourceTypes';
import type { PanelFieldOptions } from '../editorPanels';
import type { CompanyProfileSession } from './companyProfileSession';

export interface ProfileContext {
  session: CompanyProfileSession;
  state: FormState;
  definition: ResourceDefinition;
  recordId: string;
  editing: boolean;
  messages: Readonly<Record<string, string>>;
  showErrors: boolean;
  fieldOptions: Readonly<Record<string, PanelFieldOptions>>;
}

/** The message shown under a field: only once errors show. */
export function shownMessage(context: ProfileContext, key: string): string {
  return context.showErrors ? (context.messages[key] ?? '') : '';
}

/** Props of `ResourceFieldControl` for one catalog field, with the tab's own label. */
export function controlProps(context: ProfileContext, key: string, label?: string, required = false) {
  const found = context.definition.fields.find((descriptor) => descriptor.key === key);
  const descriptor: FieldDescriptor = { ...(found ?? { key, label: label ?? key, type: 'text' }), ...(label ? { label } : {}) };
  const message = shownMessage(context, key);
  const options = context.fieldOptions[key];
  return {
    definition: context.definition,
    descriptor,
    state: context.state,
    title: required ? `${descriptor.label} *` : descriptor.label,
    required,
    invalid: message !== '',
    notes: message ? [message] : options?.error ? [options.error] : [],
    options: options?.options ?? [],
    optionsLoading: options?.loading ?? false,
    wide: false,
  };
}
