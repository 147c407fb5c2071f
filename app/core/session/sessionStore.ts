// The account session: one listener on the authentication state, a readiness gate that every
// waiter passes once the first state is known, and the sign-in operations of the workspace.
import { shallowReactive, shallowReadonly } from 'vue';
import { errorMessage } from '../errorMessage';
import { markStartup } from '../startupMarks';
import { buildSessionUser, companyAdminRole, type SessionAccount, type SessionUser } from './sessionUser';
import { resetStoresForNewSession } from './storeResets';

export interface SessionState {
  ready: boolean;
  user: SessionUser | null;
  firebaseUser: SessionAccount | null;
  error: string;
}

/** The slice of the authentication service the session needs; bound to Firebase at startup. */
export interface SessionAuthPort {
  onAuthStateChanged(next: (account: SessionAccount | null) => void, error: (failure: unknown) => void): () => void;
  signInWithEmailAndPassword(email: string, password: string): Promise<SessionAccount>;
  signOut(): Promise<void>;
  sendPasswordResetEmail(email: string): Promise<void>;
}

const state = shallowReactive<SessionState>({ ready: false, user: null, firebaseUser: null, error: '' });
// Shallow, so the Firebase account object keeps working (its methods update its own fields).
export const sessionState: Readonly<SessionState> = shallowReadonly(state);

let authPort: SessionAuthPort | null = null;
let readinessReleased = false;
let readinessWaiters: Array<() => void> = [];
let currentUid = '';
let accountEventSequence = 0;

function requireAuthPort(): SessionAuthPort {
  if (!authPort) throw new Error('The account session has not been started.');
  return authPort;
}

function releaseReadiness(): void {
  if (readinessReleased) return;
  readinessReleased = true;
  markStartup('session-ready');
  const waiters = readinessWaiters;
  readinessWaiters = [];
  for (const resolve of waiters) resolve();
}

function setSession(account: SessionAccount | null, user: SessionUser | null): void {
  state.firebaseUser = account;
  state.user = user;
  const uid = user?.uid ?? '';
  if (uid !== currentUid) {
    currentUid = uid;
    resetStoresForNewSession();
  }
}

async function handleAccountState(account: SessionAccount | null): Promise<void> {
  // Sign-in stores the account itself; its own event must not blank the user it just stored.
  if (account && account === state.firebaseUser && state.user) {
    state.ready = true;
    releaseReadiness();
    return;
  }
  const sequence = ++accountEventSequence;
  state.error = '';
  setSession(account, null);
  if (account) {
    try {
      const user = await buildSessionUser(account, false);
      // A later event (sign-out, another account) supersedes this one.
      if (sequence === accountEventSequence) setSession(account, user);
    } catch (failure) {
      if (sequence === accountEventSequence) state.error = errorMessage(failure, 'Unable to read the account session.');
    }
  }
  state.ready = true;
  releaseReadiness();
}

/** Registers the account-state listener once; later calls keep the first registration. */
export function startSession(port: SessionAuthPort): void {
  if (authPort) return;
  authPort = port;
  port.onAuthStateChanged(
    (account) => void handleAccountState(account),
    (failure) => {
      state.error = errorMessage(failure, 'Unable to read the account session.');
      state.ready = true;
      releaseReadiness();
    },
  );
}

let portLoading: Promise<void> | null = null;

/**
 * Starts the session from a port that is still loading (the Auth SDK arrives after the first
 * paint). One shared load; a port that cannot load ends the wait with an error to show.
 */
export function startSessionFrom(loadPort: () => Promise<SessionAuthPort>): Promise<void> {
  portLoading ??= loadPort().then(
    (port) => startSession(port),
    (failure: unknown) => {
      state.error = errorMessage(failure, 'Unable to read the account session.');
      state.ready = true;
      releaseReadiness();
    },
  );
  return portLoading;
}

export function waitForSession(): Promise<void> {
  if (readinessReleased) return Promise.resolve();
  return new Promise((resolve) => readinessWaiters.push(resolve));
}

export async function signInCompanyAdmin(email: string, password: string): Promise<SessionUser> {
  const port = requireAuthPort();
  const account = await port.signInWithEmailAndPassword(email.trim().toLowerCase(), password);
  // A forced refresh, so that a role switched a moment ago elsewhere is already in the claims.
  const user = await buildSessionUser(account, true);
  if (!user.emailVerified) {
    await signOutSession();
    throw new Error('Verify your email before signing in to Tovra Company.');
  }
  accountEventSequence += 1;
  if (user.activeRole !== companyAdminRole) {
    setSession(account, user);
    throw new Error(
      `This account is active as ${user.activeRole || 'another role'}. Switch it to company-admin in the management dashboard, then sign in again.`,
    );
  }
  setSession(account, user);
  return user;
}

export async function signOutSession(): Promise<void> {
  await requireAuthPort().signOut();
  // The listener will report the same, but navigation right after sign-out must already see it.
  accountEventSequence += 1;
  setSession(null, null);
}

export async function sendPasswordReset(email: string): Promise<void> {
  await requireAuthPort().sendPasswordResetEmail(email.trim().toLowerCase());
}

export async function getIdToken(forceRefresh = false): Promise<string> {
  await waitForSession();
  const account = state.firebaseUser;
  if (!account) throw new Error('Authentication required.');
  return account.getIdToken(forceRefresh);
}
