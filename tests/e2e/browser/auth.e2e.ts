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
