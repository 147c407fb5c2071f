import { describe, expect, it } from 'vitest';
import { DOCUMENT_CATALOG, DOCUMENT_KEYS } from './commercialCatalog';
import type { ChosenFile } from './commercialDocuments';
import {
  activationText,
  applicationBody,
  canResubmit,
  canSubmit,
  currentApplication,
  dispatchingBaseText,
  draftBody,
  draftMatches,
  emptyForm,
  mergeSubmission,
  signatureMismatch,
  statusLabel,
  statusMessage,
  submittedText,
  withApplicationFirst,
  type ApplicationForm,
} from './commercialForm';

const user = { displayName: 'Ana María Ortiz', email: 'ana@hudson.example', phoneNumber: '+1 212 555 0100' };
const now = new Date('2026-12-16T03:00:00Z');
const aFile: ChosenFile = { name: 'x.pdf', type: 'application/pdf', size: 1, arrayBuffer: async () => new ArrayBuffer(1) };

function completeForm(): ApplicationForm {
  const form = emptyForm(user, now);
  form.confirmReservationIntakeOnly = form.confirmStelvoDispatchAuthority = form.confirmAgreementReview = true;
  Object.assign(form.agreementSubmission, {
    legalCompanyName: 'Hudson Crown Inc.',
    entityJurisdiction: 'New York',
    businessAddress: '1 Main St',
    authorizedRepresentativeTitle: 'President',
    signatureName: 'ana maría ortiz',
    electronicSignatureConsent: true,
  });
  for (const key of DOCUMENT_KEYS) form.requiredDocuments[key] = aFile;
  return form;
}

describe('the form', () => {
  it('starts from the session user and today in UTC', () => {
    expect(emptyForm(user, now).agreementSubmission).toMatchObject({
      authorizedRepresentativeName: 'Ana María Ortiz',
      authorizedRepresentativeEmail: 'ana@hudson.example',
      authorizedRepresentativePhone: '+1 212 555 0100',
      signatureDate: '2026-12-16',
      electronicSignatureConsent: false,
    });
  });

  it.each([
    ['same name in lower case', 'ana maría ortiz', 'Ana María Ortiz', false],
    ['surrounding spaces', '  Ana María Ortiz ', 'Ana María Ortiz', false],
    ['another name', 'Ana Ortiz', 'Ana María Ortiz', true],
    ['no signature yet', '', 'Ana María Ortiz', false],
    ['no representative', 'Ana', '', false],
  ])('signature mismatch: %s', (_what, signatureName, authorizedRepresentativeName, mismatch) => {
    expect(signatureMismatch({ signatureName, authorizedRepresentativeName })).toBe(mismatch);
  });

  it.each<[string, (form: ApplicationForm) => void, string, boolean]>([
    ['complete', () => {}, 'p1', true],
    ['no profile', () => {}, '', false],
    ['six documents', (form) => delete form.requiredDocuments.signed_w9, 'p1', false],
    ['an acknowledgement off', (form) => (form.confirmAgreementReview = false), 'p1', false],
    ['no consent', (form) => (form.agreementSubmission.electronicSignatureConsent = false), 'p1', false],
    ['a mismatching signature', (form) => (form.agreementSubmission.signatureName = 'Someone'), 'p1', false],
    ['a blank title', (form) => (form.agreementSubmission.authorizedRepresentativeTitle = '  '), 'p1', false],
    ['no DBA (optional)', (form) => (form.agreementSubmission.dbaName = ''), 'p1', true],
  ])('submit enabled: %s', (_what, change, profile, enabled) => {
    const form = completeForm();
    change(form);
    expect(canSubmit(form, profile)).toBe(enabled);
  });

  it('sends drafts without the signature and applications with it, both trimmed', () => {
    const form = completeForm();
    form.notes = '  four cars ';
    const stored = [{ key: 'filing_receipt' as const, storagePath: 'p', downloadUrl: 'u', fileName: 'f', contentType: 'application/pdf', size: 1, sha256: 'a' }];
    const draft = draftBody(form, '', false, stored);
    expect(draft).toMatchObject({ applicationId: null, documentationRemediation: false, notes: 'four cars', requiredDocuments: stored });
    expect(draft.agreementSubmission).toMatchObject({ signatureName: '', signatureDate: '', electronicSignatureConsent: false });
    expect(draft).not.toHaveProperty('companyProfileId');

    const body = applicationBody('p1', form, true, [], {} as never);
    expect(body.agreementSubmission).toMatchObject({ signatureName: 'ana maría ortiz', signatureDate: '2026-12-16', electronicSignatureConsent: true });
    expect(body).toMatchObject({ companyProfileId: 'p1', documentationRemediation: true, notes: 'four cars' });
    expect(form.agreementSubmission.signatureName).toBe('ana maría ortiz');
  });

  it('restores a stored submission without its signature, consent, date or another e-mail', () => {
    const merged = mergeSubmission(
      emptyForm(user, now).agreementSubmission,
      { legalCompanyName: 'Stored Inc.', signatureName: 'Ana', signatureDate: '2020-01-01', electronicSignatureConsent: true, authorizedRepresentativeEmail: 'old@x.example' },
      user,
      now,
    );
    expect(merged).toMatchObject({
      legalCompanyName: 'Stored Inc.',
      signatureName: '',
      signatureDate: '2026-12-16',
      electronicSignatureConsent: false,
      authorizedRepresentativeEmail: 'ana@hudson.example',
    });
  });

  it.each([
    ['no draft', null, '', false, false],
    ['new application, new form', { applicationId: null, documentationRemediation: false }, '', false, true],
    ['new-application draft, correcting a1', { applicationId: null }, 'a1', false, false],
    ['a1 draft, new application', { applicationId: 'a1' }, '', false, false],
    ['a1 draft, correcting a1', { applicationId: 'a1' }, 'a1', false, true],
    ['remediation differs', { applicationId: 'a1', documentationRemediation: true }, 'a1', false, false],
  ])('draft restore applies: %s', (_what, draft, applicationId, remediation, matches) => {
    expect(draftMatches(draft, applicationId, remediation)).toBe(matches);
  });
});

describe('applications', () => {
  const allDocuments = DOCUMENT_CATALOG.map((row) => ({ key: row.key }));
  const withoutW9 = allDocuments.filter((entry) => entry.key !== 'signed_w9');

  it.each([
    ['the first current one in server order', ['rejected', 'approved', 'pending_review'], 1],
    ['re-signature counts as current', ['disapproved', 'resignature_required'], 1],
    ['else the first', ['rejected', 'disapproved'], 0],
    ['none', [], -1],
  ])('current application: %s', (_what, statuses, index) => {
    const applications = statuses.map((status, i) => ({ id: `a${i}`, status }));
    expect(currentApplication(applications)).toBe(index < 0 ? null : applications[index]);
  });

  it.each([
    ['rejected', allDocuments, true],
    ['resignature_required', allDocuments, true],
    ['disapproved', allDocuments, true],
    ['pending_review', withoutW9, false],
    ['approved', allDocuments, false],
    ['approved', withoutW9, true],
    ['approved', undefined, true],
  ])('%s with %j documents can be resubmitted: %s', (status, requiredDocuments, expected) => {
    expect(canResubmit({ id: 'a', status, requiredDocuments })).toBe(expected);
  });

  it.each([
    [{ tlcFunctionsEnabled: true, status: 'payment_required' }, 'TLC functions active'],
    [{ status: 'FUNDED' }, 'Deposit funded · TLC activation pending'],
    [{ status: 'funded_activation_pending' }, 'Deposit funded · TLC activation pending'],
    [{ status: 'payment_pending' }, 'Payment processing · TLC inactive'],
    [undefined, 'Payment required before TLC activation'],
  ])('activation text for %j', (payment, text) => {
    expect(activationText({ id: 'a', payment })).toBe(text);
    expect(statusMessage({ id: 'a', status: 'approved', payment })).toBe(text);
  });

  it('labels statuses and the dispatching base', () => {
    expect(statusLabel('pending_review')).toBe('Pending review');
    expect(statusLabel('on_hold')).toBe('on_hold');
    expect(statusLabel(undefined)).toBe('Unknown');
    expect(statusMessage({ id: 'a', status: 'on_hold' })).toBe('Review the current application details.');
    expect(dispatchingBaseText({ id: 'a' })).toMatch(/^STELVO INC\. · B\d{5}$/);
    expect(dispatchingBaseText({ id: 'a', dispatchingBase: { legalBusinessName: 'Base', baseLicenseNumber: 'B12345' } })).toBe('Base · B12345');
  });

  it.each([
    [{ seconds: 1765854000 }, true],
    [{ _seconds: 1765854000 }, true],
    [1765854000000, true],
    ['2025-12-16T03:00:00Z', true],
    ['', false],
    ['not a date', false],
    [undefined, false],
  ])('submitted %j', (value, readable) => {
    const text = submittedText(value);
    if (readable) expect(text).toMatch(/^Dec 16, 2025, \d{1,2}:\d{2}\s?[AP]M$/);
    else expect(text).toBe('Not recorded');
  });

  it('puts the returned application first, replacing the same id', () => {
    expect(withApplicationFirst([{ id: 'a' }, { id: 'b' }], { id: 'b' }).map((entry) => entry.id)).toEqual(['b', 'a']);
  });
});
