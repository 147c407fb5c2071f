// The pure layout of the signed package: text the standard Helvetica can always draw, line
// wrapping, how the submission details fall onto pages, and where an image page puts its image.
import type { ManifestEntry } from './commercialDocuments';

export const WRAP_WIDTH = 78;
export const DETAILS_TOP = 678;
export const DETAILS_BOTTOM = 48;

/** Typographic quotes and dashes simplified, accents dropped, anything else outside ASCII "?". */
export function pdfSafeText(value: unknown): string {
  const text = value === null || value === undefined ? '' : String(value);
  if (text === '') return '-';
  return text
    .replace(/[‘’]/g, "'")
    .replace(/[“”]/g, '"')
    .replace(/[–—]/g, '-')
    .normalize('NFKD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^\x20-\x7e]/g, '?');
}

/**
 * Words filled into lines of at most 78 characters (a longer word keeps its own line). The text
 * is split at white space, line breaks included, before each word is made PDF-safe, so a line
 * break separates words instead of becoming "?".
 */
export function wrapLines(value: unknown, width = WRAP_WIDTH): string[] {
  const text = value === null || value === undefined ? '' : String(value);
  const words = text
    .split(/\s+/)
    .filter((word) => word !== '')
    .map((word) => pdfSafeText(word));
  const lines: string[] = [];
  let line = '';
  for (const word of words) {
    const next = line === '' ? word : `${line} ${word}`;
    if (line !== '' && next.length > width) {
      lines.push(line);
      line = word;
    } else {
      line = next;
    }
  }
  if (line !== '') lines.push(line);
  return lines.length > 0 ? lines : ['-'];
}

export interface DetailsSubmission {
  legalCompanyName: string;
  dbaName: string;
  entityJurisdiction: string;
  businessAddress: string;
  authorizedRepresentativeName: string;
  authorizedRepresentativeTitle: string;
  authorizedRepresentativeEmail: string;
  authorizedRepresentativePhone: string;
}

export interface DetailRow {
  label: string;
  value: string;
}

export function detailRows(submission: DetailsSubmission, profileName: string, manifest: readonly ManifestEntry[]): DetailRow[] {
  return [
    { label: 'Legal company name', value: submission.legalCompanyName },
    { label: 'DBA / trade name', value: submission.dbaName || 'Not provided' },
    { label: 'Jurisdiction of organization', value: submission.entityJurisdiction },
    { label: 'Business address', value: submission.businessAddress },
    { label: 'Authorized representative', value: submission.authorizedRepresentativeName },
    { label: 'Representative title', value: submission.authorizedRepresentativeTitle },
    { label: 'Representative email', value: submission.authorizedRepresentativeEmail },
    { label: 'Representative phone', value: submission.authorizedRepresentativePhone },
    { label: 'Tied company profile', value: profileName || 'Company profile' },
    {
      label: 'Required company documents',
      value: manifest.map((entry) => `${entry.key}: ${entry.fileName} · SHA-256 ${entry.sha256}`).join('\n'),
    },
  ];
}

export interface PlacedLine {
  text: string;
  y: number;
  label: boolean;
}

/**
 * The details pages: each row is a grey label and its wrapped lines; a row that would run below
 * the bottom margin starts a continued page at the top.
 */
export function paginateDetails(rows: readonly DetailRow[]): PlacedLine[][] {
  let page: PlacedLine[] = [];
  const pages: PlacedLine[][] = [page];
  let y = DETAILS_TOP;
  for (const row of rows) {
    const lines = wrapLines(row.value);
    if (y - (26 + 13 * lines.length) < DETAILS_BOTTOM && page.length > 0) {
      page = [];
      pages.push(page);
      y = DETAILS_TOP;
    }
    page.push({ text: pdfSafeText(row.label), y, label: true });
    y -= 14;
    for (const line of lines) {
      page.push({ text: line, y, label: false });
      y -= 13;
    }
    y -= 8;
  }
  return pages;
}

/** The image drawn centred in the 524 × 680 box at (44, 40), never enlarged. */
export function imagePlacement(width: number, height: number): { x: number; y: number; width: number; height: number; scale: number } {
  const scale = Math.min(524 / width, 680 / height, 1);
  return {
    scale,
    width: width * scale,
    height: height * scale,
    x: 44 + (524 - width * scale) / 2,
    y: 40 + (680 - height * scale) / 2,
  };
}
