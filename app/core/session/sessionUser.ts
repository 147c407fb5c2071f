// The session user is what the workspace knows about the signed-in account. Token claims win
// over the account object because a role switched in the management dashboard reaches the
// claims first.

export type ClaimMap = Record<string, unknown>;

export interface SessionAccount {
  uid: string;
  email: string | null;
  displayName: string | null;
  phoneNumber: string | null;
  emailVerified: boolean;
  getIdTokenResult(forceRefresh?: boolean): Promise<{ claims: ClaimMap }>;
  getIdToken(forceRefresh?: boolean): Promise<string>;
}

export interface SessionUser {
  uid: string;
  email: string;
  displayName: string;
  phoneNumber: string;
  emailVerified: boolean;
  activeRole: string;
  activeSubrole: string;
  ownerUid: string;
  ownerEmail: string;
  roles: unknown;
  claims: ClaimMap;
}

export const companyAdminRole = 'company-admin';

function firstNonEmpty(...candidates: unknown[]): string {
  for (const candidate of candidates) {
    if (candidate === undefined || candidate === null) continue;
    const text = String(candidate);
    if (text !== '') return text;
  }
  return '';
}

export function sessionUserFromClaims(account: Omit<SessionAccount, 'getIdTokenResult' | 'getIdToken'>, claims: ClaimMap): SessionUser {
  return {
    uid: firstNonEmpty(claims.user_id, account.uid),
    email: firstNonEmpty(claims.email, account.email),
    displayName: firstNonEmpty(claims.name, account.displayName),
    phoneNumber: firstNonEmpty(claims.phone_number, account.phoneNumber),
    emailVerified: 'email_verified' in claims && claims.email_verified !== undefined
      ? claims.email_verified === true || claims.email_verified === 'true'
      : account.emailVerified === true,
    activeRole: firstNonEmpty(claims.activeRole, claims.role),
    activeSubrole: firstNonEmpty(claims.activeSubrole, claims.subrole),
    ownerUid: firstNonEmpty(claims.ownerUid),
    ownerEmail: firstNonEmpty(claims.ownerEmail),
    roles: claims.roles,
    claims,
  };
}

export async function buildSessionUser(account: SessionAccount, forceRefresh = false): Promise<SessionUser> {
  const { claims } = await account.getIdTokenResult(forceRefresh);
  return sessionUserFromClaims(account, claims ?? {});
}

export function isCompanyAdmin(user: SessionUser | null | undefined): boolean {
  return user?.activeRole === companyAdminRole;
}
