// The program's fixed data: the seven required documents in catalog order, the limits, the
// statuses with their texts, and the settings (review desk, operator base, guidance links).

export const LARGEST_DOCUMENT_BYTES = 15 * 1024 * 1024;
export const LARGEST_DOCUMENTS_TOTAL_BYTES = 40 * 1024 * 1024;
export const LARGEST_PACKAGE_BYTES = 50 * 1024 * 1024;
export const REQUIRED_DOCUMENT_COUNT = 7;

/** Served by the host with the rest of the front end; a release supplies the legal text. */
export const AGREEMENT_ASSET_PATH =
  '/docs/legal/commercial-partners/STELVO_Master_Commercial_Partner_Agreement_FINAL_EN_WEB.pdf';

export const ACCEPTED_FILE_TYPES = 'application/pdf,image/jpeg,image/png,.pdf,.jpg,.jpeg,.png';

export type DocumentKey =
  | 'filing_receipt'
  | 'ein_verification'
  | 'certificate_of_incorporation'
  | 'corporate_authority'
  | 'signer_photo_id'
  | 'signed_w9'
  | 'business_address_proof';

export interface GuidanceLink {
  label: string;
  url: string;
}

export interface CatalogDocument {
  key: DocumentKey;
  title: string;
  detail: string;
  operatorRequirement: boolean;
  links: GuidanceLink[];
  sample?: string;
}

// The guidance addresses are settings of the build; these are the official pages.
const env = import.meta.env;
function setting(value: string | undefined, fallback: string): string {
  return value && value.trim() !== '' ? value.trim() : fallback;
}

export const REVIEW_ADDRESS = setting(env.VITE_OPERATOR_REVIEW_EMAIL, 'operator@tovra.local').toLowerCase();
export const OPERATOR_BASE_LICENSE = setting(env.VITE_OPERATOR_BASE_LICENSE, 'B00001');

export const DOCUMENT_CATALOG: readonly CatalogDocument[] = [
  {
    key: 'filing_receipt',
    title: 'Filing Receipt',
    detail: 'Upload the official filing receipt issued for the company formation filing.',
    operatorRequirement: false,
    links: [{ label: 'New York Department of State — corporation filing and receipt guidance', url: 'https://dos.ny.gov/corporations' }],
  },
  {
    key: 'ein_verification',
    title: 'IRS EIN verification',
    detail: 'Upload CP575, an EIN Verification Notice, Letter 147C, or an equivalent official IRS confirmation.',
    operatorRequirement: false,
    links: [{ label: 'IRS Business Tax Account — EIN verification notice', url: 'https://www.irs.gov/businesses/business-tax-account' }],
  },
  {
    key: 'certificate_of_incorporation',
    title: 'Certificate of Incorporation',
    detail: 'Upload the filed Certificate of Incorporation for the applying corporation.',
    operatorRequirement: false,
    links: [{ label: 'New York Department of State — Certificate of Incorporation', url: 'https://dos.ny.gov/certificate-incorporation-business-corporation' }],
  },
  {
    key: 'corporate_authority',
    title: 'Corporate Resolution / Certificate of Authority',
    detail:
      'Upload a corporate record authorizing the named representative to execute the Master Commercial Partner Agreement with STELVO INC. and act for the corporation in connection with it.',
    operatorRequirement: true,
    links: [
      { label: 'New York Business Corporation Law § 708 — board action', url: 'https://www.nysenate.gov/legislation/laws/BSC/708' },
      { label: 'Officer authority', url: 'https://www.nysenate.gov/legislation/laws/BSC/715' },
    ],
    sample:
      '“[Corporation] hereby authorizes [Name], [Title], to execute the Master Commercial Partner Agreement with STELVO INC. and to act as the Corporation’s authorized representative in connection with that Agreement.”',
  },
  {
    key: 'signer_photo_id',
    title: 'Government-issued photo ID of authorized signer',
    detail:
      'Upload a current driver license, passport, or other federal or state government-issued photo ID matching the authorized representative.',
    operatorRequirement: true,
    links: [{ label: 'New York DMV ID-82 — proofs of identity', url: 'https://dmv.ny.gov/forms/id82.pdf' }],
  },
  {
    key: 'signed_w9',
    title: 'Signed corporation Form W-9',
    detail:
      'Upload a signed W-9 showing the legal business name, DBA when applicable, federal tax classification, EIN, address, and authorized signature.',
    operatorRequirement: false,
    links: [{ label: 'IRS — current Form W-9 and instructions', url: 'https://www.irs.gov/forms-pubs/about-form-w-9' }],
  },
  {
    key: 'business_address_proof',
    title: 'Proof of Business Address',
    detail:
      'Upload a recent utility bill, lease, corporate bank statement, or other reasonable business document, especially when the operating address differs from state records.',
    operatorRequirement: true,
    links: [{ label: 'New York Department of State — entity records and address guidance', url: 'https://apps.dos.ny.gov/publicInquiry/' }],
  },
];

export const DOCUMENT_KEYS: readonly DocumentKey[] = DOCUMENT_CATALOG.map((row) => row.key);

export function isDocumentKey(key: unknown): key is DocumentKey {
  return typeof key === 'string' && (DOCUMENT_KEYS as readonly string[]).includes(key);
}

export type ApplicationStatus = 'pending_review' | 'approved' | 'rejected' | 'resignature_required' | 'disapproved';

export const STATUS_TEXTS: Record<ApplicationStatus, { label: string; message: string }> = {
  pending_review: { label: 'Pending review', message: `The signed application is waiting for review by ${REVIEW_ADDRESS}.` },
  approved: { label: 'Agreement approved', message: '' },
  rejected: {
    label: 'Needs correction',
    message: 'Review notes were provided. Correct the application and submit a newly signed package.',
  },
  resignature_required: {
    label: 'Re-signature required',
    message: 'Review the revised DBA or business address and provide a new electronic signature.',
  },
  disapproved: {
    label: 'Disapproved',
    message: 'This Commercial Partner relationship has ended; historical agreements remain preserved.',
  },
};

export const PACKAGE_TITLE = 'STELVO Master Commercial Partner Agreement';
export const PACKAGE_AUTHOR = 'STELVO INC.';
export const PACKAGE_SUBJECT = 'Electronically signed agreement submission';
