// The company API frame end to end: the SDK's ID token opens it, anything else is refused with
// a JSON message, and a page on another loopback origin passes CORS.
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
  await page.evaluate(
    async ([email, password]) => {
      const { auth, authSdk } = window.harness;
      await authSdk.signInWithEmailAndPassword(auth, email!, password!);
    },
    [cloud.adminEmail, cloud.adminPassword],
  );
});

afterAll(async () => {
  await browser?.close();
  await cloud?.stop();
});

interface Answer {
  status: number;
  body: Record<string, unknown>;
}

function callWhoami(on: Page, apiBase: string, authorization: 'token' | 'none' | string): Promise<Answer> {
  return on.evaluate(
    async ([apiBase, authorization]) => {
      const headers: Record<string, string> = {};
      if (authorization === 'token') {
        headers.Authorization = `Bearer ${await window.harness.auth.currentUser!.getIdToken()}`;
      } else if (authorization !== 'none') {
        headers.Authorization = authorization!;
      }
      const response = await fetch(`${apiBase}whoami`, { headers });
      return {
        status: response.status,
        body: (await response.json()) as Record<string, unknown>,
      };
    },
    [apiBase, authorization],
  );
}

describe('company API', () => {
  test('whoami answers for the signed-in account', async () => {
    const apiBase = await page.evaluate(() => window.harness.apiBase);
    const answer = await callWhoami(page, apiBase, 'token');
    expect(answer.status).toBe(200);
    const claims = await page.evaluate(async () => (await window.harness.auth.currentUser!.getIdTokenResult()).claims);
    expect(answer.body).toEqual({
      uid: await page.evaluate(() => window.harness.auth.currentUser!.uid),
      email: 'admin@tovra.local',
      role: 'company-admin',
      activeRole: 'company-admin',
      code: claims.code,
    });
  });

  test.each([
    ['no token', 'none'],
    ['a malformed header', 'Token abc'],
    ['a forged token', 'Bearer eyJhbGciOiJub25lIn0.eyJzdWIiOiJ4In0.'],
  ])('a request with %s gets 401 and a message', async (_, authorization) => {
    const apiBase = await page.evaluate(() => window.harness.apiBase);
    const answer = await callWhoami(page, apiBase, authorization);
    expect(answer.status).toBe(401);
    expect(typeof answer.body.message).toBe('string');
    expect(String(answer.body.message).trim()).not.toBe('');
  });

  test('a page on another loopback origin reaches the API through CORS', async () => {
    // localhost and 127.0.0.1 are different origins for the browser.
    const other = await browser.context.newPage();
    await other.goto(`http://localhost:${cloud.port}/`);
    await other.waitForSelector('body[data-ready="true"]');
    const token = await page.evaluate(() => window.harness.auth.currentUser!.getIdToken());
    const answer = await callWhoami(other, `${cloud.url}/tovra-local/us-central1/api/`, `Bearer ${token}`);
    // A readable answer at all means CORS let it through (the page cannot read the CORS
    // headers themselves); errors must carry CORS too, or the client could not read 401.
    expect(answer.status).toBe(200);
    expect(answer.body.email).toBe('admin@tovra.local');
    const refused = await callWhoami(other, `${cloud.url}/tovra-local/us-central1/api/`, 'none');
    expect(refused.status).toBe(401);
    await other.close();
  });
});

describe('local update site', () => {
  test('describes the running release, so a local build is never offered an update', async () => {
    const answer = await fetch(`${cloud.url}/__tovra/updates/latest.json`);
    expect(answer.status).toBe(200);
    const manifest = (await answer.json()) as Record<string, unknown>;
    expect(manifest.version).toBe('0.1.12');
    expect(manifest.platforms).toEqual({});
  });
});
