// Deleting from the resource editor against the local cloud: a company profile with an approved
// commercial-partner application shows the blocker and cannot be confirmed; one whose
// application arrives after the preflight is refused by the server, whose blockers replace the
// impact lists; once that application is rejected the profile goes with its covered areas when
// its exact name is typed; and a tax goes without typing anything.
import { createHash } from 'node:crypto';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { adminRest, type AdminRest } from './resources-admin-rest';
import { signInThroughForm, startWorkspace, stopWorkspace, type WorkspaceRun } from './support/workspace';
import { repoRoot } from './support/sdkHarnessBuild';

const screenshots = join(repoRoot, 'tests/e2e/artifacts');
let run: WorkspaceRun | undefined;
let admin: AdminRest;
let page: Page;
let blockedId = '';
let freeId = '';

const documentKeys = [
  'filing_receipt',
  'ein_verification',
  'certificate_of_incorporation',
  'corporate_authority',
  'signer_photo_id',
  'signed_w9',
  'business_address_proof',
];

/**
 * Submits a commercial-partner application for a profile through the company API, as the
 * partner dialog would once its package is signed and stored; answers the application's id.
 */
async function submitApplication(profileId: string): Promise<string> {
  const email = run!.cloud.adminEmail;
  const documents = documentKeys.map((key, index) => ({
    key,
    fileName: `${key}.pdf`,
    contentType: 'application/pdf',
    size: 1024,
    sha256: String(index + 1).repeat(64),
  }));
  const manifest = `[${documents.map((document) => `{"key":${JSON.stringify(document.key)},"sha256":${JSON.stringify(document.sha256)}}`).join(',')}]`;
  const answer = (await admin.callApi('POST', 'commercial-partners/applications', {
    companyProfileId: profileId,
    confirmReservationIntakeOnly: true,
    confirmStelvoDispatchAuthority: true,
    confirmAgreementReview: true,
    notes: '',
    documentationRemediation: false,
    agreementSubmission: {
      legalCompanyName: 'Harbor Limo Inc.',
      dbaName: '',
      entityJurisdiction: 'New York',
      businessAddress: '1 Pier St, New York, NY 10001',
      authorizedRepresentativeName: 'Dana Reyes',
      authorizedRepresentativeTitle: 'President',
      authorizedRepresentativeEmail: email,
      authorizedRepresentativePhone: '+1 212 555 0100',
      signatureName: 'Dana Reyes',
      signatureDate: '2026-12-16',
      electronicSignatureConsent: true,
    },
    requiredDocuments: documents,
    signedAgreement: {
      storagePath: `users/${email}/agreements/commercial-partner/${profileId}-package.pdf`,
      downloadUrl: 'http://127.0.0.1/package.pdf',
      fileName: 'package.pdf',
      contentType: 'application/pdf',
      sha256: '0'.repeat(64),
      generatedAt: Date.now(),
      attachmentCount: 7,
      attachmentManifestSha256: createHash('sha256').update(manifest).digest('hex'),
    },
  })) as { application?: { id?: string } };
  const id = answer.application?.id;
  if (!id) throw new Error(`The submission answered no application id: ${JSON.stringify(answer)}`);
  return id;
}

/** Decides an application through the local cloud's review hook. */
async function review(applicationId: string, status: 'approved' | 'rejected'): Promise<void> {
  const answer = await fetch(`${run!.cloud.url}/__tovra/test/commercial-partners/review`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ tenantEmail: run!.cloud.adminEmail, applicationId, status }),
  });
  expect(answer.status, await answer.text()).toBe(200);
}

/** Creates a company profile through the company API, as the profile editor's save does. */
async function createProfile(companyProfile: Record<string, unknown>): Promise<string> {
  const answer = (await admin.callApi('POST', 'company-profiles/create', { uid: admin.uid, companyProfile, areas: [] })) as { id: string };
  return answer.id;
}

beforeAll(async () => {
  run = await startWorkspace({ cloud: { testHooks: true } });
  admin = await adminRest(run.cloud);
  blockedId = await createProfile({ name: 'E2E Partner Profile', timeZone: 'America/New_York' });
  freeId = await createProfile({
    name: 'E2E Harbor Limo',
    timeZone: 'America/New_York',
    serviceTypes: ['s1', 's2'],
    webwidget: { websiteDomain: 'harbor.example' },
  });
  await admin.commit([
    { set: `${admin.tenant('company-profiles', freeId)}/areas/a1`, record: { name: 'Harbor district' } },
    { set: `${admin.tenant('company-profiles', freeId)}/areas/a2`, record: { name: 'Old town' } },
    { set: admin.tenant('taxes', 'e2e-tax'), record: { name: 'E2E Harbor fee', type: 'fixed', value: 4 } },
  ]);
  await review(await submitApplication(blockedId), 'approved');
  page = await run.browser.context.newPage();
  await signInThroughForm(page, run.cloud);
  await mkdir(screenshots, { recursive: true });
}, 600_000);

afterAll(async () => {
  await stopWorkspace(run);
});

const eventually = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 20_000 });
const modal = () => page.locator('[data-testid=delete-confirmation]');
const confirmButton = () => modal().locator('.delete-modal__confirm');

async function openDelete(kind: string, id: string): Promise<void> {
  await page.goto(`${run!.cloud.url}/#/resources/${kind}/${id}`);
  await page.waitForSelector(`.resource-editor[data-resource="${kind}"][data-loading="false"]`);
  await page.click('.resource-editor__delete');
  await modal().locator('h2').waitFor();
}

async function gone(path: string): Promise<boolean> {
  return admin.read(path).then(
    () => false,
    () => true,
  );
}

describe('resource deletion', () => {
  it('shows the blocker of a company profile with an approved partnership and cannot be confirmed', async () => {
    await openDelete('companyProfiles', blockedId);
    expect(await modal().locator('h2').textContent()).toBe('Permanently delete company profile?');
    const blockers = modal().locator('[data-test=delete-blockers]');
    await blockers.waitFor();
    expect(await blockers.textContent()).toContain('Deletion blocked');
    expect(await blockers.textContent()).toContain('This company profile is an approved commercial partner.');
    expect(await modal().locator('input').count()).toBe(0);
    expect(await confirmButton().isDisabled()).toBe(true);
    await page.screenshot({ path: join(screenshots, 'resource-deletion-blocked.png') });
    await page.keyboard.press('Escape');
    await eventually(() => modal().count()).toBe(0);
    expect(await gone(admin.tenant('company-profiles', blockedId))).toBe(false);
  });

  it('deletes a free company profile with its areas once its exact name is typed, after a refusal for a late blocker', async () => {
    await openDelete('companyProfiles', freeId);
    const preserved = modal().locator('[data-test=delete-preserved]');
    await preserved.waitFor();
    expect(await preserved.locator('li').allTextContents()).toEqual([
      '0 owner reservations and their saved company-profile snapshots',
      'Shared service types (2), vehicle types (0), and merchant accounts (0)',
    ]);
    expect(await modal().locator('[data-test=delete-removed] li').allTextContents()).toEqual([
      '2 covered-area records',
      '0 dispatcher profile mirrors and 0 mirrored reservations',
      '0 auto-booker profile links',
    ]);
    expect((await modal().locator('[data-test=delete-domain]').textContent())?.trim()).toBe(
      'Domain access for harbor.example will be removed only when no other company profile uses it.',
    );
    expect(await modal().locator('label span').first().textContent()).toBe('Type E2E Harbor Limo to confirm');
    await eventually(() => page.evaluate(() => document.activeElement?.tagName)).toBe('INPUT');
    await page.fill('[data-testid=delete-confirmation] input', 'e2e harbor limo');
    expect(await confirmButton().isDisabled()).toBe(true);
    await page.fill('[data-testid=delete-confirmation] input', ' E2E Harbor Limo ');
    expect(await confirmButton().isDisabled()).toBe(false);
    await page.screenshot({ path: join(screenshots, 'resource-deletion-impact.png') });

    // An application submitted since the preflight: the server refuses and names it.
    const late = await submitApplication(freeId);
    await confirmButton().click();
    const blockers = modal().locator('[data-test=delete-blockers]');
    await blockers.waitFor();
    expect(await blockers.textContent()).toContain('A commercial-partner application for this company profile is under review.');
    expect(await modal().locator('[data-test=delete-preserved]').count()).toBe(0);
    expect(await modal().locator('[role=alert]').textContent()).toContain('This company profile cannot be deleted yet.');
    expect(await confirmButton().isDisabled()).toBe(true);
    await page.screenshot({ path: join(screenshots, 'resource-deletion-refused.png') });
    expect(await gone(admin.tenant('company-profiles', freeId))).toBe(false);

    await review(late, 'rejected');
    await modal().locator('button:has-text("Cancel")').click();
    await eventually(() => modal().count()).toBe(0);
    await page.click('.resource-editor__delete');
    await modal().locator('input').waitFor();
    await page.fill('[data-testid=delete-confirmation] input', 'E2E Harbor Limo');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.resource-list[data-resource="companyProfiles"]');
    expect(await gone(admin.tenant('company-profiles', freeId))).toBe(true);
    expect(await admin.list(admin.tenant('company-profiles', freeId), 'areas')).toEqual([]);
  });

  it('deletes a tax without typing anything', async () => {
    await openDelete('taxes', 'e2e-tax');
    expect(await modal().locator('h2').textContent()).toBe('Delete tax or fee?');
    expect(await modal().locator('.delete-modal__description').textContent()).toBe('This permanently removes “E2E Harbor fee”. This action cannot be undone.');
    expect(await modal().locator('input').count()).toBe(0);
    await confirmButton().click();
    await page.waitForSelector('.resource-list[data-resource="taxes"]');
    expect(await gone(admin.tenant('taxes', 'e2e-tax'))).toBe(true);
  });
});
