/** Which files the vehicle gallery, documents and licenses take, and how their dates are kept. */

export const MEGABYTE = 1024 * 1024;
export const GALLERY_LIMIT_BYTES = 15 * MEGABYTE;
export const DOCUMENT_LIMIT_BYTES = 20 * MEGABYTE;

export const GALLERY_REFUSED = 'Only image files up to 15 MB can be added to the vehicle gallery.';
export const DOCUMENT_REFUSED = 'Vehicle documents must be an image or PDF up to 20 MB.';
export const LICENSE_REFUSED = 'Special-license attachments must be an image or PDF up to 20 MB.';
export const ONE_DOCUMENT_FILE = 'Each vehicle document accepts one file. The first dropped file was selected.';

/** The parts of a browser File these rules read. */
export interface FileLike {
  name: string;
  type: string;
  size: number;
  slice?(start: number, end: number): { arrayBuffer(): Promise<ArrayBuffer> };
}

export function acceptGalleryFiles<T extends FileLike>(files: readonly T[]): { taken: T[]; refused: boolean } {
  const taken = files.filter((file) => file.type.startsWith('image/') && file.size <= GALLERY_LIMIT_BYTES);
  return { taken, refused: taken.length !== files.length };
}

const PDF_MAGIC = [0x25, 0x50, 0x44, 0x46, 0x2d]; // "%PDF-"

export function startsLikePdf(bytes: Uint8Array): boolean {
  return PDF_MAGIC.every((byte, index) => bytes[index] === byte);
}

export interface AttachmentKind {
  pdf: boolean;
  image: boolean;
  /** The content type to upload with. */
  contentType: string;
}

/**
 * What a chosen document or license file is, or null when it is refused. A file the browser
 * could not type (some drops carry no type) is taken as a PDF only when its bytes say so.
 */
export async function attachmentKind(file: FileLike): Promise<AttachmentKind | null> {
  if (file.size > DOCUMENT_LIMIT_BYTES) return null;
  const type = file.type.toLowerCase();
  if (type.startsWith('image/')) return { pdf: false, image: true, contentType: file.type };
  if (type === 'application/pdf') return { pdf: true, image: false, contentType: 'application/pdf' };
  if ((type === '' || type === 'application/octet-stream') && file.slice) {
    const head = new Uint8Array(await file.slice(0, PDF_MAGIC.length).arrayBuffer());
    if (startsLikePdf(head)) return { pdf: true, image: false, contentType: 'application/pdf' };
  }
  return null;
}

/** Noon of the chosen day in the computer's time zone, so the day survives any zone shift. */
export function expirationAtNoon(dateText: string): number | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(dateText.trim());
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day, 12, 0, 0, 0);
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return null;
  return date.getTime();
}

/** The local day ("YYYY-MM-DD") of a stored expiration, or "" when there is none. */
export function expirationDateText(expiration: unknown): string {
  const ms = typeof expiration === 'number' ? expiration : typeof expiration === 'string' && expiration.trim() !== '' ? Number(expiration) : NaN;
  if (!Number.isFinite(ms)) return '';
  const date = new Date(ms);
  const pad = (value: number) => String(value).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export interface PreviewSource {
  pending?: { name: string; type: string } | null;
  fileName?: unknown;
  name?: unknown;
  pdf?: unknown;
  contentType?: unknown;
  mimeType?: unknown;
  preview?: string;
  storage?: unknown;
}

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

export function previewName(source: PreviewSource): string {
  return source.pending?.name || text(source.fileName) || text(source.name) || (text(source.storage) ? 'Saved attachment' : '');
}

export function previewIsPdf(source: PreviewSource): boolean {
  if (source.pdf === true) return true;
  const type = source.pending?.type || text(source.contentType) || text(source.mimeType);
  if (type.toLowerCase() === 'application/pdf') return true;
  const joined = [previewName(source), source.preview ?? '', text(source.storage)].join(' ');
  return /\.pdf(\s|$|\?|#)/i.test(joined);
}
