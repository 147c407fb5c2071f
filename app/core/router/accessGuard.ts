import type { SessionUser } from '../session/sessionUser';
import { isCompanyAdmin } from '../session/sessionUser';

export interface GuardTarget {
  path: string;
  fullPath: string;
  requiresAuth: boolean;
}

export type GuardOutcome = { allow: true } | { allow: false; redirect: { path: string; query?: Record<string, string> } };

const allow: GuardOutcome = { allow: true };
const redirectTo = (path: string, query?: Record<string, string>): GuardOutcome => ({
  allow: false,
  redirect: query ? { path, query } : { path },
});

/** Where a route change may go, given who is signed in. */
export function accessGuardOutcome(target: GuardTarget, user: SessionUser | null): GuardOutcome {
  const signedIn = user !== null;
  const isAdmin = isCompanyAdmin(user);
  if (target.requiresAuth) {
    if (!signedIn) return redirectTo('/login', { redirect: target.fullPath });
    return isAdmin ? allow : redirectTo('/access-denied');
  }
  if (target.path === '/login' && signedIn) return redirectTo(isAdmin ? '/' : '/access-denied');
  return allow;
}
