/**
 * What the vehicle panels remember for one opening of a vehicle or vehicle type: the gallery's
 * saved and pending images, the pending document and license files with their temporary
 * previews, and the stored addresses to delete once the record is saved. The background save
 * uploads the pending files in a fixed order (gallery, documents, licenses) before the record is
 * written and cleans up afterwards; every temporary preview is revoked on every path.
 */
import { reactive, ref, shallowRef } from 'vue';
import type { FormState, ResourceDefinition } from '../../catalog/resourceTypes';
import type { PanelSession } from '../editorPanels';
import type { PanelChecks } from '../editorValidation';
import { pictureList } from '../editorFormState';
import type { FileStore } from './vehicleFileCleanup';
import { cleanUpAfterSave } from './vehicleFileCleanup';
import {
  licensesOf,
  STEP_GRID_KEYS,
  stepIssueCounts,
  totalIssueMessage,
  vehicleCheck,
  vehicleIssueKeys,
  VEHICLE_DOCUMENTS,
  type VehicleIssueInputs,
  type VehicleStep,
} from './vehicleIssues';
import type { ResourceFileTarget } from '../../repository/resourceFiles';
import type { AttachmentKind } from './vehicleFiles';

export interface PendingImage {
  file: File;
  preview: string;
  key: string;
}

export interface PendingAttachment {
  file: File;
  preview: string;
  kind: AttachmentKind;
}

/** What the session needs from the browser and from storage; injected for tests. */
export interface VehicleFileServices {
  createPreview(file: File): string;
  revokePreview(address: string): void;
  owner(): string | null;
  upload(owner: string, target: ResourceFileTarget, file: File, contentType: string): Promise<string>;
  store(): FileStore<unknown>;
  now(): number;
}

export interface GalleryItem {
  address: string;
  pending: boolean;
}

let keySequence = 0;

export class VehicleFilesSession implements PanelSession {
  readonly kind: 'fleet' | 'vehicleTypes';
  /** The vehicle editor's open step; every opening starts on the general step. */
  readonly step = ref<VehicleStep>('general');
  readonly gallery = reactive({ saved: [] as string[], pending: [] as PendingImage[], removed: [] as string[], selected: 0 });
  /** Pending document files by document key. */
  readonly documents = reactive(new Map<string, PendingAttachment>());
  /** Pending license attachments by the license's local key. */
  readonly licenses = reactive(new Map<string, PendingAttachment>());
  readonly replaced: string[] = [];
  /** The chosen vehicle type record, for the capacity limits; the panel keeps it current. */
  readonly vehicleType = shallowRef<Record<string, unknown> | null>(null);
  private readonly editing: boolean;
  private readonly fieldKeys: string[];
  private form: FormState | null = null;

  constructor(
    definition: ResourceDefinition,
    record: Record<string, unknown> | null,
    recordId: string,
    private readonly services: VehicleFileServices,
  ) {
    this.kind = definition.key === 'fleet' ? 'fleet' : 'vehicleTypes';
    this.editing = recordId !== '';
    this.fieldKeys = definition.fields.map((field) => field.key);
    this.gallery.saved = pictureList(record);
  }

  /** The live form the panel edits; the licenses are found in it by their local keys. */
  bind(form: FormState): void {
    this.form = form;
    if (this.kind === 'fleet') {
      const now = this.services.now();
      licensesOf(form).forEach((license, index) => {
        if (typeof license['__key'] !== 'string') license['__key'] = `saved-license-${index}-${now}`;
      });
    }
  }

  /** The gallery draws `pictures`; a vehicle's grid shows only the open step's fields. */
  get panelKeys(): readonly string[] {
    if (this.kind !== 'fleet') return ['pictures'];
    const shown = STEP_GRID_KEYS[this.step.value];
    return this.fieldKeys.filter((key) => !shown.includes(key));
  }

  get items(): GalleryItem[] {
    return [...this.gallery.saved.map((address) => ({ address, pending: false })), ...this.gallery.pending.map((image) => ({ address: image.preview, pending: true }))];
  }

  galleryCount(): number {
    return this.gallery.saved.length + this.gallery.pending.length;
  }

  addImages(files: readonly File[]): void {
    const wasEmpty = this.galleryCount() === 0;
    for (const file of files) this.gallery.pending.push({ file, preview: this.services.createPreview(file), key: `image-${++keySequence}` });
    if (wasEmpty) this.gallery.selected = 0;
  }

  removeSelected(): void {
    const index = this.gallery.selected;
    const savedCount = this.gallery.saved.length;
    if (index < savedCount) {
      const [address] = this.gallery.saved.splice(index, 1);
      if (address) this.gallery.removed.push(address);
      this.syncPictures();
    } else {
      const [image] = this.gallery.pending.splice(index - savedCount, 1);
      if (image) this.services.revokePreview(image.preview);
    }
    this.gallery.selected = Math.max(0, Math.min(index, this.galleryCount() - 1));
  }

  private syncPictures(): void {
    if (this.form) this.form['pictures'] = [...this.gallery.saved];
  }

  private remember(address: unknown): void {
    if (typeof address === 'string' && address.trim() !== '') this.replaced.push(address.trim());
  }

  /** A chosen document file replaces the entry's file. */
  setDocument(entry: Record<string, unknown>, key: string, file: File, kind: AttachmentKind): void {
    this.dropPending(this.documents, key);
    this.remember(entry['storage']);
    this.documents.set(key, { file, preview: this.services.createPreview(file), kind });
    Object.assign(entry, { storage: null, fileName: file.name, pdf: kind.pdf, image: kind.image });
  }

  removeDocument(entry: Record<string, unknown>, key: string): void {
    this.dropPending(this.documents, key);
    this.remember(entry['storage']);
    Object.assign(entry, { expiration: null, fileName: null, pdf: false, image: false, storage: null });
  }

  newLicense(): Record<string, unknown> {
    return {
      name: '',
      expiration: null,
      attachment: { fileName: null, pdf: false, image: false, storage: null },
      __key: `license-${this.services.now()}-${Math.random().toString(36).slice(2, 10)}`,
    };
  }

  setLicenseAttachment(license: Record<string, unknown>, file: File, kind: AttachmentKind): void {
    const key = String(license['__key']);
    const attachment = (license['attachment'] ?? {}) as Record<string, unknown>;
    this.dropPending(this.licenses, key);
    this.remember(attachment['storage']);
    this.licenses.set(key, { file, preview: this.services.createPreview(file), kind });
    license['attachment'] = { ...attachment, storage: null, fileName: file.name, name: file.name, pdf: kind.pdf, image: kind.image };
  }

  removeLicense(license: Record<string, unknown>): void {
    this.dropPending(this.licenses, String(license['__key']));
    const attachment = license['attachment'] as Record<string, unknown> | undefined;
    this.remember(attachment?.['storage']);
  }

  private dropPending(map: Map<string, PendingAttachment>, key: string): void {
    const pending = map.get(key);
    if (pending) this.services.revokePreview(pending.preview);
    map.delete(key);
  }

  issueInputs(state: FormState): VehicleIssueInputs {
    return { state: this.withPendingMarks(state), editing: this.editing, vehicleType: this.vehicleType.value, galleryCount: this.galleryCount() };
  }

  checks(state: FormState): PanelChecks {
    const galleryCount = this.galleryCount();
    if (this.kind !== 'fleet') return { galleryCount };
    const inputs: VehicleIssueInputs = { state: this.withPendingMarks(state), editing: this.editing, vehicleType: this.vehicleType.value, galleryCount };
    const keys = vehicleIssueKeys(inputs);
    return {
      galleryCount,
      vehicleIssueKeys: Object.values(keys).flat(),
      vehicleIssueMessage: totalIssueMessage(stepIssueCounts(inputs)),
      vehicleChecks: () => {
        const failure = vehicleCheck(inputs);
        return failure ? { message: failure.message, invalidKeys: failure.invalidKeys } : null;
      },
    };
  }

  /** The state as the issue rules read it: a pending file counts as a file. */
  withPendingMarks(state: FormState): FormState {
    const documents = { ...((state['documents'] ?? {}) as Record<string, unknown>) };
    for (const key of this.documents.keys()) documents[key] = { ...(documents[key] as object), __file: true };
    const licenses = licensesOf(state).map((license) =>
      this.licenses.has(String(license['__key'])) ? { ...license, attachment: { ...(license['attachment'] as object), __file: true } } : license,
    );
    return { ...state, documents, otherLicenses: licenses };
  }

  async beforeSave(form: FormState): Promise<void> {
    try {
      await this.uploadGallery(form);
      if (this.kind === 'fleet') await this.uploadAttachments(form);
    } finally {
      this.dispose();
    }
  }

  private async uploadGallery(form: FormState): Promise<void> {
    const saved = [...this.gallery.saved];
    if (this.gallery.pending.length === 0) {
      form['pictures'] = saved;
      return;
    }
    const owner = this.services.owner();
    if (!owner) throw new Error('Authentication is required to upload vehicle images.');
    const vehicleId = String(form['__documentId'] ?? '');
    const added: string[] = [];
    for (const [index, image] of this.gallery.pending.entries()) {
      const target: ResourceFileTarget = this.kind === 'fleet' ? { kind: 'vehicleGallery', vehicleId, index } : { kind: 'vehicleTypeGallery', index };
      added.push(await this.services.upload(owner, target, image.file, image.file.type));
    }
    form['pictures'] = [...saved, ...added];
    for (const image of this.gallery.pending) this.services.revokePreview(image.preview);
    this.gallery.pending.splice(0);
  }

  private async uploadAttachments(form: FormState): Promise<void> {
    const licenseKeys = this.form ? licensesOf(this.form).map((license) => String(license['__key'] ?? '')) : [];
    if (this.documents.size === 0 && !licenseKeys.some((key) => this.licenses.has(key))) return;
    const owner = this.services.owner();
    if (!owner) throw new Error('Authentication is required to upload vehicle documents.');
    const vehicleId = String(form['__documentId'] ?? '');
    const documents = (form['documents'] ?? {}) as Record<string, Record<string, unknown>>;
    for (const { key } of VEHICLE_DOCUMENTS) {
      const pending = this.documents.get(key);
      if (!pending) continue;
      const address = await this.services.upload(owner, { kind: 'vehicleDocument', vehicleId, documentKey: key }, pending.file, pending.kind.contentType);
      documents[key] = { ...documents[key], storage: address, fileName: pending.file.name };
      this.dropPending(this.documents, key);
    }
    const licenses = licensesOf(form);
    for (const [index, key] of licenseKeys.entries()) {
      const pending = this.licenses.get(key);
      const license = licenses[index];
      if (!pending || !license) continue;
      const target: ResourceFileTarget = { kind: 'vehicleLicense', vehicleId, licenseIndex: index, licenseName: String(license['name'] ?? '') };
      const address = await this.services.upload(owner, target, pending.file, pending.kind.contentType);
      license['attachment'] = { ...(license['attachment'] as object), storage: address, fileName: pending.file.name, name: pending.file.name };
      this.dropPending(this.licenses, key);
    }
  }

  async afterSave(): Promise<void> {
    await cleanUpAfterSave(this.services.store(), this.gallery.removed, this.kind === 'fleet' ? this.replaced : []);
  }

  dispose(): void {
    for (const image of this.gallery.pending) this.services.revokePreview(image.preview);
    this.gallery.pending.splice(0);
    for (const map of [this.documents, this.licenses]) {
      for (const pending of map.values()) this.services.revokePreview(pending.preview);
      map.clear();
    }
  }
}
