// The unchanged Firebase Storage SDK against the local cloud: uploads with progress, download
// URLs that work without credentials, deletion, the errors the workspace relies on, folder
// rules between accounts, and acknowledged writes surviving kill -9.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { launchBrowser, openHarness, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';

let cloud: LocalCloud;
let browser: LaunchedBrowser;
let page: Page;
let uid: string;

async function signIn(on: Page, email: string, password: string): Promise<string> {
  return on.evaluate(
    async ([email, password]) => {
      const { auth, authSdk } = window.harness;
      return (await authSdk.signInWithEmailAndPassword(auth, email!, password!)).user.uid;
    },
    [email, password],
  );
}

beforeAll(async () => {
  // The durability test signs an account up through the SDK.
  cloud = await startLocalCloud({ serveArgs: ['--allow-sign-up'] });
  browser = await launchBrowser();
  page = await openHarness(browser.context, cloud);
  uid = await signIn(page, cloud.adminEmail, cloud.adminPassword);
});

afterAll(async () => {
  await browser?.close();
  await cloud?.stop();
});

/** Uploads `size` patterned bytes with uploadBytesResumable and reports progress and the URL. */
function upload(path: string, size: number, contentType: string) {
  return page.evaluate(
    async ([path, size, contentType]) => {
      const { storage, storageSdk } = window.harness;
      const bytes = new Uint8Array(size as number).map((_, i) => i % 251);
      const task = storageSdk.uploadBytesResumable(storageSdk.ref(storage, path as string), bytes, {
        contentType: contentType as string,
        customMetadata: { documentKey: 'k1' },
      });
      const progress: number[] = [];
      try {
        await new Promise<void>((resolve, reject) => {
          task.on('state_changed', (s) => progress.push(s.bytesTransferred / s.totalBytes), reject, resolve);
        });
      } catch (error) {
        return { error: (error as { code?: string }).code ?? String(error), progress, url: '' };
      }
      const url = await storageSdk.getDownloadURL(task.snapshot.ref);
      return { error: '', progress, url };
    },
    [path, size, contentType] as const,
  );
}

function storageError(action: 'url' | 'delete', path: string): Promise<string> {
  return page.evaluate(
    async ([action, path]) => {
      const { storage, storageSdk } = window.harness;
      const reference = storageSdk.ref(storage, path!);
      try {
        if (action === 'url') await storageSdk.getDownloadURL(reference);
        else await storageSdk.deleteObject(reference);
        return 'ok';
      } catch (error) {
        return (error as { code?: string }).code ?? String(error);
      }
    },
    [action, path],
  );
}

/** Fetches a download URL from the page without credentials, as a plain <img> or fetch would. */
function fetchWithoutCredentials(url: string) {
  return page.evaluate(async (url) => {
    const response = await fetch(url, { credentials: 'omit' });
    const bytes = new Uint8Array(await response.arrayBuffer());
    return {
      status: response.status,
      type: response.headers.get('Content-Type'),
      length: bytes.length,
      patterned: bytes.every((b, i) => b === i % 251),
    };
  }, url);
}

describe('uploads and downloads', () => {
  test('a large upload goes in chunks with progress and downloads by URL without credentials', async () => {
    const size = 700 * 1024;
    const result = await upload(`users/${uid}/docs-library/doc-1`, size, 'application/pdf');
    expect(result.error).toBe('');
    expect(result.progress.at(-1)).toBe(1);
    expect(result.progress.some((p) => p > 0 && p < 1)).toBe(true);
    expect(result.url).toContain(`/o/users%2F${uid}%2Fdocs-library%2Fdoc-1?alt=media&token=`);
    expect(await fetchWithoutCredentials(result.url)).toEqual({
      status: 200, type: 'application/pdf', length: size, patterned: true,
    });
    const metadata = await page.evaluate(async (path) => {
      const { storage, storageSdk } = window.harness;
      const m = await storageSdk.getMetadata(storageSdk.ref(storage, path));
      return { size: m.size, contentType: m.contentType, custom: m.customMetadata };
    }, `users/${uid}/docs-library/doc-1`);
    expect(metadata).toEqual({ size, contentType: 'application/pdf', custom: { documentKey: 'k1' } });
  });

  test('the e-mail folders are the account own too, and listing walks sub-folders', async () => {
    const small = await upload('users/admin@tovra.local/logos/1700-logo.png', 1000, 'image/png');
    expect(small.error).toBe('');
    expect((await fetchWithoutCredentials(small.url)).type).toBe('image/png');
    await upload(`users/${uid}/fleet/v1/pictures/1-a.png`, 10, 'image/png');
    await upload(`users/${uid}/fleet/v1/documents/reg/1-b.pdf`, 10, 'application/pdf');
    const listed = await page.evaluate(async (folder) => {
      const { storage, storageSdk } = window.harness;
      const walk = async (ref: ReturnType<typeof storageSdk.ref>): Promise<string[]> => {
        const page = await storageSdk.listAll(ref);
        const nested = await Promise.all(page.prefixes.map(walk));
        return [...page.items.map((item) => item.fullPath), ...nested.flat()];
      };
      return (await walk(storageSdk.ref(storage, folder))).sort();
    }, `users/${uid}/fleet/v1`);
    expect(listed).toEqual([`users/${uid}/fleet/v1/documents/reg/1-b.pdf`, `users/${uid}/fleet/v1/pictures/1-a.png`]);
  });

  test('stored pages and scripts never run on the workspace origin; PDFs and pictures still preview', async () => {
    const cases = [
      { name: 'page.html', type: 'text/html', sandboxed: true, attachment: true },
      { name: 'drawing.svg', type: 'image/svg+xml', sandboxed: true, attachment: true },
      { name: 'code.js', type: 'Text/JavaScript; charset=utf-8', sandboxed: true, attachment: true },
      { name: 'notes.txt', type: 'text/plain', sandboxed: true, attachment: false },
      { name: 'photo.png', type: 'image/png', sandboxed: false, attachment: false },
      { name: 'permit.pdf', type: 'application/pdf', sandboxed: false, attachment: false },
    ];
    for (const c of cases) {
      // A folder without type rules: the library and the vehicle folders take images and PDFs only.
      const uploaded = await upload(`users/${uid}/files/${c.name}`, 16, c.type);
      expect(uploaded.error, c.name).toBe('');
      const answer = await fetch(uploaded.url);
      expect(answer.headers.get('x-content-type-options'), c.name).toBe('nosniff');
      expect(answer.headers.get('content-security-policy') === 'sandbox', c.name).toBe(c.sandboxed);
      expect(answer.headers.get('content-disposition') === 'attachment', c.name).toBe(c.attachment);
    }
  });

  test('deleting removes the object; missing objects report object-not-found', async () => {
    const path = `users/${uid}/vehicles/1-0-gone.png`;
    const uploaded = await upload(path, 64, 'image/png');
    expect(await storageError('delete', path)).toBe('ok');
    expect(await storageError('url', path)).toBe('storage/object-not-found');
    expect(await storageError('delete', path)).toBe('storage/object-not-found');
    expect((await fetchWithoutCredentials(uploaded.url)).status).toBe(404);
  });
});

describe('the resource repository layout', () => {
  test('each file is one single-request upload into its folder, then its download URL', async () => {
    const requests: string[] = [];
    const record = (request: { method(): string; url(): string }) => {
      if (request.url().includes('/v0/b/')) requests.push(request.method());
    };
    page.on('request', record);
    const uploaded = await page.evaluate(async () => {
      const { auth, storage, resourceFiles } = window.harness;
      const owner = resourceFiles.storageOwner(auth.currentUser!);
      const document = { kind: 'vehicleDocument', vehicleId: 'v-7', documentKey: 'insurance' } as const;
      const url = await resourceFiles.uploadResourceFile(storage, owner, document, {
        name: 'policy (1).pdf',
        type: 'application/pdf',
        data: new Uint8Array(2048).map((_, i) => i % 251),
      }, 1_700_000_000_123);
      return { owner, url };
    });
    page.off('request', record);
    expect(uploaded.owner).toBe(cloud.adminEmail);
    expect(decodeURIComponent(new URL(uploaded.url).pathname)).toBe(
      `/v0/b/${new URL(uploaded.url).pathname.split('/')[3]}/o/users/${cloud.adminEmail}/fleet/v-7/documents/insurance/1700000000123-policy-1-.pdf`,
    );
    expect(requests).toEqual(['POST', 'GET']);
    expect(await fetchWithoutCredentials(uploaded.url)).toEqual({ status: 200, type: 'application/pdf', length: 2048, patterned: true });

    const listed = await page.evaluate(async () => {
      const { auth, storage, resourceFiles } = window.harness;
      const owner = resourceFiles.storageOwner(auth.currentUser!);
      await resourceFiles.uploadResourceFile(storage, owner, { kind: 'vehicleGallery', vehicleId: 'v-7', index: 0 }, {
        name: 'front.png', type: 'image/png', data: new Uint8Array(16),
      }, 1_700_000_000_200);
      // A logo goes without metadata: its type is the chosen file's own.
      const logo = await resourceFiles.uploadResourceFile(storage, owner, { kind: 'companyLogo' }, {
        name: '../logo.png', type: 'image/png', data: new Blob([new Uint8Array(16)], { type: 'image/png' }),
      }, 1_700_000_000_300);
      const files = await resourceFiles.listVehicleFiles(storage, owner, 'v-7');
      return { logo, files: files.map((file) => file.fullPath).sort() };
    });
    expect(decodeURIComponent(listed.logo)).toContain(`/o/users/${cloud.adminEmail}/logos/1700000000300-..-logo.png?`);
    expect(listed.files).toEqual([
      `users/${cloud.adminEmail}/fleet/v-7/documents/insurance/1700000000123-policy-1-.pdf`,
      `users/${cloud.adminEmail}/fleet/v-7/pictures/1700000000200-0-front.png`,
    ]);
  });
});

describe('folder limits', () => {
  const MB = 1024 * 1024;

  test('uploads beyond a folder limits are refused as too large (413) or of the wrong type (400)', async () => {
    const outcomes = await page.evaluate(
      async ([uid, MB]) => {
        const { storage, storageSdk } = window.harness;
        const attempt = async (path: string, size: number, contentType: string, resumable: boolean) => {
          const reference = storageSdk.ref(storage, path);
          const bytes = new Uint8Array(size);
          try {
            if (resumable) await storageSdk.uploadBytesResumable(reference, bytes, { contentType });
            else await storageSdk.uploadBytes(reference, bytes, { contentType });
            return 'ok';
          } catch (error) {
            // The SDK hands on the status and the status line's text only, not the answer's
            // body, so the local cloud puts the folder's message in the status line too.
            const { code, status, serverResponse } = error as { code?: string; status?: number; serverResponse?: string };
            return `${code} ${status} ${serverResponse ?? ''}`.trim();
          }
        };
        return {
          largestImage: await attempt(`users/${uid}/vehicles/1-0-largest.png`, 15 * MB!, 'image/png', false),
          imageTooLarge: await attempt(`users/${uid}/vehicles/1-0-large.png`, 15 * MB! + 1, 'image/png', false),
          documentAsText: await attempt(`users/${uid}/fleet/v-9/documents/fh1/1-notes.txt`, 10, 'text/plain', false),
          resumableTooLarge: await attempt(`users/${uid}/fleet/v-9/other-licenses/1-0-l-big.pdf`, 21 * MB!, 'application/pdf', true),
        };
      },
      [uid, MB] as const,
    );
    expect(outcomes).toEqual({
      largestImage: 'ok',
      imageTooLarge: 'storage/unknown 413 Only image files up to 15 MB can be added to the vehicle gallery.',
      documentAsText: 'storage/unknown 400 Vehicle documents must be an image or PDF up to 20 MB.',
      resumableTooLarge: 'storage/unknown 413 Special-license attachments must be an image or PDF up to 20 MB.',
    });
    expect(await storageError('url', `users/${uid}/vehicles/1-0-large.png`)).toBe('storage/object-not-found');
  });

  test('a resumable upload that announced no length is measured when it finishes, refused with the folder message, and dropped', async () => {
    const token = await page.evaluate(() => window.harness.auth.currentUser!.getIdToken());
    const path = `users/${uid}/fleet/v-9/pictures/1-0-unannounced.png`;
    const started = await fetch(`${cloud.url}/v0/b/tovra-local.appspot.com/o?name=${encodeURIComponent(path)}`, {
      method: 'POST',
      headers: {
        Authorization: `Firebase ${token}`,
        'X-Goog-Upload-Protocol': 'resumable',
        'X-Goog-Upload-Command': 'start',
        'X-Goog-Upload-Header-Content-Type': 'image/png',
        'Content-Type': 'application/json',
      },
      body: '{}',
    });
    expect(started.status).toBe(200);
    const uploadUrl = started.headers.get('X-Goog-Upload-URL')!;
    const finished = await fetch(uploadUrl, {
      method: 'POST',
      headers: { 'X-Goog-Upload-Command': 'upload, finalize', 'X-Goog-Upload-Offset': '0' },
      body: new Uint8Array(15 * MB + 1),
    });
    expect(finished.status).toBe(413);
    expect(await finished.json()).toEqual({
      error: { code: 413, message: 'Only image files up to 15 MB can be added to the vehicle gallery.' },
    });
    const query = await fetch(uploadUrl, { method: 'POST', headers: { 'X-Goog-Upload-Command': 'query' } });
    expect(query.status).toBe(404);
    expect(await storageError('url', path)).toBe('storage/object-not-found');
  });
});

describe('folders of other accounts', () => {
  test('another company can neither write, read, list nor delete there', async () => {
    const path = `users/${uid}/logos/private.png`;
    await upload(path, 32, 'image/png');
    const created = await cloud.cli(
      ['accounts', 'create', '--email', 'rival@tovra.local', '--role', 'company-admin', '--verified'],
      'rival-password\n',
    );
    expect(created.code, created.stderr).toBe(0);
    const rival = await browser.context.newPage();
    await rival.goto(`http://localhost:${cloud.port}/`);
    await rival.waitForSelector('body[data-ready="true"]');
    await signIn(rival, 'rival@tovra.local', 'rival-password');
    const outcomes = await rival.evaluate(async ([path, folder]) => {
      const { storage, storageSdk } = window.harness;
      const attempt = async (action: () => Promise<unknown>) => {
        try {
          await action();
          return 'ok';
        } catch (error) {
          return (error as { code?: string }).code ?? String(error);
        }
      };
      const reference = storageSdk.ref(storage, path!);
      return {
        write: await attempt(() => storageSdk.uploadBytes(storageSdk.ref(storage, `${folder}/intruder.png`), new Uint8Array(4))),
        read: await attempt(() => storageSdk.getDownloadURL(reference)),
        list: await attempt(() => storageSdk.listAll(storageSdk.ref(storage, folder!))),
        remove: await attempt(() => storageSdk.deleteObject(reference)),
      };
    }, [path, `users/${uid}/logos`]);
    expect(outcomes).toEqual({
      write: 'storage/unauthorized',
      read: 'storage/unauthorized',
      list: 'storage/unauthorized',
      remove: 'storage/unauthorized',
    });
    expect(await storageError('url', path)).toBe('ok');
    await rival.close();
  });
});

describe('durability', () => {
  test('acknowledged uploads and accounts survive kill -9', async () => {
    const uploaded = await upload(`users/${uid}/docs-library/before-crash`, 300 * 1024, 'application/pdf');
    expect(uploaded.error).toBe('');
    const signedUp = await page.evaluate(async () => {
      const { auth, authSdk } = window.harness;
      const credential = await authSdk.createUserWithEmailAndPassword(auth, 'late@tovra.local', 'late-password');
      return credential.user.email;
    });
    expect(signedUp).toBe('late@tovra.local');
    await cloud.crash();
    await cloud.restart();
    expect(await fetchWithoutCredentials(uploaded.url)).toMatchObject({ status: 200, length: 300 * 1024, patterned: true });
    const accounts = await cloud.cli(['accounts', 'list']);
    expect(accounts.stdout).toContain('late@tovra.local');
    const again = await page.evaluate(async () => {
      const { auth, authSdk } = window.harness;
      return (await authSdk.signInWithEmailAndPassword(auth, 'late@tovra.local', 'late-password')).user.email;
    });
    expect(again).toBe('late@tovra.local');
  });
});
