// The unchanged Firebase Firestore SDK against the local cloud in Chromium: one-shot reads of
// every query shape the workspace uses, live listeners fed by the page's own writes and by
// another client's, atomic batches, server timestamps, refusals across accounts, and the same
// flows over forced long polling.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, openHarness, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';

let cloud: LocalCloud;
let browser: LaunchedBrowser;
let otherBrowser: LaunchedBrowser;
const other = { email: 'other-company@example.test', password: 'Other-company-password-1' };

beforeAll(async () => {
  cloud = await startLocalCloud({ seed: true, testHooks: true });
  const created = await cloud.cli(
    ['accounts', 'create', '--email', other.email, '--role', 'company', '--verified'],
    `${other.password}\n`,
  );
  expect(created.code, created.stderr).toBe(0);
  browser = await launchBrowser();
  otherBrowser = await launchBrowser();
});

afterAll(async () => {
  // After a transport error (the restart below) the channel library probes an outside image to
  // test the network; it is aborted like every outside request. Nothing else may leave.
  const blocked = [...(browser?.blockedRequests ?? []), ...(otherBrowser?.blockedRequests ?? [])];
  expect(blocked.filter((url) => !url.startsWith('https://www.google.com/images/cleardot.gif'))).toEqual([]);
  await browser?.close();
  await otherBrowser?.close();
  await cloud?.stop();
});

async function signedInPage(target: LaunchedBrowser, email: string, password: string): Promise<{ page: Page; uid: string }> {
  const page = await openHarness(target.context, cloud);
  const uid = await page.evaluate(
    async ([email, password]) => {
      const { auth, authSdk } = window.harness;
      const credential = await authSdk.signInWithEmailAndPassword(auth, email!, password!);
      return credential.user.uid;
    },
    [email, password],
  );
  return { page, uid };
}

describe('Firestore through the SDK', () => {
  it('reads single documents and every query shape with Firestore ordering rules', async () => {
    const { page, uid } = await signedInPage(browser, cloud.adminEmail, cloud.adminPassword);
    const seen = await page.evaluate(async (uid) => {
      const { db, firestoreSdk: fs } = window.harness;
      const items = fs.collection(db, 'users', uid, 'reports');
      const batch = fs.writeBatch(db);
      batch.set(fs.doc(items, 'a'), { order: 2, day: 20, readableId: '1042', name: 'Zoë' });
      batch.set(fs.doc(items, 'b'), { order: 1, day: 21.5, readableId: 1042 });
      batch.set(fs.doc(items, 'c'), { order: 1.0, day: fs.Timestamp.fromMillis(0), readableId: 1042.0 });
      batch.set(fs.doc(items, 'd'), { day: '20', readableId: 7 });
      batch.set(fs.doc(items, 'e'), { order: '0', day: 25, nested: { list: [{ lat: 1, lng: 2 }] } });
      await batch.commit();
      const ids = async (q: ReturnType<typeof fs.query>) => (await fs.getDocs(q)).docs.map((d) => d.id).join('');
      const single = await fs.getDoc(fs.doc(items, 'a'));
      const missing = await fs.getDoc(fs.doc(items, 'nope'));
      const statuses = await fs.getDocs(fs.query(fs.collection(db, 'statuses'), fs.orderBy('name')));
      return {
        q1: await ids(fs.query(items)),
        q2: await ids(fs.query(items, fs.orderBy('order'))),
        q3: await ids(fs.query(items, fs.orderBy('order', 'desc'))),
        q4: await ids(fs.query(items, fs.where('day', '>=', 20), fs.where('day', '<=', 24), fs.orderBy('day'))),
        q5text: await ids(fs.query(items, fs.where('readableId', '==', '1042'), fs.limit(1))),
        q5number: await ids(fs.query(items, fs.where('readableId', '==', 1042))),
        q6: { exists: single.exists(), name: single.get('name'), missing: missing.exists() },
        nested: ((await fs.getDoc(fs.doc(items, 'e'))).get('nested') as { list: { lng: number }[] }).list[0]!.lng,
        statuses: statuses.size,
      };
    }, uid);
    expect(seen).toEqual({
      q1: 'abcde',
      q2: 'bcae', // d has no order and is left out; numbers before text; ties by id
      q3: 'eacb',
      q4: 'ab', // only numeric days match a numeric range
      q5text: 'a',
      q5number: 'bc', // 1042 and 1042.0 are equal, the text "1042" is not
      q6: { exists: true, name: 'Zoë', missing: false },
      nested: 2,
      statuses: expect.any(Number),
    });
    expect(seen.statuses).toBeGreaterThan(0);
    await page.close();
  });

  it('keeps a listener in step with its own writes, another client, batches, deletions and documents leaving the query', async () => {
    const { page, uid } = await signedInPage(browser, cloud.adminEmail, cloud.adminPassword);
    const { page: otherClient } = await signedInPage(otherBrowser, cloud.adminEmail, cloud.adminPassword);
    // The demo company's own documents leave the library first, so the listener starts empty.
    const cleared = await fetch(`${cloud.url}/__tovra/test/activity`, {
      method: 'DELETE',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ tenantUid: uid }),
    });
    expect(cleared.status, await cleared.text()).toBe(200);
    await page.evaluate(async (uid) => {
      const { db, firestoreSdk: fs, scratch } = window.harness;
      const snapshots: { ids: string[]; changes: string[]; pending: boolean; cache: boolean; createdAt: unknown }[] = [];
      scratch.snapshots = snapshots;
      const library = fs.collection(db, 'users', uid, 'docs-library');
      scratch.stop = fs.onSnapshot(fs.query(library, fs.orderBy('order')), { includeMetadataChanges: true }, (snap) => {
        const first = snap.docs.find((d) => d.id === 'mine');
        const createdAt = first?.get('createdAt');
        snapshots.push({
          ids: snap.docs.map((d) => d.id),
          changes: snap.docChanges().map((c) => `${c.type}:${c.doc.id}`),
          pending: snap.metadata.hasPendingWrites,
          cache: snap.metadata.fromCache,
          createdAt: createdAt instanceof fs.Timestamp ? 'timestamp' : createdAt === null ? 'null' : typeof createdAt,
        });
      });
    }, uid);
    type Snapshot = { ids: string[]; pending: boolean; cache: boolean; createdAt: string };
    const latest = () =>
      page.evaluate((): Snapshot | undefined => {
        const list = window.harness.scratch.snapshots as Snapshot[];
        return list[list.length - 1];
      });
    const waitFor = async (wanted: (s: Snapshot) => boolean) => {
      for (let i = 0; i < 200; i++) {
        const snapshot = await latest();
        if (snapshot && !snapshot.cache && !snapshot.pending && wanted(snapshot)) return snapshot;
        await page.waitForTimeout(50);
      }
      throw new Error(`listener never reached the expected state: ${JSON.stringify(await latest())}`);
    };
    await waitFor((s) => s.ids.length === 0);

    await page.evaluate(async (uid) => {
      const { db, firestoreSdk: fs } = window.harness;
      await fs.setDoc(fs.doc(db, 'users', uid, 'docs-library', 'mine'), { order: 1, createdAt: fs.serverTimestamp() });
    }, uid);
    expect(await waitFor((s) => s.ids.join() === 'mine')).toMatchObject({ createdAt: 'timestamp' });

    const before = await page.evaluate(() => (window.harness.scratch.snapshots as unknown[]).length);
    await otherClient.evaluate(async (uid) => {
      const { db, firestoreSdk: fs } = window.harness;
      const batch = fs.writeBatch(db);
      batch.set(fs.doc(db, 'users', uid, 'docs-library', 'b1'), { order: 2 });
      batch.set(fs.doc(db, 'users', uid, 'docs-library', 'b2'), { order: 3 });
      batch.update(fs.doc(db, 'users', uid, 'docs-library', 'mine'), { order: 9, updatedAt: fs.serverTimestamp() });
      await batch.commit();
    }, uid);
    await waitFor((s) => s.ids.join() === 'b1,b2,mine');
    const during = await page.evaluate(
      (from) => (window.harness.scratch.snapshots as { ids: string[] }[]).slice(from).map((s) => s.ids.join()),
      before,
    );
    // The batch arrives as one snapshot: never a state with only part of it.
    expect(during.filter((ids) => ids !== 'mine' && ids !== 'b1,b2,mine')).toEqual([]);

    await otherClient.evaluate(async (uid) => {
      const { db, firestoreSdk: fs } = window.harness;
      await fs.deleteDoc(fs.doc(db, 'users', uid, 'docs-library', 'b1'));
      await fs.updateDoc(fs.doc(db, 'users', uid, 'docs-library', 'b2'), { order: fs.deleteField() });
    }, uid);
    await waitFor((s) => s.ids.join() === 'mine');
    const changes = await page.evaluate(() =>
      (window.harness.scratch.snapshots as { changes: string[] }[]).flatMap((s) => s.changes),
    );
    expect(changes).toEqual(expect.arrayContaining(['added:mine', 'added:b1', 'added:b2', 'removed:b1', 'removed:b2']));
    await page.evaluate(() => (window.harness.scratch.stop as () => void)());
    await page.close();
    await otherClient.close();
  });

  it("refuses another account's documents and server-owned data with the SDK's error codes", async () => {
    const { page: otherPage, uid: otherUid } = await signedInPage(otherBrowser, other.email, other.password);
    await otherPage.close();
    const { page, uid } = await signedInPage(browser, cloud.adminEmail, cloud.adminPassword);
    const codes = await page.evaluate(
      async ([uid, otherUid]) => {
        const { db, firestoreSdk: fs } = window.harness;
        const code = (promise: Promise<unknown>) =>
          promise.then(
            () => 'ok',
            (error: { code?: string }) => error.code ?? String(error),
          );
        const listenError = new Promise<string>((resolve) => {
          fs.onSnapshot(
            fs.collection(db, 'users', otherUid!, 'notifications'),
            () => undefined,
            (error) => resolve(error.code),
          );
        });
        return {
          readOther: await code(fs.getDoc(fs.doc(db, 'users', otherUid!))),
          queryOther: await code(fs.getDocs(fs.collection(db, 'users', otherUid!, 'reports'))),
          writeOther: await code(fs.setDoc(fs.doc(db, 'users', otherUid!, 'reports', 'x'), { a: 1 })),
          listenOther: await listenError,
          writeReservation: await code(fs.setDoc(fs.doc(db, 'users', uid!, 'reservations', 'r1'), { a: 1 })),
          writeStatus: await code(fs.setDoc(fs.doc(db, 'statuses', 'x'), { name: 'x' })),
          updateMissing: await code(fs.updateDoc(fs.doc(db, 'users', uid!, 'reports', 'missing'), { a: 1 })),
          writeAccount: await code(fs.setDoc(fs.doc(db, 'users', uid!), { code: 'X' })),
          readOwn: await code(fs.getDoc(fs.doc(db, 'users', uid!))),
        };
      },
      [uid, otherUid],
    );
    expect(codes).toEqual({
      readOther: 'permission-denied',
      queryOther: 'permission-denied',
      writeOther: 'permission-denied',
      listenOther: 'permission-denied',
      writeReservation: 'permission-denied',
      writeStatus: 'permission-denied',
      updateMissing: 'not-found',
      writeAccount: 'permission-denied',
      readOwn: 'ok',
    });
    await page.close();
  });

  it("answers collection-group queries and their listeners inside the account's tree, and refuses them beyond it", async () => {
    const { page, uid } = await signedInPage(browser, cloud.adminEmail, cloud.adminPassword);
    const seen = await page.evaluate(async (uid) => {
      const { db, firestoreSdk: fs } = window.harness;
      const member = (community: string, id: string) => fs.doc(db, 'users', uid, 'communities', community, 'group', id);
      await fs.setDoc(member('cg-1', 'm2'), { groupTest: true, rank: 2 });
      await fs.setDoc(member('cg-2', 'm1'), { groupTest: true, rank: 1 });
      // The account's own tree, as the rules ask of a collection group read from the root.
      const mine = fs.query(
        fs.collectionGroup(db, 'group'),
        fs.where('groupTest', '==', true),
        fs.orderBy(fs.documentId()),
        fs.startAt(`users/${uid}`),
        fs.endAt(`users/${uid}/\uf8ff/\uf8ff`),
      );
      const once = (await fs.getDocs(mine)).docs.map((d) => d.ref.path.split('/').slice(-3).join('/'));
      const live = await new Promise<string[]>((resolve, reject) => {
        const stop = fs.onSnapshot(
          mine,
          (snap) => {
            const ids = snap.docs.map((d) => d.id);
            if (ids.length === 3) {
              stop();
              resolve(ids);
            }
          },
          reject,
        );
        void fs.setDoc(member('cg-2', 'm3'), { groupTest: true, rank: 3 });
      });
      const refused = await fs.getDocs(fs.collectionGroup(db, 'group')).then(
        () => 'ok',
        (error: { code?: string }) => error.code ?? String(error),
      );
      return { once, live, refused };
    }, uid);
    expect(seen).toEqual({
      once: ['cg-1/group/m2', 'cg-2/group/m1'],
      live: ['m2', 'm1', 'm3'],
      refused: 'permission-denied',
    });
    await page.close();
  });

  it('keeps a listener alive across a server restart and delivers what changed meanwhile', async () => {
    const { page, uid } = await signedInPage(browser, cloud.adminEmail, cloud.adminPassword);
    await page.evaluate(async (uid) => {
      const { db, firestoreSdk: fs, scratch } = window.harness;
      scratch.restartIds = [];
      await fs.setDoc(fs.doc(db, 'users', uid, 'taxes', 'before'), { rate: 1 });
      await new Promise<void>((resolve) => {
        scratch.stopRestart = fs.onSnapshot(fs.collection(db, 'users', uid, 'taxes'), (snap) => {
          (scratch.restartIds as string[]).push(snap.docs.map((d) => d.id).join());
          resolve();
        });
      });
    }, uid);
    await cloud.restart();
    // The SDK retries a lost stream with growing back-off; cycling the network resets it, so the
    // listener reconnects now rather than after however long the restart took. The listener
    // itself is kept, and resumes on the new server process.
    await page.evaluate(async () => {
      const { db, firestoreSdk: fs } = window.harness;
      await fs.disableNetwork(db);
      await fs.enableNetwork(db);
    });
    const { page: writer } = await signedInPage(otherBrowser, cloud.adminEmail, cloud.adminPassword);
    await writer.evaluate(async (uid) => {
      const { db, firestoreSdk: fs } = window.harness;
      await fs.setDoc(fs.doc(db, 'users', uid, 'taxes', 'after'), { rate: 2 });
      await fs.deleteDoc(fs.doc(db, 'users', uid, 'taxes', 'before'));
    }, uid);
    await page.waitForFunction(
      // The demo company has taxes of its own; only "after" must have come and "before" gone.
      () =>
        (window.harness.scratch.restartIds as string[]).some((ids) => {
          const list = ids.split(',');
          return list.includes('after') && !list.includes('before');
        }),
      undefined,
      { timeout: 60_000, polling: 100 },
    );
    await page.evaluate(() => (window.harness.scratch.stopRestart as () => void)());
    await page.close();
    await writer.close();
  }, 120_000);

  it('works the same over forced long polling', async () => {
    const page = await openHarness(browser.context, cloud);
    const seen = await page.evaluate(
      async ([email, password]) => {
        const { app, auth, authSdk, firestoreSdk: fs } = window.harness;
        const { user } = await authSdk.signInWithEmailAndPassword(auth, email!, password!);
        // A terminated instance leaves the app, so the next one can take other settings.
        await fs.terminate(window.harness.db);
        const db = fs.initializeFirestore(app, { experimentalForceLongPolling: true });
        fs.connectFirestoreEmulator(db, location.hostname, Number(location.port));
        const notes = fs.collection(db, 'users', user.uid, 'reports');
        const seenIds: string[] = [];
        const done = new Promise<void>((resolve) => {
          const stop = fs.onSnapshot(fs.query(notes, fs.where('poll', '==', true)), (snap) => {
            seenIds.push(snap.docs.map((d) => d.id).join());
            if (snap.docs.some((d) => d.id === 'p2')) {
              stop();
              resolve();
            }
          });
        });
        await fs.setDoc(fs.doc(notes, 'p1'), { poll: true });
        await fs.setDoc(fs.doc(notes, 'p2'), { poll: true, at: fs.serverTimestamp() });
        await done;
        const read = await fs.getDocs(fs.query(notes, fs.where('poll', '==', true)));
        return { last: seenIds[seenIds.length - 1], read: read.docs.map((d) => d.id).join() };
      },
      [cloud.adminEmail, cloud.adminPassword],
    );
    expect(seen).toEqual({ last: 'p1,p2', read: 'p1,p2' });
    await page.close();
  });
});
