// The company API frame end to end: the SDK's ID token opens it, anything else is refused with
// a JSON message, the server's own origins pass CORS and every other origin (another loopback
// port included) does not, and a request under a foreign host name (DNS rebinding) is refused.
import { request as httpRequest } from 'node:http';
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

  test('the server under its other loopback name reaches the API through CORS', async () => {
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

  test('a page on another loopback port cannot read the API, even with a token', async () => {
    const other = await browser.context.newPage();
    // A stand-in page at another port: any local development server, or a page a program serves.
    await other.route('http://127.0.0.1:1/**', (route) =>
      route.fulfill({ status: 200, contentType: 'text/html', body: '<!doctype html><title>other</title>' }),
    );
    await other.goto('http://127.0.0.1:1/');
    const token = await page.evaluate(() => window.harness.auth.currentUser!.getIdToken());
    const outcome = await other.evaluate(
      async ([url, token]) => {
        try {
          const response = await fetch(`${url}whoami`, { headers: { Authorization: `Bearer ${token}` } });
          return `read ${response.status}`;
        } catch {
          return 'blocked';
        }
      },
      [`${cloud.url}/tovra-local/us-central1/api/`, token] as const,
    );
    expect(outcome).toBe('blocked');
    await other.close();
  });

  test('a request addressed to another host name is refused (DNS rebinding)', async () => {
    const status = await new Promise<number>((resolve, reject) => {
      const sent = httpRequest(
        { host: '127.0.0.1', port: cloud.port, path: '/__tovra/health', headers: { Host: `rebound.example:${cloud.port}` } },
        (answer) => {
          answer.resume();
          resolve(answer.statusCode ?? 0);
        },
      );
      sent.on('error', reject);
      sent.end();
    });
    expect(status).toBe(421);
    const health = await fetch(`${cloud.url}/__tovra/health`);
    expect(health.status).toBe(200);
    expect(JSON.stringify(await health.json())).not.toContain(cloud.dataDir);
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
