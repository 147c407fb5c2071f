import { PDFDocument } from 'pdf-lib';
import { describe, expect, it } from 'vitest';
import { DOCUMENT_CATALOG, DOCUMENT_KEYS } from './commercialCatalog';
import { manifestDigest, sha256Hex, type ChosenFile } from './commercialDocuments';
import { emptyForm, type ApplicationForm } from './commercialForm';
import { restoreDraft, saveDraft, submitApplication, type StoredDraft, type UploadPort } from './commercialRepository';
import { encryptedPdfBytes, pdfBytes, pngBytes } from './testing/fixtureFiles';
import { packageTexts } from './testing/pdfPageText';

const pdfBlob = async (title: string, pages: number) => new Blob([(await pdfBytes(title, pages)) as Uint8Array<ArrayBuffer>]);

function fileOf(name: string, bytes: Uint8Array): ChosenFile {
  return { name, type: '', size: bytes.length, arrayBuffer: async () => bytes.slice().buffer };
}

/** Records uploads; refuses none, answers a URL per path. */
function recordingStorage() {
  const uploads: { path: string; bytes: Uint8Array; contentType: string; metadata?: Record<string, string> }[] = [];
  const storage: UploadPort = {
    async upload(path, bytes, contentType, metadata) {
      uploads.push({ path, bytes, contentType, ...(metadata ? { metadata } : {}) });
      return `http://storage.test/${encodeURIComponent(path)}`;
    },
  };
  return { uploads, storage };
}

const user = { displayName: 'Ana María Ortiz', email: 'Ana@Hudson.example', phoneNumber: '+1 212 555 0100' };

async function signedForm(): Promise<ApplicationForm> {
  const form = emptyForm(user, new Date('2026-12-16T12:00:00Z'));
  form.confirmReservationIntakeOnly = form.confirmStelvoDispatchAuthority = form.confirmAgreementReview = true;
  Object.assign(form.agreementSubmission, {
    legalCompanyName: 'Hudson Crown Inc.',
    entityJurisdiction: 'New York',
    businessAddress: 'Calle Señor 5, Bogotá 北',
    authorizedRepresentativeTitle: 'President',
    signatureName: 'ana maría ortiz',
    electronicSignatureConsent: true,
  });
  const portrait = await pngBytes(1000, 2000);
  for (const [index, key] of DOCUMENT_KEYS.entries()) {
    // The PNG is named scan.pdf: its bytes decide that it is an image.
    form.requiredDocuments[key] = index === 1 ? fileOf('scan.pdf', portrait) : fileOf(`${key}.pdf`, await pdfBytes(key, 2));
  }
  return form;
}

describe('draft save', () => {
  it('uploads changed documents with their digest and reuses unchanged ones', async () => {
    const form = emptyForm(user);
    form.requiredDocuments.filing_receipt = fileOf('receipt.pdf', await pdfBytes('r', 1));
    form.requiredDocuments.signed_w9 = fileOf('w9.png', await pngBytes(4, 4));
    form.agreementSubmission.signatureName = 'Ana María Ortiz';
    const { uploads, storage } = recordingStorage();
    const bodies: unknown[] = [];
    const ports = { storage, now: () => 1765843200000, put: async (_id: string, body: unknown) => (bodies.push(body), { draft: body as StoredDraft }) };
    const request = { email: user.email, profileId: 'p 1', applicationId: null, documentationRemediation: false, form, known: {} };

    const first = await saveDraft(request, ports);
    expect(uploads.map((upload) => upload.path)).toEqual([
      'users/ana@hudson.example/agreements/commercial-partner-drafts/p-1/filing_receipt-1765843200000-receipt.pdf',
      'users/ana@hudson.example/agreements/commercial-partner-drafts/p-1/signed_w9-1765843200000-w9.png',
    ]);
    expect(uploads[1]).toMatchObject({ contentType: 'image/png', metadata: { documentKey: 'signed_w9' } });
    expect(uploads[1]?.metadata?.sha256).toBe(await sha256Hex(uploads[1]!.bytes));
    expect((bodies[0] as { agreementSubmission: { signatureName: string } }).agreementSubmission.signatureName).toBe('');

    // Same files again: nothing is uploaded; a changed file is uploaded alone.
    await saveDraft({ ...request, known: first.documents }, ports);
    expect(uploads).toHaveLength(2);
    form.requiredDocuments.signed_w9 = fileOf('w9.png', await pngBytes(5, 4));
    const third = await saveDraft({ ...request, known: first.documents }, ports);
    expect(uploads).toHaveLength(3);
    expect(third.documents.filing_receipt).toBe(first.documents.filing_receipt);
  });

  it('needs the account e-mail', async () => {
    const { storage } = recordingStorage();
    const put = async () => {
      throw new Error('not expected');
    };
    await expect(
      saveDraft({ email: '  ', profileId: 'p', applicationId: null, documentationRemediation: false, form: emptyForm(user), known: {} }, { storage, put, now: Date.now }),
    ).rejects.toThrow('Your authenticated company email is required to save this draft.');
  });
});

describe('draft restore', () => {
  const stored = { key: 'signed_w9' as const, storagePath: 'p', downloadUrl: 'http://s/w9', fileName: 'w9.pdf', contentType: 'application/pdf', size: 3, sha256: 'x' };
  const draft: StoredDraft = { applicationId: null, documentationRemediation: false, requiredDocuments: [stored, { ...stored, key: 'unknown' as never }] };

  it.each<[string, Response | Error, string | null]>([
    ['the same bytes', new Response(new Uint8Array([1, 2, 3])), null],
    ['an error status', new Response('gone', { status: 404 }), 'w9.pdf could not be restored from the saved draft.'],
    ['a network failure', new Error('offline'), 'w9.pdf could not be restored from the saved draft.'],
    ['another size', new Response(new Uint8Array([1, 2])), 'w9.pdf changed after the draft was saved. Upload it again.'],
  ])('fetches each catalog document without credentials: %s', async (_what, answer, failure) => {
    const requests: [string, RequestInit | undefined][] = [];
    const fetcher = (async (url: string, init?: RequestInit) => {
      requests.push([url, init]);
      if (answer instanceof Error) throw answer;
      return answer;
    }) as typeof fetch;
    const restored = restoreDraft('p1', '', false, { load: async () => draft, fetch: fetcher });
    if (failure) {
      await expect(restored).rejects.toThrow(failure);
    } else {
      const result = await restored;
      expect(result?.files.signed_w9).toMatchObject({ name: 'w9.pdf', type: 'application/pdf', size: 3 });
      expect(result?.documents).toEqual({ signed_w9: stored });
    }
    expect(requests).toEqual([['http://s/w9', { credentials: 'omit' }]]);
  });

  it('restores nothing for another application or mode', async () => {
    const refuse = (async () => {
      throw new Error('not expected');
    }) as typeof fetch;
    expect(await restoreDraft('p1', 'a1', false, { load: async () => draft, fetch: refuse })).toBeNull();
    expect(await restoreDraft('p1', '', true, { load: async () => draft, fetch: refuse })).toBeNull();
    expect(await restoreDraft('p1', '', false, { load: async () => null, fetch: refuse })).toBeNull();
  });
});

describe('submission', () => {
  async function submitWith(form: ApplicationForm, agreement: Response) {
    const { uploads, storage } = recordingStorage();
    const posted: Record<string, unknown>[] = [];
    const application = await submitApplication(
      { email: user.email, profileId: 'p1', profileName: 'Hudson Crown', documentationRemediation: false, form, agreementUrl: '/agreement.pdf' },
      {
        storage,
        fetch: (async () => agreement) as unknown as typeof fetch,
        now: () => 1765886400000,
        post: async (body) => (posted.push(body as Record<string, unknown>), { application: { id: 'a1', status: 'pending_review' } }),
      },
    );
    return { application, uploads, posted };
  }

  it('builds, uploads and sends one signed package', async () => {
    const form = await signedForm();
    const { application, uploads, posted } = await submitWith(form, new Response(await pdfBlob('Agreement', 8)));
    expect(application.id).toBe('a1');
    expect(uploads).toHaveLength(1);
    const [upload] = uploads;
    expect(upload?.path).toBe('users/ana@hudson.example/agreements/commercial-partner/1765886400000-commercial-partner-ana-mar-a-ortiz-2026-12-16.pdf');
    expect(upload?.contentType).toBe('application/pdf');

    const body = posted[0] as { requiredDocuments: { key: string; contentType: string; sha256: string }[]; signedAgreement: Record<string, unknown> };
    expect(body.requiredDocuments.map((entry) => entry.key)).toEqual(DOCUMENT_KEYS);
    expect(body.requiredDocuments[1]?.contentType).toBe('image/png');
    expect(body.signedAgreement).toMatchObject({
      sha256: await sha256Hex(upload!.bytes),
      attachmentCount: 7,
      generatedAt: 1765886400000,
      contentType: 'application/pdf',
      attachmentManifestSha256: await manifestDigest(body.requiredDocuments),
    });

    const document = await PDFDocument.load(upload!.bytes);
    expect(document.getTitle()).toBe('STELVO Master Commercial Partner Agreement');
    expect(document.getAuthor()).toBe('STELVO INC.');
    // 8 agreement pages, 1 details page, 6 PDFs × (cover + 2 pages), the image's cover and page, the signature.
    expect(document.getPageCount()).toBe(8 + 1 + 6 * 3 + 2 + 1);
    const texts = await packageTexts(upload!.bytes);
    expect(texts[8]).toEqual(expect.arrayContaining(['AGREEMENT SUBMISSION DETAILS', 'Calle Senor 5, Bogota ?']));
    expect(texts[12]).toEqual(expect.arrayContaining(['PROFILE ATTACHMENT', 'IRS EIN verification', 'File: scan.pdf']));
    expect([texts[10], texts[11]]).toEqual([['filing_receipt page 1'], ['filing_receipt page 2']]);
    expect(texts.at(-1)).toEqual(expect.arrayContaining(['ELECTRONIC SIGNATURE', 'ana maria ortiz', 'Signed: 2026-12-16']));
  });

  it.each<[string, () => Promise<Response>, (form: ApplicationForm) => Promise<void>, string]>([
    ['the agreement is missing', async () => new Response('no', { status: 404 }), async () => {}, 'The agreement document could not be loaded.'],
    ['the agreement is not a PDF', async () => new Response('<html>'), async () => {}, 'The agreement URL did not return a PDF.'],
    [
      'an attachment is encrypted',
      async () => new Response(await pdfBlob('Agreement', 8)),
      async (form) => {
        form.requiredDocuments.signed_w9 = fileOf('locked.pdf', await encryptedPdfBytes());
      },
      'encrypted',
    ],
    [
      'a document is missing',
      async () => new Response(await pdfBlob('Agreement', 8)),
      async (form) => {
        delete form.requiredDocuments.corporate_authority;
      },
      `Missing: ${DOCUMENT_CATALOG[3]?.title}.`,
    ],
  ])('stops before anything is sent when %s', async (_what, agreement, change, message) => {
    const form = await signedForm();
    await change(form);
    const { storage, uploads } = recordingStorage();
    const post = async () => {
      throw new Error('not expected');
    };
    await expect(
      submitApplication(
        { email: user.email, profileId: 'p1', profileName: '', documentationRemediation: false, form, agreementUrl: '/a.pdf' },
        { storage, post, now: Date.now, fetch: (async () => agreement()) as unknown as typeof fetch },
      ),
    ).rejects.toThrow(message);
    expect(uploads).toHaveLength(0);
  });
});
