import type { SessionUser } from '../session/sessionUser';

export function shownAccountName(user: SessionUser | null, firstCompanyProfileName: string): string {
  return user?.displayName || firstCompanyProfileName || 'Company administrator';
}

export function accountInitials(shownName: string): string {
  return shownName
    .trim()
    .split(/\s+/)
    .slice(0, 2)
    .map((word) => word.charAt(0).toUpperCase())
    .join('');
}

export function accountRoleText(user: SessionUser | null): string {
  const parts = [user?.activeSubrole ?? '', user?.activeRole ?? ''].filter((part) => part !== '');
  return parts.length > 0 ? parts.join(' ') : 'company-admin';
}

/** The account document's code wins; the token claim is the fallback. */
export function uniqueUserCode(accountDocumentCode: unknown, user: SessionUser | null): string {
  const candidates = [accountDocumentCode, user?.claims.code];
  for (const candidate of candidates) {
    if (candidate === undefined || candidate === null) continue;
    const text = String(candidate).trim();
    if (text) return text;
  }
  return '';
}
