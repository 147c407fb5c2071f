// The application form and the records around it: the form's start state, the draft and
// application bodies, the signature and submit rules, which application is current or may be
// resubmitted, and the texts the card and the details show.
import {
  DOCUMENT_KEYS,
  OPERATOR_BASE_LICENSE,
  STATUS_TEXTS,
  type ApplicationStatus,
  type DocumentKey,
} from './commercialCatalog';
import type { ChosenDocuments, ManifestEntry } from './commercialDocuments';

export interface BusinessAddressDetails {
  provider: 'google_places';
  placeId: string | null;
  formattedAddress: string;
  postalCode: string;
  latitude: number | null;
  longitude: number | null;
}

export interface AgreementSubmission {
  legalCompanyName: string;
  dbaName: string;
  entityJurisdiction: string;
  businessAddress: string;
  businessAddressDetails: BusinessAddressDetails | null;
  authorizedRepresentativeName: string;
  authorizedRepresentativeTitle: string;
  authorizedRepresentativeEmail: string;
  authorizedRepresentativePhone: string;
  signatureName: string;
  signatureDate: string;
  electronicSignatureConsent: boolean;
}

export interface ApplicationForm {
  confirmReservationIntakeOnly: boolean;
  confirmStelvoDispatchAuthority: boolean;
  confirmAgreementReview: boolean;
  notes: string;
  agreementSubmission: AgreementSubmission;
  requiredDocuments: ChosenDocuments;
}

export interface StoredDraftDocument {
  key: DocumentKey;
  storagePath: string;
  downloadUrl: string;
  fileName: string;
  contentType: string;
  size: number;
  sha256: string;
}

export interface SignedAgreementRecord {
  storagePath: string;
  downloadUrl: string;
  fileName: string;
  contentType: 'application/pdf';
  sha256: string;
  generatedAt: number;
  attachmentCount: number;
  attachmentManifestSha256: string;
}

export interface CommercialApplication {
  id: string;
  status?: string;
  companyProfileId?: string;
  companyProfileName?: string;
  submittedAt?: unknown;
  requiredDocuments?: { key?: string; fileName?: string; size?: number; downloadUrl?: string }[];
  agreement?: { submission?: Partial<AgreementSubmission>; signedDocument?: { downloadUrl?: string } };
  notes?: string;
  reviewNotes?: string;
  dispatchingBase?: { legalBusinessName?: string; baseLicenseNumber?: string };
  payment?: { tlcFunctionsEnabled?: boolean; status?: string };
}

export interface SessionIdentity {
  displayName?: string | null;
  email?: string | null;
  phoneNumber?: string | null;
}

/** Today's date in UTC as YYYY-MM-DD. */
export function todayUtc(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

export function emptyForm(user: SessionIdentity, now: Date = new Date()): ApplicationForm {
  return {
    confirmReservationIntakeOnly: false,
    confirmStelvoDispatchAuthority: false,
    confirmAgreementReview: false,
    notes: '',
    agreementSubmission: {
      legalCompanyName: '',
      dbaName: '',
      entityJurisdiction: '',
      businessAddress: '',
      businessAddressDetails: null,
      authorizedRepresentativeName: user.displayName ?? '',
      authorizedRepresentativeTitle: '',
      authorizedRepresentativeEmail: user.email ?? '',
      authorizedRepresentativePhone: user.phoneNumber ?? '',
      signatureName: '',
      signatureDate: todayUtc(now),
      electronicSignatureConsent: false,
    },
    requiredDocuments: {},
  };
}

/** A stored submission merged over the form's, with the account's e-mail and no signature. */
export function mergeSubmission(
  form: AgreementSubmission,
  stored: Partial<AgreementSubmission> | undefined,
  user: SessionIdentity,
  now: Date = new Date(),
): AgreementSubmission {
  const merged: AgreementSubmission = { ...form };
  for (const [name, value] of Object.entries(stored ?? {})) {
    if (!(name in form)) continue;
    const start = form[name as keyof AgreementSubmission];
    if (name === 'businessAddressDetails') merged.businessAddressDetails = value && typeof value === 'object' ? (value as BusinessAddressDetails) : null;
    else if (typeof value === typeof start) (merged as unknown as Record<string, unknown>)[name] = value;
  }
  return {
    ...merged,
    authorizedRepresentativeEmail: user.email ?? '',
    signatureName: '',
    signatureDate: todayUtc(now),
    electronicSignatureConsent: false,
  };
}

function trimmedSubmission(submission: AgreementSubmission): AgreementSubmission {
  const copy = { ...submission };
  for (const [name, value] of Object.entries(copy)) {
    if (typeof value === 'string') (copy as unknown as Record<string, unknown>)[name] = value.trim();
  }
  return copy;
}

export function draftBody(
  form: ApplicationForm,
  applicationId: string | null,
  documentationRemediation: boolean,
  documents: readonly StoredDraftDocument[],
) {
  return {
    applicationId: applicationId || null,
    documentationRemediation,
    confirmReservationIntakeOnly: form.confirmReservationIntakeOnly,
    confirmStelvoDispatchAuthority: form.confirmStelvoDispatchAuthority,
    confirmAgreementReview: form.confirmAgreementReview,
    notes: form.notes.trim(),
    // Drafts never carry a signature.
    agreementSubmission: { ...trimmedSubmission(form.agreementSubmission), signatureName: '', signatureDate: '', electronicSignatureConsent: false },
    requiredDocuments: [...documents],
  };
}

export function applicationBody(
  companyProfileId: string,
  form: ApplicationForm,
  documentationRemediation: boolean,
  manifest: readonly ManifestEntry[],
  signedAgreement: SignedAgreementRecord,
) {
  return {
    companyProfileId,
    confirmReservationIntakeOnly: form.confirmReservationIntakeOnly,
    confirmStelvoDispatchAuthority: form.confirmStelvoDispatchAuthority,
    confirmAgreementReview: form.confirmAgreementReview,
    notes: form.notes.trim(),
    agreementSubmission: trimmedSubmission(form.agreementSubmission),
    documentationRemediation,
    requiredDocuments: [...manifest],
    signedAgreement,
  };
}

/** Both names given and different after trimming and lower-casing. */
export function signatureMismatch(submission: Pick<AgreementSubmission, 'signatureName' | 'authorizedRepresentativeName'>): boolean {
  const signature = submission.signatureName.trim().toLowerCase();
  const representative = submission.authorizedRepresentativeName.trim().toLowerCase();
  return signature !== '' && representative !== '' && signature !== representative;
}

const requiredTexts = [
  'legalCompanyName',
  'entityJurisdiction',
  'businessAddress',
  'authorizedRepresentativeName',
  'authorizedRepresentativeTitle',
  'authorizedRepresentativeEmail',
  'authorizedRepresentativePhone',
  'signatureName',
  'signatureDate',
] as const;

export function canSubmit(form: ApplicationForm, companyProfileId: string): boolean {
  const submission = form.agreementSubmission;
  return (
    companyProfileId !== '' &&
    form.confirmReservationIntakeOnly &&
    form.confirmStelvoDispatchAuthority &&
    form.confirmAgreementReview &&
    DOCUMENT_KEYS.every((key) => Boolean(form.requiredDocuments[key])) &&
    submission.electronicSignatureConsent &&
    !signatureMismatch(submission) &&
    requiredTexts.every((name) => submission[name].trim() !== '')
  );
}

const currentStatuses = new Set(['pending_review', 'resignature_required', 'approved']);

/** The first application that is under review, awaiting a signature or approved; else the first. */
export function currentApplication<T extends CommercialApplication>(applications: readonly T[]): T | null {
  return applications.find((application) => currentStatuses.has(application.status ?? '')) ?? applications[0] ?? null;
}

export function lacksDocument(application: CommercialApplication): boolean {
  const documents = Array.isArray(application.requiredDocuments) ? application.requiredDocuments : [];
  return DOCUMENT_KEYS.some((key) => !documents.some((entry) => entry?.key === key));
}

/** Approved applications without every document are corrected in documentation remediation. */
export function needsRemediation(application: CommercialApplication): boolean {
  return application.status === 'approved' && lacksDocument(application);
}

export function canResubmit(application: CommercialApplication): boolean {
  const status = application.status ?? '';
  return ['rejected', 'resignature_required', 'disapproved'].includes(status) || needsRemediation(application);
}

export function activationText(application: CommercialApplication): string {
  const payment = application.payment ?? {};
  if (payment.tlcFunctionsEnabled === true) return 'TLC functions active';
  const status = String(payment.status ?? '').toLowerCase();
  if (status === 'funded' || status === 'funded_activation_pending') return 'Deposit funded · TLC activation pending';
  if (status === 'payment_pending') return 'Payment processing · TLC inactive';
  return 'Payment required before TLC activation';
}

export function statusLabel(status: string | undefined): string {
  if (status && status in STATUS_TEXTS) return STATUS_TEXTS[status as ApplicationStatus].label;
  return status || 'Unknown';
}

export function statusMessage(application: CommercialApplication): string {
  const status = application.status ?? '';
  if (status === 'approved') return activationText(application);
  if (status in STATUS_TEXTS) return STATUS_TEXTS[status as ApplicationStatus].message;
  return 'Review the current application details.';
}

export function dispatchingBaseText(application: CommercialApplication): string {
  const base = application.dispatchingBase ?? {};
  return `${base.legalBusinessName || 'STELVO INC.'} · ${base.baseLicenseNumber || OPERATOR_BASE_LICENSE}`;
}

/** Seconds when the value has them, else the value read as a date; "Not recorded" otherwise. */
export function submittedText(value: unknown): string {
  let date: Date | null = null;
  if (value && typeof value === 'object') {
    const record = value as { seconds?: unknown; _seconds?: unknown; toDate?: () => Date };
    const seconds = typeof record.seconds === 'number' ? record.seconds : record._seconds;
    if (typeof seconds === 'number') date = new Date(seconds * 1000);
    else if (typeof record.toDate === 'function') date = record.toDate();
  } else if (typeof value === 'number' || (typeof value === 'string' && value.trim() !== '')) {
    date = new Date(value);
  }
  if (!date || Number.isNaN(date.getTime())) return 'Not recorded';
  return date.toLocaleString('en-US', { dateStyle: 'medium', timeStyle: 'short' });
}

/** The draft restore's first rule: same application (as text) and same remediation mode. */
export function draftMatches(
  draft: { applicationId?: unknown; documentationRemediation?: unknown } | null | undefined,
  applicationId: string,
  documentationRemediation: boolean,
): boolean {
  if (!draft) return false;
  const storedId = draft.applicationId === null || draft.applicationId === undefined ? '' : String(draft.applicationId);
  return storedId === applicationId && Boolean(draft.documentationRemediation) === documentationRemediation;
}

/** The returned application first, replacing one with the same id. */
export function withApplicationFirst<T extends { id: string }>(applications: readonly T[], application: T): T[] {
  return [application, ...applications.filter((entry) => entry.id !== application.id)];
}
