/**
 * One opening of a community in the editor: its linked users and members, loaded side by side,
 * the choices made in the members panel, and the members write once the community is saved
 * (a community created in the same save is deleted again when its members cannot be written).
 */
import { reactive, toRaw } from 'vue';
import { errorMessage } from '../../../core/errorMessage';
import { currentTenantUid } from '../../../core/tenant/tenantData';
import type { FormState, ResourceDefinition } from '../../catalog/resourceTypes';
import { memberKey, type CommunityMember } from '../../repository/communityMembers';
import { deepCopy } from '../../repository/normaliseResource';
import * as repository from '../../repository/resourceRepository';
import type { PanelSession } from '../editorPanels';
import { membersOverLinkedUsers, prunedMembers } from './communityMembership';

export interface CommunityMembersDependencies {
  companyUid(): string;
  loadLinkedUsers(companyUid: string): Promise<Record<string, unknown>[]>;
  loadCommunityMembers(companyUid: string, communityId: string): Promise<CommunityMember[]>;
  syncCommunityMembers(companyUid: string, communityId: string, members: readonly CommunityMember[]): Promise<void>;
  deleteResource(companyUid: string, definition: ResourceDefinition, record: { id?: string }): Promise<unknown>;
}

export const workspaceCommunityMembersDependencies: CommunityMembersDependencies = {
  companyUid: currentTenantUid,
  loadLinkedUsers: repository.loadLinkedUsers,
  loadCommunityMembers: repository.loadCommunityMembers,
  syncCommunityMembers: repository.syncCommunityMembers,
  deleteResource: (companyUid, definition, record) => repository.deleteResource(companyUid, definition, record),
};

export interface CommunityMembersState {
  linkedUsers: Record<string, unknown>[];
  members: CommunityMember[];
  loading: boolean;
  error: string;
  /** Keys chosen in each table. */
  selectedAvailable: Set<string>;
  selectedMembers: Set<string>;
}

export const MEMBERS_LOAD_FAILED = 'Unable to load community users.';

/** The key a row is selected by; a row without identity falls back to its e-mail or position. */
export function selectionKey(user: Record<string, unknown>, index: number): string {
  return memberKey(user) || `row-${index}`;
}

export class CommunityMembersSession implements PanelSession {
  readonly state: CommunityMembersState = reactive({
    linkedUsers: [],
    members: [],
    loading: true,
    error: '',
    selectedAvailable: new Set<string>(),
    selectedMembers: new Set<string>(),
  });
  private sequence = 0;
  private readonly companyUid: string;

  constructor(
    private readonly definition: ResourceDefinition,
    private readonly communityId: string,
    private readonly dependencies: CommunityMembersDependencies = workspaceCommunityMembersDependencies,
  ) {
    this.companyUid = dependencies.companyUid();
    void this.load();
  }

  async load(): Promise<void> {
    const sequence = ++this.sequence;
    this.state.loading = true;
    this.state.error = '';
    try {
      const [linkedUsers, stored] = await Promise.all([
        this.dependencies.loadLinkedUsers(this.companyUid),
        this.communityId ? this.dependencies.loadCommunityMembers(this.companyUid, this.communityId) : Promise.resolve([]),
      ]);
      if (sequence !== this.sequence) return;
      this.state.linkedUsers = linkedUsers;
      this.state.members = membersOverLinkedUsers(linkedUsers, stored);
      this.state.selectedAvailable = new Set();
      this.state.selectedMembers = new Set();
    } catch (failure) {
      if (sequence !== this.sequence) return;
      this.state.error = errorMessage(failure, MEMBERS_LOAD_FAILED);
    } finally {
      if (sequence === this.sequence) this.state.loading = false;
    }
  }

  /** The community's role or vehicle types changed: clear the offer's selection, prune drivers. */
  followCommunity(role: unknown, vehicleTypeIds: readonly string[]): void {
    this.state.selectedAvailable = new Set();
    const kept = prunedMembers(this.state.members, role, vehicleTypeIds);
    if (kept.length !== this.state.members.length) {
      this.state.members = kept;
      this.state.selectedMembers = new Set();
    }
  }

  add(users: readonly Record<string, unknown>[]): void {
    this.state.members = [...this.state.members, ...users.map((user) => ({ ...user }))];
    this.state.selectedAvailable = new Set();
  }

  remove(keys: ReadonlySet<string>): void {
    this.state.members = this.state.members.filter((member, index) => !keys.has(selectionKey(member, index)));
    this.state.selectedMembers = new Set();
  }

  checks(): { communityMembers: { error: string; count: number } } {
    return { communityMembers: { error: this.state.error, count: this.state.members.length } };
  }

  blocksSave(): boolean {
    return this.state.loading || this.state.error !== '';
  }

  async afterSave(savedId: string, _form: FormState): Promise<void> {
    // The save task owns this copy; later edits in a reopened editor do not reach it.
    const members = deepCopy(toRaw(this.state.members).map((member) => toRaw(member)));
    try {
      await this.dependencies.syncCommunityMembers(this.companyUid, savedId, members);
    } catch (failure) {
      if (!this.communityId) {
        try {
          await this.dependencies.deleteResource(this.companyUid, this.definition, { id: savedId });
        } catch (undoFailure) {
          console.warn('[resources] the new community could not be deleted after its members failed', undoFailure);
        }
      }
      throw failure;
    }
  }

  dispose(): void {
    // A load still running must not write into a session the editor has let go of.
    this.sequence += 1;
  }
}
