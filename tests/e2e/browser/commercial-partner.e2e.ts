// The commercial partner program in the built workspace against a seeded local cloud: attach the
// seven documents, save a draft, reopen it (restored, never signed), sign and submit; the signed
// package in Storage is read back with pdf-lib; the review hook approves it and the card follows.
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { PDFDocument } from 'pdf-lib';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DOCUMENT_KEYS } from '../../../app/partners/commercial/commercialCatalog';
import { pdfBytes, pngBytes } from '../../../app/partners/commercial/testing/fixtureFiles';
import { packageTexts } from '../../../app/partners/commercial/testing/pdfPageText';
import { repoRoot } from './support/sdkHarnessBuild';
import { signInThroughForm, startWorkspace, stopWorkspace, type WorkspaceRun } from './support/workspace';

const screenshots = join(repoRoot, 'tests/e2e/artifacts');
const webApiKey = 'local-cloud-web-api-key-0000000000000000';

let run: WorkspaceRun;

beforeAll(async () => {
  await mkdir(screenshots, { recursive: true });
  run = await startWorkspace({ cloud: { testHooks: true } });
}, 600_000);

afterAll(async () => stopWorkspace(run));

async function idToken(): Promise<string> {
  const answer = await fetch(`${run.cloud.url}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=${webApiKey}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: run.cloud.adminEmail, password: run.cloud.adminPassword, returnSecureToken: true }),
  });
  return ((await answer.json()) as { idToken: string }).idToken;
}

interface StoredApplication {
  id: string;
  status: string;
  requiredDocuments: { key: string; sha256: string }[];
  agreement: { signedDocument: { downloadUrl: string; sha256: string; attachmentCount: number } };
}

async function applications(): Promise<StoredApplication[]> {
  const answer = await fetch(`${run.cloud.url}/tovra-local/us-central1/api/commercial-partners/applications`, {
    headers: { Authorization: `Bearer ${await idToken()}` },
  });
  return ((await answer.json()) as { applications: StoredApplication[] }).applications;
}

/** A 100 × 100 JPEG drawn by the browser itself. */
async function jpegBytes(page: Page): Promise<Buffer> {
  const dataUrl = await page.evaluate(() => {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 100;
    const context = canvas.getContext('2d')!;
    context.fillStyle = '#d8aa1d';
    context.fillRect(0, 0, 100, 100);
    return canvas.toDataURL('image/jpeg', 0.9);
  });
  return Buffer.from(dataUrl.split(',')[1] ?? '', 'base64');
}

const dialog = (page: Page) => page.locator('[data-testid=commercial-dialog]');
const cardStatus = (page: Page) => page.textContent('[data-testid=commercial-card]');

describe('commercial partner program', () => {
  it('saves a draft without the signature, submits one signed package and follows the review', async () => {
    const page = await run.browser.context.newPage();
    await page.setViewportSize({ width: 1440, height: 1000 });
    await signInThroughForm(page, run.cloud);
    await page.goto(`${run.cloud.url}/#/partners/commercial-program`);
    await page.locator('[data-testid=commercial-card] button', { hasText: 'Start application' }).click();
    await dialog(page).locator('h3', { hasText: 'Apply as a Commercial Partner' }).waitFor();
    await page.locator('[data-testid=commercial-form]').waitFor();

    // Seven small generated files: PDFs of two pages, a PNG named scan.pdf, a JPEG.
    const files = new Map<string, { name: string; mimeType: string; buffer: Buffer }>();
    for (const key of DOCUMENT_KEYS) files.set(key, { name: `${key}.pdf`, mimeType: 'application/pdf', buffer: Buffer.from(await pdfBytes(key, 2)) });
    files.set('ein_verification', { name: 'scan.pdf', mimeType: 'application/pdf', buffer: Buffer.from(await pngBytes(1000, 2000)) });
    files.set('signer_photo_id', { name: 'id-card.jpg', mimeType: 'image/jpeg', buffer: await jpegBytes(page) });
    for (const [key, file] of files) await page.setInputFiles(`[data-testid=commercial-file-${key}]`, file);
    expect(await page.textContent('[data-testid=commercial-attached]')).toBe('7 / 7 attached');
    const profileId = await page.inputValue('[data-testid=commercial-profile]');

    const form = page.locator('[data-testid=commercial-form]');
    await form.locator('input[name=legalCompanyName]').fill('Hudson Crown Livery Inc.');
    await form.locator('input[name=entityJurisdiction]').fill('New York');
    await form.locator('.place-field input, input[placeholder^="Street address"]').first().fill('12 Calle Señor, Bogotá 北');
    await form.locator('input[name=authorizedRepresentativeName]').fill('Ana María Ortiz');
    await form.locator('input[name=authorizedRepresentativeTitle]').fill('President');
    await form.locator('input[name=authorizedRepresentativePhone]').fill('+1 212 555 0100');
    for (const name of ['confirmReservationIntakeOnly', 'confirmStelvoDispatchAuthority', 'confirmAgreementReview'])
      await form.locator(`input[name=${name}]`).check();
    await form.locator('input[name=signatureName]').fill('Someone Else');
    expect(await form.textContent()).toContain('Signature must exactly match “Ana María Ortiz”.');
    await form.locator('input[name=electronicSignatureConsent]').check();
    expect(await dialog(page).locator('button', { hasText: 'Submit for review' }).isDisabled()).toBe(true);

    await dialog(page).locator('button', { hasText: 'Save draft' }).click();
    await expect.poll(() => page.textContent('[data-testid=commercial-success]'), { timeout: 30_000 }).toContain('Draft saved with 7 of 7 documents.');
    await page.screenshot({ path: join(screenshots, 'commercial-form.png'), fullPage: false });

    // The stored draft: no signature, and Storage answers the desktop window's origin, so the
    // restore can fetch each download URL without credentials.
    const draftAnswer = await fetch(`${run.cloud.url}/tovra-local/us-central1/api/commercial-partners/drafts/${encodeURIComponent(profileId)}`, {
      headers: { Authorization: `Bearer ${await idToken()}` },
    });
    const { draft } = (await draftAnswer.json()) as {
      draft: { agreementSubmission: Record<string, unknown>; requiredDocuments: { downloadUrl: string; size: number }[] };
    };
    expect(draft.agreementSubmission).toMatchObject({ signatureName: '', signatureDate: '', electronicSignatureConsent: false });
    expect(draft.requiredDocuments).toHaveLength(7);
    const stored = await fetch(draft.requiredDocuments[0]!.downloadUrl, { headers: { Origin: 'app://localhost' } });
    expect(stored.headers.get('access-control-allow-origin')).toBe('app://localhost');
    expect((await stored.arrayBuffer()).byteLength).toBe(draft.requiredDocuments[0]!.size);

    // Reopen: everything but the signature comes back, fetched again from Storage.
    await page.reload();
    await page.locator('[data-testid=commercial-card] button', { hasText: 'Start application' }).click();
    await page.locator('[data-testid=commercial-draft-note]').waitFor({ timeout: 30_000 });
    expect(await page.textContent('[data-testid=commercial-attached]')).toBe('7 / 7 attached');
    expect(await form.locator('input[name=legalCompanyName]').inputValue()).toBe('Hudson Crown Livery Inc.');
    expect(await form.locator('input[name=confirmAgreementReview]').isChecked()).toBe(true);
    expect(await form.locator('input[name=signatureName]').inputValue()).toBe('');
    expect(await form.locator('input[name=electronicSignatureConsent]').isChecked()).toBe(false);
    expect(await form.textContent()).toContain('scan.pdf');

    await form.locator('input[name=signatureName]').fill('ana maría ortiz');
    await form.locator('input[name=electronicSignatureConsent]').check();
    await dialog(page).locator('button', { hasText: 'Submit for review' }).click();
    await expect
      .poll(() => dialog(page).textContent(), { timeout: 60_000 })
      .toContain('Commercial Partner application submitted for review.');
    expect(await dialog(page).textContent()).toContain('Pending review');
    await page.screenshot({ path: join(screenshots, 'commercial-details.png') });

    // The package as stored: the agreement, details, seven attachments and the signature page.
    const [application] = await applications();
    expect(application?.status).toBe('pending_review');
    const signed = application!.agreement.signedDocument;
    const bytes = new Uint8Array(await (await fetch(signed.downloadUrl)).arrayBuffer());
    const digest = Buffer.from(await crypto.subtle.digest('SHA-256', bytes)).toString('hex');
    expect(digest).toBe(signed.sha256);
    const document = await PDFDocument.load(bytes);
    expect(document.getTitle()).toBe('STELVO Master Commercial Partner Agreement');
    // 8 agreement pages, 1 details page, 5 PDFs × (cover + 2), 2 images × (cover + image), the signature.
    expect(document.getPageCount()).toBe(8 + 1 + 5 * 3 + 2 * 2 + 1);
    const texts = await packageTexts(bytes);
    expect(texts[0]?.join(' ')).toContain('PLACEHOLDER');
    expect(texts[8]).toEqual(expect.arrayContaining(['AGREEMENT SUBMISSION DETAILS', '12 Calle Senor, Bogota ?']));
    expect(texts.filter((page) => page[0] === 'PROFILE ATTACHMENT' && page.some((text) => text.startsWith('File: '))).length).toBe(7);
    expect(texts.flat()).toEqual(expect.arrayContaining(['File: scan.pdf', 'File: id-card.jpg', 'signed_w9 page 2']));
    expect(texts.at(-1)).toEqual(expect.arrayContaining(['ELECTRONIC SIGNATURE', 'ana maria ortiz', 'Electronic signature']));

    await dialog(page).locator('button', { hasText: 'Close' }).last().click();
    expect(await cardStatus(page)).toContain('Pending review');

    const review = await fetch(`${run.cloud.url}/__tovra/test/commercial-partners/review`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ tenantEmail: run.cloud.adminEmail, applicationId: application!.id, status: 'approved', paymentStatus: 'funded' }),
    });
    expect(review.status, await review.text()).toBe(200);
    await page.reload();
    await expect.poll(() => cardStatus(page), { timeout: 20_000 }).toContain('Agreement approved');
    expect(await cardStatus(page)).toContain('Deposit funded · TLC activation pending');
    await page.screenshot({ path: join(screenshots, 'commercial-approved.png') });
  }, 180_000);
});
