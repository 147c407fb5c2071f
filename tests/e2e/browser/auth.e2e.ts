// The unchanged Firebase Auth SDK against the local cloud: password sign-in, custom claims,
// forced refresh, the errors the workspace shows, and password-reset requests kept in the
// outbox.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { launchBrowser, openHarness, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';

let cloud: LocalCloud;
let browser: LaunchedBrowser;
let page: Page;

beforeAll(async () => {
  cloud = await startLocalCloud();
  browser = await launchBrowser();
  page = await openHarness(browser.context, cloud);
});

afterAll(async () => {
  await browser?.close();
  await cloud?.stop();
});

function signIn(email: string, password: string): Promise<string> {
  return page.evaluate(
    async ([email, password]) => {
      const { auth, authSdk } = window.harness;
      try {
        const credential = await authSdk.signInWithEmailAndPassword(auth, email!, password!);
        return `ok:${credential.user.uid}`;
      } catch (error) {
        return (error as { code?: string }).code ?? String(error);
      }
    },
    [email, password],
  );
}

describe('password sign-in', () => {
  test('the seeded admin signs in and its token carries the custom claims', async () => {
    expect(await signIn(cloud.adminEmail, cloud.adminPassword)).toMatch(/^ok:/);
    const result = await page.evaluate(async () => {
      const { auth } = window.harness;
      const token = await auth.currentUser!.getIdTokenResult();
      return { claims: token.claims, provider: token.signInProvider, email: auth.currentUser!.email };
    });
    expect(result.email).toBe('admin@tovra.local');
    expect(result.provider).toBe('password');
    expect(result.claims).toMatchObject({ role: 'company-admin', activeRole: 'company-admin', email_verified: true });
    expect(String(result.claims.code)).toMatch(/^TV-/);
  });

  test('a forced refresh brings claims changed on the server', async () => {
    const changed = await cloud.cli([
      'accounts', 'set-claims', '--email', cloud.adminEmail,
      '--claims', '{"role":"company-admin","activeRole":"company-admin","code":"TV-CHANGED"}',
    ]);
    expect(changed.code, changed.stderr).toBe(0);
    const codes = await page.evaluate(async () => {
      const user = window.harness.auth.currentUser!;
      const before = (await user.getIdTokenResult()).claims.code;
      const after = (await user.getIdTokenResult(true)).claims.code;
      return { before, after };
    });
    expect(codes.after).toBe('TV-CHANGED');
    expect(codes.before).not.toBe('TV-CHANGED');
  });

  test('the session survives a reload', async () => {
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    expect(await page.evaluate(() => window.harness.auth.currentUser?.email)).toBe('admin@tovra.local');
  });

  test('wrong passwords and unknown accounts give the same error', async () => {
    expect(await signIn(cloud.adminEmail, 'not-the-password')).toBe('auth/invalid-credential');
    expect(await signIn('nobody@tovra.local', 'whatever-it-is')).toBe('auth/invalid-credential');
  });

  test('repeated failures lock the account for a while', async () => {
    const created = await cloud.cli(
      ['accounts', 'create', '--email', 'locked@tovra.local', '--role', 'company-admin', '--verified'],
      'right-password\n',
    );
    expect(created.code, created.stderr).toBe(0);
    for (let attempt = 0; attempt < 5; attempt += 1) {
      expect(await signIn('locked@tovra.local', 'wrong-password')).toBe('auth/invalid-credential');
    }
    expect(await signIn('locked@tovra.local', 'right-password')).toBe('auth/too-many-requests');
  });
});

describe('password reset', () => {
  test('a reset request lands in the outbox; unknown addresses answer alike but record nothing', async () => {
    const outcome = await page.evaluate(async (email) => {
      const { auth, authSdk } = window.harness;
      await authSdk.sendPasswordResetEmail(auth, email);
      await authSdk.sendPasswordResetEmail(auth, 'nobody-here@tovra.local');
      return 'sent';
    }, cloud.adminEmail);
    expect(outcome).toBe('sent');
    const outbox = await cloud.cli(['outbox']);
    expect(outbox.code).toBe(0);
    expect(outbox.stdout).toMatch(/PASSWORD_RESET\tadmin@tovra\.local/);
    expect(outbox.stdout).not.toContain('nobody-here');
  });

  test('a new password set through the command line replaces the old one', async () => {
    const set = await cloud.cli(['accounts', 'set-password', '--email', cloud.adminEmail], 'brand-new-pass\n');
    expect(set.code, set.stderr).toBe(0);
    expect(await signIn(cloud.adminEmail, cloud.adminPassword)).toBe('auth/invalid-credential');
    expect(await signIn(cloud.adminEmail, 'brand-new-pass')).toMatch(/^ok:/);
  });
});

/** Posts to an Identity Toolkit call from Node (no Origin unless given), as a local program would. */
async function postIdentity(action: string, body: unknown, headers: Record<string, string> = {}) {
  const answer = await fetch(`${cloud.url}/identitytoolkit.googleapis.com/v1/accounts:${action}?key=local`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...headers },
    body: typeof body === 'string' ? body : JSON.stringify(body),
  });
  return { status: answer.status, text: await answer.text() };
}

describe('password checks off the server thread', () => {
  test('other clients are answered while sign-ins are being checked', async () => {
    // Each check takes tens of milliseconds of Argon2id; once they held the only thread, and a
    // request sent after them waited for all of them.
    const created = await cloud.cli(
      ['accounts', 'create', '--email', 'busy@tovra.local', '--role', 'company-admin', '--verified'],
      'busy-password\n',
    );
    expect(created.code, created.stderr).toBe(0);
    const order: string[] = [];
    const signIns = Array.from({ length: 8 }, (_, i) =>
      postIdentity('signInWithPassword', { email: 'busy@tovra.local', password: 'busy-password' }).then((answer) => {
        expect(answer.status).toBe(200);
        order.push(`sign-in ${i}`);
      }),
    );
    await new Promise((resolve) => setTimeout(resolve, 20));
    const health = fetch(`${cloud.url}/__tovra/health`).then((answer) => {
      expect(answer.status).toBe(200);
      order.push('health');
    });
    await Promise.all([...signIns, health]);
    expect(order.indexOf('health')).toBeLessThan(order.length - 1);
  });
});

describe('hostile neighbours', () => {
  test('failures sent from elsewhere do not lock the owner out of the workspace', async () => {
    const created = await cloud.cli(
      ['accounts', 'create', '--email', 'owner@tovra.local', '--role', 'company-admin', '--verified'],
      'owner-password\n',
    );
    expect(created.code, created.stderr).toBe(0);
    for (let attempt = 0; attempt < 6; attempt += 1) {
      await postIdentity('signInWithPassword', { email: 'owner@tovra.local', password: 'guess', returnSecureToken: true });
    }
    const locked = await postIdentity('signInWithPassword', { email: 'owner@tovra.local', password: 'owner-password' });
    expect(locked.text).toContain('TOO_MANY_ATTEMPTS_TRY_LATER');
    expect(await signIn('owner@tovra.local', 'owner-password')).toMatch(/^ok:/);
  });

  test('sign-in, sign-up and password reset refuse cross-site posts', async () => {
    const created = await cloud.cli(
      ['accounts', 'create', '--email', 'cross@tovra.local', '--role', 'company-admin', '--verified'],
      'cross-password\n',
    );
    expect(created.code, created.stderr).toBe(0);
    const credentials = { email: 'cross@tovra.local', password: 'cross-password', returnSecureToken: true };
    // A form or a simple fetch from any web page can send text/plain without a preflight.
    const plain = await postIdentity('signInWithPassword', JSON.stringify(credentials), { 'Content-Type': 'text/plain' });
    expect(plain.status).toBe(415);
    for (const origin of ['https://evil.example', 'http://127.0.0.1:1', 'null']) {
      const foreign = await postIdentity(
        'sendOobCode',
        { requestType: 'PASSWORD_RESET', email: 'cross@tovra.local' },
        { Origin: origin },
      );
      expect(foreign.status, origin).toBe(403);
    }
    const own = await postIdentity('signInWithPassword', credentials, { Origin: cloud.url });
    expect(own.status).toBe(200);
    const local = await postIdentity('signInWithPassword', credentials);
    expect(local.status).toBe(200);
  });

  test('sign-up is off unless the server is started with it', async () => {
    const outcome = await page.evaluate(async () => {
      const { auth, authSdk } = window.harness;
      try {
        await authSdk.createUserWithEmailAndPassword(auth, 'walk-in@tovra.local', 'walk-in-password');
        return 'created';
      } catch (error) {
        return (error as { code?: string }).code ?? String(error);
      }
    });
    expect(outcome).toBe('auth/admin-restricted-operation');
    const accounts = await cloud.cli(['accounts', 'list']);
    expect(accounts.stdout).not.toContain('walk-in@tovra.local');
  });

  test('a disabled account loses its session, its refresh and its still-valid tokens', async () => {
    const created = await cloud.cli(
      ['accounts', 'create', '--email', 'leaver@tovra.local', '--role', 'company-admin', '--verified'],
      'leaver-password\n',
    );
    expect(created.code, created.stderr).toBe(0);
    expect(await signIn('leaver@tovra.local', 'leaver-password')).toMatch(/^ok:/);
    const token = await page.evaluate(() => window.harness.auth.currentUser!.getIdToken());
    const whoami = (authorization: string) =>
      fetch(`${cloud.url}/tovra-local/us-central1/api/whoami`, { headers: { Authorization: authorization } });
    expect((await whoami(`Bearer ${token}`)).status).toBe(200);

    const disabled = await cloud.cli(['accounts', 'disable', '--email', 'leaver@tovra.local']);
    expect(disabled.code, disabled.stderr).toBe(0);
    expect((await whoami(`Bearer ${token}`)).status).toBe(401);
    const storage = await fetch(`${cloud.url}/v0/b/tovra-local.appspot.com/o?prefix=users%2F`, {
      headers: { Authorization: `Firebase ${token}` },
    });
    expect(storage.status).toBe(401);
    const refreshed = await page.evaluate(async () => {
      try {
        await window.harness.auth.currentUser!.getIdToken(true);
        return 'refreshed';
      } catch (error) {
        return (error as { code?: string }).code ?? String(error);
      }
    });
    expect(refreshed).toBe('auth/user-disabled');
    expect(await signIn('leaver@tovra.local', 'leaver-password')).toBe('auth/user-disabled');

    expect((await cloud.cli(['accounts', 'enable', '--email', 'leaver@tovra.local'])).code).toBe(0);
    expect(await signIn('leaver@tovra.local', 'leaver-password')).toMatch(/^ok:/);
  });
});
