/**
 * What the company profile editor keeps for one opening of a profile: its covered areas, the
 * chosen logo files, the open tab and whether errors show; and the work it does inside the
 * editor's background save (clean-up, address checks, uploads, areas).
 */
import { reactive } from 'vue';
import type { FormState, ResourceDefinition } from '../../catalog/resourceTypes';
import type { PanelChecks } from '../editorValidation';
import type { PanelSession } from '../editorPanels';
import { sanitizeCenter, type FenceRing } from '../../../rates/geofence/fenceRings';
import type { BoundaryCreatedEvent } from '../../../rates/geofence/boundaryFence';
import { allRings, areaDocument, areaForCreate, areasFromDocuments, distributeRings, removedAreaIds, replaceWithBoundary, type CoveredArea } from './coveredAreas';
import { firstProblem, focusTarget, isHttpAddress, profileMessages, unreachableAddress, type ChoiceOptions, type ProfileTabId } from './profileValidation';
import { cleanProfileForm } from './profileSave';
import { systemTaxEligible } from './systemTaxes';
import { COPY_FEEDBACK_MS } from './copyText';

export type LogoKind = 'companyLogo' | 'passengerAppLogo';

export interface CompanyProfileServices {
  companyUid(): string;
  accountEmail(): string;
  operatorEmail(): string;
  loadAreas(companyUid: string, profileId: string): Promise<{ id: string; data: Record<string, unknown> }[]>;
  writeArea(companyUid: string, profileId: string, areaId: string | null, data: Record<string, unknown>): Promise<string>;
  deleteArea(companyUid: string, profileId: string, areaId: string): Promise<void>;
  /** POST widget/terms-url/check; resolves with the answer's body. */
  checkAddress(url: string): Promise<unknown>;
  /** Uploads a logo into the signed-in account's folder and returns its download address. */
  uploadLogo(kind: LogoKind, file: File): Promise<string>;
  createPreview(file: File): string;
  revokePreview(address: string): void;
}

export interface ChosenLogo {
  file: File;
  preview: string;
}

export interface ProfileOptionState {
  serviceTypes: ChoiceOptions;
  vehicleTypes: ChoiceOptions;
  merchantOptionCount: number;
}

/** The address check fails only on a reported status outside 200 to 299. */
export function checkPassed(answer: unknown): boolean {
  const status = answer !== null && typeof answer === 'object' ? (answer as { status?: unknown }).status : undefined;
  if (status === undefined || status === null) return true;
  const code = Number(status);
  return Number.isFinite(code) && code >= 200 && code <= 299;
}

export const AREAS_LOADING = 'Loading covered areas…';

export class CompanyProfileSession implements PanelSession {
  readonly view = reactive({
    tab: 'general' as ProfileTabId,
    showErrors: false,
    areas: [] as CoveredArea[],
    areasLoading: false,
    areasError: '',
    logo: null as ChosenLogo | null,
    passengerLogo: null as ChosenLogo | null,
    options: {
      serviceTypes: { available: [], loading: true },
      vehicleTypes: { available: [], loading: true },
      merchantOptionCount: 0,
    } as ProfileOptionState,
    copyFeedback: '',
    /** Bumped to ask the panel to scroll to and focus a key once its tab is drawn. */
    focus: { key: '', serial: 0 },
  });
  readonly editing: boolean;
  readonly eligible: boolean;
  private openedAreaIds: string[] = [];
  private state: FormState = {};
  private disposed = false;
  private feedbackTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    readonly definition: ResourceDefinition,
    readonly record: Record<string, unknown> | null,
    readonly recordId: string,
    private readonly services: CompanyProfileServices,
  ) {
    this.editing = recordId !== '';
    this.eligible = systemTaxEligible(services.accountEmail(), services.operatorEmail(), record);
    if (this.editing) void this.loadAreas();
  }

  private async loadAreas(): Promise<void> {
    this.view.areasLoading = true;
    this.view.areasError = '';
    try {
      const documents = await this.services.loadAreas(this.services.companyUid(), this.recordId);
      if (this.disposed) return;
      const { areas, ids } = areasFromDocuments(documents);
      this.view.areas = areas;
      this.openedAreaIds = ids;
    } catch (failure) {
      if (!this.disposed) this.view.areasError = failure instanceof Error && failure.message ? failure.message : 'Unable to load covered areas.';
    } finally {
      if (!this.disposed) this.view.areasLoading = false;
    }
  }

  companyUid(): string {
    return this.services.companyUid();
  }

  /** The panel hands in the live form so that focusing can find the right key. */
  bind(state: FormState): void {
    this.state = state;
  }

  rings(): FenceRing[] {
    return allRings(this.view.areas);
  }

  setRings(rings: readonly FenceRing[]): void {
    this.view.areas = distributeRings(this.view.areas, rings);
  }

  boundaryCreated(event: BoundaryCreatedEvent): void {
    this.view.areas = replaceWithBoundary(this.view.areas, event);
  }

  removeArea(index: number): void {
    this.view.areas = this.view.areas.filter((_, position) => position !== index);
  }

  chooseLogo(kind: LogoKind, file: File): void {
    const slot = kind === 'companyLogo' ? 'logo' : 'passengerLogo';
    const previous = this.view[slot];
    if (previous) this.services.revokePreview(previous.preview);
    this.view[slot] = { file, preview: this.services.createPreview(file) };
  }

  messages(state: FormState = this.state): Record<string, string> {
    return profileMessages({
      state,
      editing: this.editing,
      logoChosen: this.view.logo !== null,
      rings: this.rings(),
      systemTaxEligible: this.eligible,
      ...this.view.options,
    });
  }

  /** Shows errors, opens the tab of the key (or of the first problem) and asks for the focus. */
  focusFirstInvalid(key?: string): string | null {
    this.view.showErrors = true;
    const target = focusTarget(this.messages(), key);
    if (target.tab) this.view.tab = target.tab;
    if (target.key) this.view.focus = { key: target.key, serial: this.view.focus.serial + 1 };
    return target.key;
  }

  checks(state: FormState): PanelChecks {
    this.state = state;
    return {
      systemTaxEligible: this.eligible,
      loadedOptionIds: { serviceTypes: this.view.options.serviceTypes.available, vehicleTypes: this.view.options.vehicleTypes.available },
      companyProfileChecks: () => {
        const problem = firstProblem(this.messages(state));
        return problem ? { message: problem.message, invalidKeys: [problem.key] } : null;
      },
    };
  }

  /** Saving waits for the stored areas: without them the areas that are gone could not be pruned. */
  blocksSave(): boolean {
    return this.view.areasLoading || this.view.areasError !== '';
  }

  async beforeSave(form: FormState): Promise<void> {
    // The editor has returned to the list: the previews are no longer shown.
    this.releasePreviews();
    cleanProfileForm(form, this.eligible);
    for (const [key, label] of [
      ['webwidget.websiteDomain', 'Website domain'],
      ['webwidget.termsUrl', 'Terms URL'],
    ] as const) {
      if (!(await this.reachable(form[key]))) {
        this.view.tab = 'webwidget';
        throw new Error(unreachableAddress(label));
      }
    }
    if (this.view.logo) form['logo'] = [await this.services.uploadLogo('companyLogo', this.view.logo.file)];
    if (this.view.passengerLogo) form['passengerApp.logo'] = await this.services.uploadLogo('passengerAppLogo', this.view.passengerLogo.file);
    if (!this.editing) {
      const center = this.center(form);
      form['__areas'] = this.view.areas.map((area, index) => areaForCreate(area, index, center));
    }
  }

  private async reachable(value: unknown): Promise<boolean> {
    if (!isHttpAddress(value)) return false;
    try {
      const answer = await this.services.checkAddress(String(value).trim());
      return checkPassed(answer);
    } catch {
      return false;
    }
  }

  private center(form: FormState) {
    return sanitizeCenter({ lat: form['coveredArea.coordinates.lat'], lng: form['coveredArea.coordinates.lng'] });
  }

  /** Existing profiles: every area written whole, then the documents no longer present deleted. */
  async afterSave(savedId: string, form: FormState): Promise<void> {
    if (!this.editing) return;
    const uid = this.services.companyUid();
    const center = this.center(form);
    const written: string[] = [];
    for (const [index, area] of this.view.areas.entries()) {
      area.id = await this.services.writeArea(uid, savedId, area.id ?? null, areaDocument(area, index, center));
      written.push(area.id);
    }
    for (const id of removedAreaIds(this.openedAreaIds, written)) await this.services.deleteArea(uid, savedId, id);
    this.openedAreaIds = written;
  }

  private releasePreviews(): void {
    for (const slot of ['logo', 'passengerLogo'] as const) {
      const chosen = this.view[slot];
      if (chosen?.preview) this.services.revokePreview(chosen.preview);
      if (chosen) chosen.preview = '';
    }
  }

  /** The line that confirms a copy, shown for three seconds. */
  showCopied(message: string): void {
    clearTimeout(this.feedbackTimer);
    this.view.copyFeedback = message;
    this.feedbackTimer = setTimeout(() => (this.view.copyFeedback = ''), COPY_FEEDBACK_MS);
  }

  dispose(): void {
    this.disposed = true;
    clearTimeout(this.feedbackTimer);
    this.releasePreviews();
  }
}
