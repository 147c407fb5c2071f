/** The shape of resource definitions: one per kind of company resource. */

export type FieldKind =
  | 'text'
  | 'multiline'
  | 'number'
  | 'email'
  | 'phone'
  | 'password'
  | 'time'
  | 'date'
  | 'boolean'
  | 'choice'
  | 'reference'
  | 'multi-reference'
  | 'array';

/** Holds when the form value of `field` is identical (same type and value) to `equals`. */
export interface EqualsCondition {
  field: string;
  equals: unknown;
}

/** Holds when the form value of `field` is neither absent, null nor the empty text. */
export interface NotEmptyCondition {
  field: string;
  notEmpty: true;
}

export type Condition = EqualsCondition | NotEmptyCondition;

export type OptionScope = 'tenant' | 'global';

export interface OptionFilter {
  field: string;
  equals: unknown;
}

/** Where the choices of a reference field come from. */
export interface OptionSource {
  collection: string;
  scope: OptionScope;
  /** Server-side ascending order; absent means unordered. */
  orderBy?: string;
  labelFields?: string[];
  /** The member stored for a choice; the document id when absent. */
  valueField?: string;
  filters?: OptionFilter[];
}

export type ChoiceOption = string | { value: string; label: string };

export interface FieldRules {
  options?: ChoiceOption[];
  required?: boolean;
  readonly?: boolean;
  hidden?: boolean;
  visibleWhen?: Condition[];
  requiredWhen?: Condition[];
  optionSource?: OptionSource;
  transient?: boolean;
  virtual?: 'geofencePath';
  referenceStorage?: 'object';
  mirrorFirstTo?: string;
}

export interface FieldDescriptor extends FieldRules {
  /** Dotted path inside the record, and the flat key of the value in the form state. */
  key: string;
  label: string;
  type: FieldKind;
}

export type SaveStrategy = 'clients-api' | 'company-profile-api' | 'merchant-api';

export type ResourceKey =
  | 'clients'
  | 'communities'
  | 'addons'
  | 'vehicleTypes'
  | 'fleet'
  | 'serviceTypes'
  | 'companyProfiles'
  | 'merchantAccounts'
  | 'geofences'
  | 'taxes'
  | 'bonuses'
  | 'overrides';

export interface ResourceDefinition {
  key: ResourceKey;
  title: string;
  singular: string;
  /** Material icon name, shown in the sidebar's entry and the list's heading. */
  icon: string;
  /** The sidebar entry's label when it is shorter than the title. */
  navLabel?: string;
  /** The sidebar entry's address when the kind has its own short one (it redirects to the list). */
  navPath?: string;
  collection: string;
  orderBy?: string;
  listenUnordered?: boolean;
  labelFields: string[];
  subtitleFields: string[];
  imageFields?: string[];
  saveStrategy?: SaveStrategy;
  fields: FieldDescriptor[];
  defaults: Record<string, unknown>;
}

/** The editor's flat form state: field key (possibly dotted) to value, plus side members. */
export type FormState = Record<string, unknown>;

/** A stored record with its document id. */
export type ResourceRecord = Record<string, unknown> & { id?: string };

/** Every field is made by this one constructor, so the member order never varies. */
export function field(key: string, label: string, type: FieldKind = 'text', rules: FieldRules = {}): FieldDescriptor {
  return { key, label, type, ...rules };
}
