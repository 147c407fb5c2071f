/** Which community member documents a change of membership adds and removes. */

export const MAX_MEMBER_CHANGES = 500;
export const TOO_MANY_MEMBER_CHANGES =
  'This update contains too many member changes. Save the community in smaller steps.';

export type CommunityMember = Record<string, unknown> & { __groupDocumentId?: string };

/** The text identity of a linked user or member: `uid`, else `id`, `code`, `email`; may be empty. */
export function memberKey(member: Record<string, unknown>): string {
  for (const name of ['uid', 'id', 'code', 'email']) {
    const value = member[name];
    if (value !== undefined && value !== null && value !== '') return String(value).trim();
  }
  return '';
}

/**
 * Removals are current members whose key is not desired, additions desired members whose
 * key is not current; an empty key never matches. Refuses more than 500 changes, which one
 * Firestore batch could not hold.
 */
export function communityMemberChanges(
  current: readonly CommunityMember[],
  desired: readonly CommunityMember[],
): { removals: CommunityMember[]; additions: Record<string, unknown>[] } {
  const currentKeys = new Set(current.map(memberKey).filter(Boolean));
  const desiredKeys = new Set(desired.map(memberKey).filter(Boolean));
  const removals = current.filter((member) => {
    const key = memberKey(member);
    return key === '' || !desiredKeys.has(key);
  });
  const additions = desired
    .filter((member) => {
      const key = memberKey(member);
      return key === '' || !currentKeys.has(key);
    })
    .map((member) => {
      const data: Record<string, unknown> = { ...member };
      delete data['__groupDocumentId'];
      return data;
    });
  if (removals.length + additions.length > MAX_MEMBER_CHANGES) throw new Error(TOO_MANY_MEMBER_CHANGES);
  return { removals, additions };
}
