// The documents of an application: what a file is (by its first bytes, never its name), the
// size limits, the SHA-256 of each, the manifest and its digest, and where files are stored.
import {
  DOCUMENT_CATALOG,
  LARGEST_DOCUMENT_BYTES,
  LARGEST_DOCUMENTS_TOTAL_BYTES,
  type DocumentKey,
} from './commercialCatalog';

export type AcceptedContentType = 'application/pdf' | 'image/jpeg' | 'image/png';

/** "application/pdf" for "%PDF-", PNG and JPEG by their signatures; anything else is refused. */
export function detectContentType(bytes: Uint8Array): AcceptedContentType | null {
  const pdf = [0x25, 0x50, 0x44, 0x46, 0x2d];
  if (bytes.length >= 5 && pdf.every((value, index) => bytes[index] === value)) return 'application/pdf';
  if (bytes.length >= 4 && bytes[0] === 137 && bytes[1] === 80 && bytes[2] === 78 && bytes[3] === 71) return 'image/png';
  if (bytes.length >= 2 && bytes[0] === 255 && bytes[1] === 216) return 'image/jpeg';
  return null;
}

/** Lower-case hexadecimal SHA-256 (Web Crypto, present in Chromium and Node). */
export async function sha256Hex(data: Uint8Array | string): Promise<string> {
  const bytes = typeof data === 'string' ? new TextEncoder().encode(data) : data;
  const digest = await crypto.subtle.digest('SHA-256', bytes as Uint8Array<ArrayBuffer>);
  return Array.from(new Uint8Array(digest), (value) => value.toString(16).padStart(2, '0')).join('');
}

/** A file as the form holds it: a browser File or anything with its name, type, size and bytes. */
export interface ChosenFile {
  name: string;
  type: string;
  size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export type ChosenDocuments = Partial<Record<DocumentKey, ChosenFile | null>>;

export interface PreparedDocument {
  key: DocumentKey;
  title: string;
  file: ChosenFile;
  bytes: Uint8Array;
  fileName: string;
  contentType: AcceptedContentType;
  size: number;
  sha256: string;
}

export interface ManifestEntry {
  key: DocumentKey;
  fileName: string;
  contentType: AcceptedContentType;
  size: number;
  sha256: string;
}

export function countChosen(documents: ChosenDocuments): number {
  return DOCUMENT_CATALOG.filter((row) => documents[row.key]).length;
}

/**
 * Checks the chosen files in catalog order and prepares each: size, running total, detected type
 * and digest. The first failure stops the walk with its message.
 */
export async function prepareDocuments(documents: ChosenDocuments, requireAll: boolean): Promise<PreparedDocument[]> {
  if (requireAll) {
    const missing = DOCUMENT_CATALOG.filter((row) => !documents[row.key]).map((row) => row.title);
    if (missing.length > 0) throw new Error(`Attach all required company documents. Missing: ${missing.join(', ')}.`);
  }
  const prepared: PreparedDocument[] = [];
  let total = 0;
  for (const row of DOCUMENT_CATALOG) {
    const file = documents[row.key];
    if (!file) continue;
    if (!(file.size >= 1 && file.size <= LARGEST_DOCUMENT_BYTES)) {
      throw new Error(`${row.title} must be between 1 byte and 15 MB.`);
    }
    total += file.size;
    if (total > LARGEST_DOCUMENTS_TOTAL_BYTES) throw new Error('The attached documents must total 40 MB or less.');
    const bytes = new Uint8Array(await file.arrayBuffer());
    const contentType = detectContentType(bytes);
    if (!contentType) throw new Error(`${row.title} must be a valid PDF, JPEG, or PNG file.`);
    prepared.push({
      key: row.key,
      title: row.title,
      file,
      bytes,
      fileName: (file.name || row.title).slice(0, 300),
      contentType,
      size: bytes.length,
      sha256: await sha256Hex(bytes),
    });
  }
  return prepared;
}

export function manifestOf(prepared: readonly PreparedDocument[]): ManifestEntry[] {
  return prepared.map(({ key, fileName, contentType, size, sha256 }) => ({ key, fileName, contentType, size, sha256 }));
}

/** SHA-256 of the compact JSON [{"key","sha256"}] in catalog order, key first. */
export function manifestDigest(manifest: readonly { key: string; sha256: string }[]): Promise<string> {
  return sha256Hex(JSON.stringify(manifest.map(({ key, sha256 }) => ({ key, sha256 }))));
}

/** "" for 0 bytes, "{n} KB" below 1 MiB (at least 1), else "{x} MB" with one decimal. */
export function fileSizeText(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return '';
  if (bytes < 1024 * 1024) return `${Math.max(1, Math.round(bytes / 1024))} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

/** Runs of characters outside letters, digits, ".", "_" and "-" become one "-"; never empty. */
export function storageSafeName(text: string, fallback = 'document'): string {
  const source = (text || fallback).trim();
  const safe = source
    .replace(/[^A-Za-z0-9._-]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 100);
  return safe || fallback;
}

/** The e-mail folder segment: trimmed, lower-cased, "/" and "\" replaced by "-". */
export function emailSegment(email: string | null | undefined): string {
  return (email ?? '').trim().toLowerCase().replace(/[/\\]/g, '-');
}

export function draftDocumentPath(email: string, profileId: string, key: DocumentKey, fileName: string, nowMs: number): string {
  const profile = storageSafeName(profileId, 'company-profile');
  return `users/${email}/agreements/commercial-partner-drafts/${profile}/${key}-${Math.floor(nowMs)}-${storageSafeName(fileName)}`;
}

export function packageFileName(signatureName: string, signatureDate: string): string {
  return `commercial-partner-${storageSafeName(signatureName)}-${signatureDate}.pdf`;
}

export function packagePath(email: string, fileName: string, nowMs: number): string {
  return `users/${email}/agreements/commercial-partner/${Math.floor(nowMs)}-${fileName}`;
}
