// The program's server work: the company API's applications and drafts, and the files in Cloud
// Storage (draft documents with their digest, the signed package). Each flow takes its ports so
// the reuse and restore rules are tested without a server.
import { getDownloadURL, ref, uploadBytes } from 'firebase/storage';
import { apiClient } from '../../core/api/apiClient';
import { firebaseStorage } from '../../core/firebaseStorage';
import { isDocumentKey, REQUIRED_DOCUMENT_COUNT, type DocumentKey } from './commercialCatalog';
import {
  draftDocumentPath,
  emailSegment,
  manifestDigest,
  manifestOf,
  packageFileName,
  packagePath,
  prepareDocuments,
  sha256Hex,
  type ChosenDocuments,
  type ChosenFile,
  type PreparedDocument,
} from './commercialDocuments';
import {
  applicationBody,
  draftBody,
  draftMatches,
  type ApplicationForm,
  type CommercialApplication,
  type SignedAgreementRecord,
  type StoredDraftDocument,
} from './commercialForm';
import { buildSignedPackage, fetchAgreement } from './commercialPackage';

export interface StoredDraft {
  applicationId?: string | null;
  documentationRemediation?: boolean;
  confirmReservationIntakeOnly?: boolean;
  confirmStelvoDispatchAuthority?: boolean;
  confirmAgreementReview?: boolean;
  notes?: string;
  agreementSubmission?: Record<string, unknown>;
  requiredDocuments?: StoredDraftDocument[];
}

export type KnownDraftDocuments = Partial<Record<DocumentKey, StoredDraftDocument>>;

export interface UploadPort {
  /** Stores the bytes at the path and answers the object's download URL. */
  upload(path: string, bytes: Uint8Array, contentType: string, customMetadata?: Record<string, string>): Promise<string>;
}

export const storageUpload: UploadPort = {
  async upload(path, bytes, contentType, customMetadata) {
    const object = ref(firebaseStorage(), path);
    const uploaded = await uploadBytes(object, bytes, { contentType, ...(customMetadata ? { customMetadata } : {}) });
    return getDownloadURL(uploaded.ref);
  },
};

export async function loadApplications(): Promise<CommercialApplication[]> {
  const answer = await apiClient.get<{ applications?: unknown }>('commercial-partners/applications');
  const list = answer?.applications;
  return Array.isArray(list) ? (list.filter((entry) => entry && typeof entry === 'object') as CommercialApplication[]) : [];
}

export async function loadDraft(profileId: string): Promise<StoredDraft | null> {
  const answer = await apiClient.get<{ draft?: StoredDraft | null }>(`commercial-partners/drafts/${encodeURIComponent(profileId)}`);
  return answer?.draft && typeof answer.draft === 'object' ? answer.draft : null;
}

function putDraft(profileId: string, body: unknown): Promise<{ draft?: StoredDraft }> {
  return apiClient.put(`commercial-partners/drafts/${encodeURIComponent(profileId)}`, body);
}

export interface DraftSaveRequest {
  email: string | null | undefined;
  profileId: string;
  applicationId: string | null;
  documentationRemediation: boolean;
  form: ApplicationForm;
  known: KnownDraftDocuments;
}

export interface DraftSaveResult {
  draft: StoredDraft | undefined;
  documents: KnownDraftDocuments;
}

/** A stored description still fits the file when digest, size and type all agree. */
export function reusable(stored: StoredDraftDocument | undefined, prepared: PreparedDocument): stored is StoredDraftDocument {
  return Boolean(stored) && stored!.sha256 === prepared.sha256 && stored!.size === prepared.size && stored!.contentType === prepared.contentType;
}

export async function saveDraft(
  request: DraftSaveRequest,
  ports: { storage: UploadPort; put: (profileId: string, body: unknown) => Promise<{ draft?: StoredDraft }>; now: () => number } = {
    storage: storageUpload,
    put: putDraft,
    now: Date.now,
  },
): Promise<DraftSaveResult> {
  const prepared = await prepareDocuments(request.form.requiredDocuments, false);
  const email = emailSegment(request.email);
  if (email === '') throw new Error('Your authenticated company email is required to save this draft.');
  const stored = await Promise.all(
    prepared.map(async (document): Promise<StoredDraftDocument> => {
      const known = request.known[document.key];
      if (reusable(known, document)) return known;
      const storagePath = draftDocumentPath(email, request.profileId, document.key, document.fileName, ports.now());
      const downloadUrl = await ports.storage.upload(storagePath, document.bytes, document.contentType, {
        sha256: document.sha256,
        documentKey: document.key,
      });
      const { key, fileName, contentType, size, sha256 } = document;
      return { key, storagePath, downloadUrl, fileName, contentType, size, sha256 };
    }),
  );
  const answer = await ports.put(
    request.profileId,
    draftBody(request.form, request.applicationId, request.documentationRemediation, stored),
  );
  return { draft: answer?.draft, documents: Object.fromEntries(stored.map((entry) => [entry.key, entry])) };
}

export interface RestoredDraft {
  draft: StoredDraft;
  files: ChosenDocuments;
  documents: KnownDraftDocuments;
}

/** A fetched document as a file with its stored name and type. */
function restoredFile(bytes: Uint8Array, stored: StoredDraftDocument): ChosenFile {
  if (typeof File === 'function') return new File([bytes as Uint8Array<ArrayBuffer>], stored.fileName, { type: stored.contentType });
  return { name: stored.fileName, type: stored.contentType, size: bytes.length, arrayBuffer: async () => bytes.slice().buffer };
}

/**
 * The profile's draft when it belongs to this form (same application, same mode), with every
 * stored document fetched again, without credentials, and checked against its stored size.
 */
export async function restoreDraft(
  profileId: string,
  applicationId: string,
  documentationRemediation: boolean,
  ports: { load: (profileId: string) => Promise<StoredDraft | null>; fetch: typeof fetch } = { load: loadDraft, fetch: (...args) => fetch(...args) },
): Promise<RestoredDraft | null> {
  const draft = await ports.load(profileId);
  if (!draftMatches(draft, applicationId, documentationRemediation)) return null;
  const files: ChosenDocuments = {};
  const documents: KnownDraftDocuments = {};
  const stored = (Array.isArray(draft!.requiredDocuments) ? draft!.requiredDocuments : []).filter((entry) => isDocumentKey(entry?.key));
  await Promise.all(
    stored.map(async (entry) => {
      let response: Response;
      try {
        response = await ports.fetch(entry.downloadUrl, { credentials: 'omit' });
      } catch {
        throw new Error(`${entry.fileName} could not be restored from the saved draft.`);
      }
      if (!response.ok) throw new Error(`${entry.fileName} could not be restored from the saved draft.`);
      const bytes = new Uint8Array(await response.arrayBuffer());
      if (bytes.length !== entry.size) throw new Error(`${entry.fileName} changed after the draft was saved. Upload it again.`);
      files[entry.key] = restoredFile(bytes, entry);
      documents[entry.key] = entry;
    }),
  );
  return { draft: draft!, files, documents };
}

export interface SubmitRequest {
  email: string | null | undefined;
  profileId: string;
  profileName: string;
  documentationRemediation: boolean;
  form: ApplicationForm;
  agreementUrl: string;
}

export interface SubmitPorts {
  storage: UploadPort;
  fetch: typeof fetch;
  post: (body: unknown) => Promise<{ application?: CommercialApplication }>;
  now: () => number;
}

const defaultSubmitPorts: SubmitPorts = {
  storage: storageUpload,
  fetch: (...args) => fetch(...args),
  post: (body) => apiClient.post('commercial-partners/applications', body),
  now: Date.now,
};

/** Builds the package, uploads it, then sends the application; a failure stops the rest. */
export async function submitApplication(request: SubmitRequest, ports: SubmitPorts = defaultSubmitPorts): Promise<CommercialApplication> {
  const prepared = await prepareDocuments(request.form.requiredDocuments, true);
  const manifest = manifestOf(prepared);
  const attachmentManifestSha256 = await manifestDigest(manifest);
  const email = emailSegment(request.email);
  if (email === '') throw new Error('Your authenticated company email is required to submit this application.');

  const submission = request.form.agreementSubmission;
  const agreement = await fetchAgreement(request.agreementUrl, ports.fetch);
  const bytes = await buildSignedPackage({
    agreement,
    submission: {
      ...submission,
      legalCompanyName: submission.legalCompanyName.trim(),
      signatureName: submission.signatureName.trim(),
    },
    profileName: request.profileName,
    documents: prepared,
    manifest,
  });
  const sha256 = await sha256Hex(bytes);
  const generatedAt = ports.now();
  const fileName = packageFileName(submission.signatureName.trim(), submission.signatureDate);
  const storagePath = packagePath(email, fileName, generatedAt);
  const downloadUrl = await ports.storage.upload(storagePath, bytes, 'application/pdf');
  const signedAgreement: SignedAgreementRecord = {
    storagePath,
    downloadUrl,
    fileName,
    contentType: 'application/pdf',
    sha256,
    generatedAt,
    attachmentCount: REQUIRED_DOCUMENT_COUNT,
    attachmentManifestSha256,
  };
  const answer = await ports.post(
    applicationBody(request.profileId, request.form, request.documentationRemediation, manifest, signedAgreement),
  );
  if (!answer?.application || typeof answer.application !== 'object') throw new Error('Unable to submit the Commercial Partner application.');
  return answer.application;
}

