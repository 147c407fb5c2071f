import { describe, expect, it, vi } from 'vitest';
import { resourceDefinition } from '../../catalog/catalog';
import type { CommunityMember } from '../../repository/communityMembers';
import { CommunityMembersSession, type CommunityMembersDependencies } from './communityMembersSession';

const communities = resourceDefinition('communities')!;
const linked = [
  { id: 'd1', uid: 'd1', email: 'ann@example.com', role: 'driver', fleet: [{ base: 'sedan' }] },
  { id: 'd2', uid: 'd2', email: 'bob@example.com', role: 'driver', fleet: [{ base: 'suv' }] },
];

function fakes(overrides: Partial<CommunityMembersDependencies> = {}) {
  const refuse = (name: string) => () => Promise.reject(new Error(`unexpected ${name}`));
  return {
    companyUid: () => 'company-1',
    loadLinkedUsers: vi.fn(() => Promise.resolve(linked.map((user) => ({ ...user })))),
    loadCommunityMembers: vi.fn(refuse('loadCommunityMembers')),
    syncCommunityMembers: vi.fn(refuse('syncCommunityMembers')),
    deleteResource: vi.fn(refuse('deleteResource')),
    ...overrides,
  } satisfies CommunityMembersDependencies;
}

async function settled(session: CommunityMembersSession) {
  await vi.waitFor(() => expect(session.state.loading).toBe(false));
  return session;
}

describe('community members session', () => {
  it('shows stored members over their linked users and writes the chosen ones after the save', async () => {
    const sync = vi.fn((_uid: string, _id: string, _members: readonly CommunityMember[]) => Promise.resolve());
    const dependencies = fakes({
      loadCommunityMembers: vi.fn(() => Promise.resolve([{ uid: 'd1', email: 'ann@old.example', __groupDocumentId: 'g1' }])),
      syncCommunityMembers: sync,
    });
    const session = await settled(new CommunityMembersSession(communities, 'c1', dependencies));
    expect(dependencies.loadCommunityMembers).toHaveBeenCalledWith('company-1', 'c1');
    expect(session.state.members[0]).toMatchObject({ uid: 'd1', email: 'ann@old.example', fleet: [{ base: 'sedan' }] });
    expect(session.blocksSave()).toBe(false);

    session.add([linked[1]!]);
    session.followCommunity('driver', ['suv']);
    expect(session.state.members.map((member) => member['uid'])).toEqual(['d2']);
    expect(session.checks()).toEqual({ communityMembers: { error: '', count: 1 } });

    await session.afterSave('c1', {});
    expect(sync).toHaveBeenCalledWith('company-1', 'c1', [expect.objectContaining({ uid: 'd2' })]);
  });

  it('a failed load blocks saving with its message until a retry succeeds', async () => {
    let fail = true;
    const dependencies = fakes({
      loadLinkedUsers: vi.fn(() => (fail ? Promise.reject(new Error('')) : Promise.resolve(linked))),
    });
    const session = await settled(new CommunityMembersSession(communities, '', dependencies));
    expect(session.state.error).toBe('Unable to load community users.');
    expect(session.blocksSave()).toBe(true);
    expect(session.checks().communityMembers.error).toBe('Unable to load community users.');
    fail = false;
    await session.load();
    expect(session.blocksSave()).toBe(false);
    expect(dependencies.loadCommunityMembers).not.toHaveBeenCalled();
  });

  it.each([
    ['a new community is deleted again', '', 1],
    ['an existing community stays', 'c1', 0],
  ])('when the members cannot be written, %s and the failure is reported', async (_case, communityId, deletions) => {
    const dependencies = fakes({
      loadCommunityMembers: vi.fn(() => Promise.resolve([])),
      syncCommunityMembers: vi.fn(() => Promise.reject(new Error('members refused'))),
      deleteResource: vi.fn(() => Promise.resolve(undefined)),
    });
    const session = await settled(new CommunityMembersSession(communities, communityId, dependencies));
    session.add([linked[0]!]);
    await expect(session.afterSave('saved-id', {})).rejects.toThrow('members refused');
    expect(dependencies.deleteResource).toHaveBeenCalledTimes(deletions);
    if (deletions) expect(dependencies.deleteResource).toHaveBeenCalledWith('company-1', communities, { id: 'saved-id' });
  });
});
