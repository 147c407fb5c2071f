import { beforeEach, describe, expect, it, vi } from 'vitest';
import { strictFake } from '../testing/strictFake';
import type { ClaimMap, SessionAccount } from './sessionUser';
import type { SessionAuthPort } from './sessionStore';

type SessionModule = typeof import('./sessionStore');
type TrackerModule = typeof import('../tenant/syncTracker');

function account(uid: string, claims: ClaimMap, emailVerified = true): SessionAccount {
  return strictFake<SessionAccount>(`account ${uid}`, {
    uid,
    email: `${uid}@tovra.local`,
    displayName: null,
    phoneNumber: null,
    emailVerified,
    getIdTokenResult: async () => ({ claims }),
    getIdToken: async (forceRefresh?: boolean) => `token-${uid}${forceRefresh ? '-fresh' : ''}`,
  });
}

interface FakeAuth {
  port: SessionAuthPort;
  emit(account: SessionAccount | null): void;
  signInCalls: string[];
  signOutCalls: number;
}

function fakeAuth(knownAccounts: Record<string, SessionAccount>): FakeAuth {
  let listener: ((account: SessionAccount | null) => void) | null = null;
  const fake: FakeAuth = {
    signInCalls: [],
    signOutCalls: 0,
    emit: (next) => listener?.(next),
    port: strictFake<SessionAuthPort>('auth', {
      onAuthStateChanged: (next) => {
        listener = next;
        return () => (listener = null);
      },
      signInWithEmailAndPassword: async (email) => {
        fake.signInCalls.push(email);
        const found = knownAccounts[email];
        if (!found) throw new Error('Firebase: Error (auth/invalid-credential).');
        return found;
      },
      signOut: async () => {
        fake.signOutCalls += 1;
      },
    }),
  };
  return fake;
}

let session: SessionModule;
let tracker: TrackerModule;

beforeEach(async () => {
  // Every test starts from a fresh run of the workspace.
  vi.resetModules();
  session = await import('./sessionStore');
  tracker = await import('../tenant/syncTracker');
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('readiness', { timeout: 30_000 }, () => {
  it('releases every waiter on the first account event, not just the last one', async () => {
    const auth = fakeAuth({});
    session.startSession(auth.port);
    const released: string[] = [];
    const waiters = ['guard', 'token', 'shell'].map((name) => session.waitForSession().then(() => released.push(name)));
    await settle();
    expect(released).toEqual([]);
    auth.emit(account('company-1', { role: 'company-admin' }));
    await Promise.all(waiters);
    expect(released).toEqual(['guard', 'token', 'shell']);
    expect(session.sessionState.user?.uid).toBe('company-1');
  });

  it('marks the session ready with an error when the claims cannot be read', async () => {
    const auth = fakeAuth({});
    session.startSession(auth.port);
    const broken = strictFake<SessionAccount>('broken account', {
      uid: 'x',
      email: null,
      displayName: null,
      phoneNumber: null,
      emailVerified: true,
      getIdTokenResult: async () => {
        throw new Error('');
      },
    });
    auth.emit(broken);
    await session.waitForSession();
    expect(session.sessionState).toMatchObject({ ready: true, user: null, error: 'Unable to read the account session.' });
  });
});

describe('startSessionFrom', () => {
  it('starts once from a port that loads later, and ends the wait with an error when it cannot load', async () => {
    const auth = fakeAuth({});
    let loads = 0;
    const loadPort = async () => {
      loads += 1;
      return auth.port;
    };
    await Promise.all([session.startSessionFrom(loadPort), session.startSessionFrom(loadPort)]);
    expect(loads).toBe(1);
    auth.emit(null);
    await session.waitForSession();
    expect(session.sessionState).toMatchObject({ ready: true, user: null, error: '' });

    vi.resetModules();
    const fresh = await import('./sessionStore');
    await fresh.startSessionFrom(() => Promise.reject(new Error('Importing a module script failed.')));
    await fresh.waitForSession();
    expect(fresh.sessionState).toMatchObject({ ready: true, user: null, error: 'Importing a module script failed.' });
  });
});

describe('signInCompanyAdmin', () => {
  it('signs in with the trimmed, lower-cased address', async () => {
    const auth = fakeAuth({ 'admin@tovra.local': account('company-1', { role: 'company-admin' }) });
    session.startSession(auth.port);
    const user = await session.signInCompanyAdmin('  Admin@Tovra.LOCAL ', 'secret');
    expect(auth.signInCalls).toEqual(['admin@tovra.local']);
    expect(user.activeRole).toBe('company-admin');
    expect(session.sessionState.user?.uid).toBe('company-1');
  });

  it('signs an unverified account out before any role check', async () => {
    const auth = fakeAuth({ 'new@tovra.local': account('new', { role: 'driver', email_verified: false }, true) });
    session.startSession(auth.port);
    await expect(session.signInCompanyAdmin('new@tovra.local', 'secret')).rejects.toThrow(
      'Verify your email before signing in to Tovra Company.',
    );
    expect(auth.signOutCalls).toBe(1);
    expect(session.sessionState.user).toBeNull();
  });

  it.each([
    ['driver', 'This account is active as driver. Switch it to company-admin in the management dashboard, then sign in again.'],
    ['', 'This account is active as another role. Switch it to company-admin in the management dashboard, then sign in again.'],
  ])('refuses role %j but keeps the account signed in', async (role, message) => {
    const auth = fakeAuth({ 'driver@tovra.local': account('driver-1', { activeRole: role }) });
    session.startSession(auth.port);
    await expect(session.signInCompanyAdmin('driver@tovra.local', 'secret')).rejects.toThrow(message);
    expect(auth.signOutCalls).toBe(0);
    expect(session.sessionState.user?.uid).toBe('driver-1');
  });
});

describe('tokens and account changes', () => {
  it('refuses a token without an account and hands out a refreshed one on request', async () => {
    const auth = fakeAuth({});
    session.startSession(auth.port);
    auth.emit(null);
    await expect(session.getIdToken()).rejects.toThrow('Authentication required.');
    auth.emit(account('company-1', { role: 'company-admin' }));
    await settle();
    await expect(session.getIdToken(true)).resolves.toBe('token-company-1-fresh');
  });

  it('resets the sync tracker when the signed-in uid changes', async () => {
    const auth = fakeAuth({});
    session.startSession(auth.port);
    auth.emit(account('company-1', { role: 'company-admin' }));
    await session.waitForSession();
    void tracker.queueWorkspaceSync(() => new Promise(() => undefined), { label: 'Geofence' });
    expect(tracker.workspaceSync.phase).toBe('syncing');
    await session.signOutSession();
    expect(tracker.workspaceSync).toMatchObject({ phase: 'idle', pending: 0, lastLabel: '' });
  });
});
