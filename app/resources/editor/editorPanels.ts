/**
 * Extension points for the dedicated panels that some kinds add to the generic editor
 * (community members and client passengers, the vehicle steps, documents and gallery, the
 * company profile editor). A panel registers itself for a kind; the editor
 * draws it at its place and consults its hooks while validating and saving. Kinds without a
 * registered panel get the generic form only.
 */
import { shallowReactive, type Component } from 'vue';
import type { FormState, ResourceDefinition, ResourceKey } from '../catalog/resourceTypes';
import type { CommunityTab } from './editorFields';
import type { PickerOption } from '../pickers/pickerOptions';
import type { PanelChecks } from './editorValidation';

/** The live options of one reference field, as the editor subscribes to them. */
export interface PanelFieldOptions {
  records: Record<string, unknown>[];
  options: PickerOption[];
  loading: boolean;
  error: string;
}

/** Where a panel is drawn inside the editor's form, in page order. */
export type PanelSlot =
  | 'tabs' // community tabs
  | 'steps' // vehicle steps and step heading
  | 'profile' // the company profile editor, in place of the generic grid
  | 'after-grid' // vehicle documents, licenses and gallery
  | 'footer' // vehicle step footer
  | 'members'; // community members, client passengers

/** What the editor hands every panel component as props. */
export interface PanelProps {
  definition: ResourceDefinition;
  /** The live form state; a panel edits it in place. */
  state: FormState;
  record: Record<string, unknown> | null;
  recordId: string;
  editing: boolean;
  invalidKeys: ReadonlySet<string>;
  communityTab: CommunityTab;
  /** The panel's own session, created by `createSession` on every opening. */
  session: unknown;
  /** The options of the kind's reference fields, by field key (the profile editor draws its own pickers). */
  fieldOptions?: Readonly<Record<string, PanelFieldOptions>>;
}

/** What a panel remembers for one opening of a record; the save task captures it. */
export interface PanelSession {
  /** Keys of the form the panel draws itself (the gallery draws `pictures`). */
  panelKeys?: readonly string[];
  /** Extra validation inputs (see `PanelChecks`), read when the user saves. */
  checks?(state: FormState): PanelChecks;
  /** Whether the editor's Save must wait (a members list still loading or failed). */
  blocksSave?(): boolean;
  /**
   * Work done in the background save task, given the form for saving: uploads before the
   * record is written (`beforeSave`), side members it adds to the form (`__areas`,
   * `__passengers`, `__documentId`), and clean-up or member writes once the id is known.
   */
  beforeSave?(form: FormState): Promise<void>;
  afterSave?(savedId: string, form: FormState): Promise<void>;
  /** Releases temporary previews when the record is reopened or the editor closes. */
  dispose?(): void;
  /** A failed validation: show errors, open the part holding the key (or the first problem) and focus it. */
  focusFirstInvalid?(key?: string): string | null;
}

export interface EditorPanel {
  slot: PanelSlot;
  component: Component;
  createSession(definition: ResourceDefinition, record: Record<string, unknown> | null, recordId: string): PanelSession;
}

const registry = shallowReactive(new Map<ResourceKey, EditorPanel[]>());

export function registerEditorPanel(kind: ResourceKey, panel: EditorPanel): void {
  registry.set(kind, [...(registry.get(kind) ?? []), panel]);
}

export function editorPanelsFor(kind: ResourceKey): readonly EditorPanel[] {
  return registry.get(kind) ?? [];
}

/** Merges the checks of every panel session of a kind; later panels win on the same member. */
export function panelChecks(sessions: readonly PanelSession[], state: FormState): PanelChecks {
  return Object.assign({}, ...sessions.map((session) => session.checks?.(state) ?? {})) as PanelChecks;
}
