// The company-resources endpoints against a seeded local cloud, read back through the real
// Firebase SDK: their writes reach open listeners, and a merchant secret never reaches a reader.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { launchBrowser, openHarness, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';

let cloud: LocalCloud;
let browser: LaunchedBrowser;
let page: Page;
let uid: string;

beforeAll(async () => {
  cloud = await startLocalCloud();
  browser = await launchBrowser();
  page = await openHarness(browser.context, cloud);
  uid = await page.evaluate(
    async ([email, password]) => {
      const { auth, authSdk } = window.harness;
      return (await authSdk.signInWithEmailAndPassword(auth, email!, password!)).user.uid;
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

function callApi(method: string, path: string, body?: unknown): Promise<Answer> {
  return page.evaluate(
    async ([method, path, body]) => {
      const { auth, apiBase } = window.harness;
      const response = await fetch(`${apiBase}${path}`, {
        method,
        headers: { Authorization: `Bearer ${await auth.currentUser!.getIdToken()}`, 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      return { status: response.status, body: (await response.json()) as Record<string, unknown> };
    },
    [method, path, body] as const,
  );
}

describe('company resources API', () => {
  test('a client saved through the API reaches an open listener, with its passengers', async () => {
    await page.evaluate((uid) => {
      const { db, firestoreSdk: fs, scratch } = window.harness;
      scratch.clientEmails = [];
      scratch.stopClients = fs.onSnapshot(fs.collection(db, 'users', uid, 'clients'), (snap) => {
        scratch.clientEmails = snap.docs.map((d) => String(d.get('email')));
      });
    }, uid);
    await page.waitForFunction(() => (window.harness.scratch.clientEmails as string[]).length >= 60);

    const created = await callApi('POST', 'clients', {
      client: { type: 'corporate', name: 'Gotham Events', email: 'travel@gotham-events.example', phone: '+1 212 555 0199' },
      passengers: [{ firstName: 'Lena', lastName: 'Hart', email: 'lena@gotham-events.example', phone: '+1 212 555 0198' }],
      adminUid: uid,
    });
    expect(created.status).toBe(200);
    await page.waitForFunction(() =>
      (window.harness.scratch.clientEmails as string[]).includes('travel@gotham-events.example'),
    );
    const passengers = await page.evaluate(
      async ([uid, id]) => {
        const { db, firestoreSdk: fs, scratch } = window.harness;
        (scratch.stopClients as () => void)();
        const snap = await fs.getDocs(fs.collection(db, 'users', uid!, 'clients', id!, 'passengers'));
        return snap.docs.map((d) => d.get('firstName') as string);
      },
      [uid, String(created.body.id)],
    );
    expect(passengers).toEqual(['Lena']);
  });

  test('a merchant account keeps only the ending of its secret key', async () => {
    const secret = 'sk_test_51DemoSecretKeyZ9Q7';
    const created = await callApi('POST', 'create-merchant', {
      account: { name: 'Stripe (EUR)', gateway: 'Stripe', public: 'pk_test_eur', supportedCurrencies: ['EUR'], active: true },
      user: uid,
      secret,
    });
    expect(created.status).toBe(200);
    const stored = await page.evaluate(
      async ([uid, id]) => {
        const { db, firestoreSdk: fs } = window.harness;
        return (await fs.getDoc(fs.doc(db, 'users', uid!, 'merchant-accounts', id!))).data();
      },
      [uid, String(created.body.id)],
    );
    expect(stored).toMatchObject({ name: 'Stripe (EUR)', hasSecret: true, secretLast4: 'Z9Q7' });
    expect(JSON.stringify(stored)).not.toContain(secret);
  });

  test('the seeded drivers and dispatchers answer with their profiles; another company is refused', async () => {
    const email = encodeURIComponent(cloud.adminEmail);
    const drivers = await callApi('GET', `drivers?ownerEmail=${email}&ownerUid=${uid}&roleToGet=driver`);
    expect(drivers.status).toBe(200);
    const users = drivers.body.users as { email: string; fleet: unknown[] }[];
    expect(users.length).toBeGreaterThanOrEqual(6);
    expect(users.filter((u) => u.fleet.length > 0).length).toBeGreaterThanOrEqual(6);
    const dispatchers = await callApi('GET', `dispatchers?ownerEmail=${email}&roleToGet=dispatcher`);
    expect((dispatchers.body.users as unknown[]).length).toBeGreaterThanOrEqual(2);

    const foreign = await callApi('PATCH', 'users/another-company/flush-update', {});
    expect(foreign.status).toBe(403);
  });
});
