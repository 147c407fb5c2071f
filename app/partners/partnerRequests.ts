// The bodies of the company API's partner calls. The company names itself by its self
// descriptor; the other account by the members of its relationship record or search result.
import type { SessionUser } from '../core/session/sessionUser';

export type PartnerRecord = Record<string, unknown> & { id: string };

/** One account as the user search returns it. */
export interface AccountSearchResult {
  auth?: {
    uid?: string;
    email?: string;
    displayName?: string;
    customClaims?: {
      activeRole?: string;
      role?: string;
      roles?: Array<{ slug?: string; subrole?: { slug?: string } }>;
      activeSubrole?: string;
      subrole?: string;
      code?: unknown;
    };
  };
  profiles?: Array<{ data?: { name?: string } }>;
}

export interface SelfDescriptor {
  email: string;
  role: string;
  subrole: string;
  uid: string;
  code: string;
  readed: boolean;
}

export type SelfUser = Pick<SessionUser, 'email' | 'activeRole' | 'activeSubrole' | 'uid' | 'claims'>;

function text(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return '';
}

function firstNonEmpty(...values: unknown[]): string {
  for (const value of values) {
    const candidate = text(value);
    if (candidate !== '') return candidate;
  }
  return '';
}

export function claimCode(user: SelfUser): string {
  return text(user.claims?.['code']);
}

export function selfDescriptor(user: SelfUser, readed = false): SelfDescriptor {
  return {
    email: user.email,
    role: user.activeRole,
    subrole: user.activeSubrole,
    uid: user.uid,
    code: claimCode(user),
    readed,
  };
}

export function unixSeconds(now: number = Date.now()): number {
  return Math.floor(now / 1000);
}

export function enrollmentRequestBody(user: SelfUser, result: AccountSearchResult, now = Date.now()) {
  const claims = result.auth?.customClaims ?? {};
  const firstRole = Array.isArray(claims.roles) ? claims.roles[0] : undefined;
  return {
    receiver: {
      email: result.auth?.email || '',
      role: firstNonEmpty(claims.activeRole, claims.role, firstRole?.slug),
      subrole: firstNonEmpty(claims.activeSubrole, claims.subrole, firstRole?.subrole?.slug),
      uid: result.auth?.uid ?? '',
      code: text(claims.code),
      profiles: Array.isArray(result.profiles) ? result.profiles : [],
    },
    sender: selfDescriptor(user),
    timestamp: unixSeconds(now),
  };
}

/** Accepting and rejecting send the same body: the company and the whole incoming record. */
export function requestAnswerBody(user: SelfUser, record: PartnerRecord) {
  return { receiver: selfDescriptor(user), sender: { ...record } };
}

export function unlinkBody(user: SelfUser, record: PartnerRecord) {
  return {
    executer: { ...selfDescriptor(user), docId: record.id },
    other: { uid: record['uid'], email: record['email'], code: record['code'], role: record['role'] },
  };
}

export function withdrawBody(user: SelfUser, record: PartnerRecord, now = Date.now()) {
  return {
    outgoingId: record.id,
    receiver: {
      email: record['email'],
      role: record['role'],
      subrole: record['subrole'],
      uid: record['uid'],
      code: record['code'],
    },
    sender: selfDescriptor(user),
    timestamp: unixSeconds(now),
  };
}

export function isDriverRecord(record: Record<string, unknown>): boolean {
  return text(record['role']).toLowerCase() === 'driver';
}

/** The driver records worth validating: role "driver" with a uid, the first of each uid kept. */
export function driversToValidate(records: readonly PartnerRecord[]): PartnerRecord[] {
  const seen = new Set<string>();
  const drivers: PartnerRecord[] = [];
  for (const record of records) {
    const uid = text(record['uid']);
    if (!isDriverRecord(record) || !uid || seen.has(uid)) continue;
    seen.add(uid);
    drivers.push(record);
  }
  return drivers;
}

export function validationBody(user: SelfUser, drivers: readonly PartnerRecord[]) {
  return {
    claimer: selfDescriptor(user, true),
    requestedUsers: drivers.map((record) => ({ uid: text(record['uid']), email: text(record['email']), role: 'driver' })),
  };
}

/** The two JSON texts of the shared-profile query, members in a fixed order. */
export function sharedInfoQuery(user: SelfUser, partner: { uid: string; role: string; email: string }) {
  return {
    claimer: JSON.stringify({ uid: user.uid, role: user.activeRole, email: user.email, code: claimCode(user) }),
    requestedUser: JSON.stringify({ uid: partner.uid, role: partner.role, email: partner.email }),
  };
}

/** A code is sent upper-cased, an e-mail address lower-cased. */
export function normalizedSearchQuery(query: string): string {
  const trimmed = query.trim();
  return trimmed.includes('@') ? trimmed.toLowerCase() : trimmed.toUpperCase();
}
