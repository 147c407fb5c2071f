// Which search results are already related to the company, and how a result card reads.
import type { AccountSearchResult, PartnerRecord } from './partnerRequests';
import { roleLabel } from './partnerRecords';

export type SearchRelation = 'linked' | 'sent' | 'incoming' | 'none';

export const relationButtonLabels: Record<SearchRelation, string> = {
  linked: 'Already linked',
  sent: 'Request sent',
  incoming: 'Incoming request',
  none: 'Send request',
};

function lower(value: unknown): string {
  return typeof value === 'string' ? value.trim().toLowerCase() : '';
}

function sameAccount(record: PartnerRecord, uid: string, email: string): boolean {
  if (uid && record['uid'] === uid) return true;
  return email !== '' && lower(record['email']) === email;
}

/** The first list holding the account (by uid, or e-mail in any case): linked, then sent, then incoming. */
export function searchRelation(
  result: AccountSearchResult,
  lists: { linked: readonly PartnerRecord[]; outgoing: readonly PartnerRecord[]; incoming: readonly PartnerRecord[] },
): SearchRelation {
  const uid = result.auth?.uid ?? '';
  const email = lower(result.auth?.email);
  const holds = (records: readonly PartnerRecord[]) => records.some((record) => sameAccount(record, uid, email));
  if (holds(lists.linked)) return 'linked';
  if (holds(lists.outgoing)) return 'sent';
  if (holds(lists.incoming)) return 'incoming';
  return 'none';
}

/** The search answer without accounts lacking a uid and without the company itself. */
export function otherAccounts(results: readonly AccountSearchResult[], selfUid: string): AccountSearchResult[] {
  return results.filter((result) => {
    const uid = result.auth?.uid ?? '';
    return uid !== '' && uid !== selfUid;
  });
}

export function searchResultName(result: AccountSearchResult): string {
  return result.auth?.displayName || result.profiles?.[0]?.data?.name || result.auth?.email || 'Partner';
}

export function searchResultRole(result: AccountSearchResult): string {
  const claims = result.auth?.customClaims ?? {};
  return claims.activeRole || claims.role || claims.roles?.[0]?.slug || '';
}

export function searchResultLine(result: AccountSearchResult): string {
  const code = result.auth?.customClaims?.code;
  const codeText = typeof code === 'string' || typeof code === 'number' ? String(code) : '';
  return [roleLabel(searchResultRole(result)), codeText].filter(Boolean).join(' · ');
}
