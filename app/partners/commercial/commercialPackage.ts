// The signed agreement package: the embedded agreement, the submission details, every document
// (a PDF's pages copied, an image on its own page) and the signature page, as one PDF.
// pdf-lib is loaded on first use; its own messages (an encrypted attachment) reach the caller.
import type { PDFDocument as PdfDocument, PDFFont, PDFPage } from 'pdf-lib';
import { LARGEST_PACKAGE_BYTES, PACKAGE_AUTHOR, PACKAGE_SUBJECT, PACKAGE_TITLE } from './commercialCatalog';
import type { ManifestEntry, PreparedDocument } from './commercialDocuments';
import { detailRows, imagePlacement, paginateDetails, pdfSafeText, type DetailsSubmission } from './commercialPdfLayout';

export interface PackageInput {
  agreement: Uint8Array;
  submission: DetailsSubmission & { signatureName: string; signatureDate: string };
  profileName: string;
  documents: readonly PreparedDocument[];
  manifest: readonly ManifestEntry[];
}

const PDF_MAGIC = [0x25, 0x50, 0x44, 0x46, 0x2d];

/** Fetches the agreement from the program's own origin and checks that it is a PDF. */
export async function fetchAgreement(url: string, fetcher: typeof fetch = fetch): Promise<Uint8Array> {
  let response: Response;
  try {
    response = await fetcher(url);
  } catch {
    throw new Error('The agreement document could not be loaded.');
  }
  if (!response.ok) throw new Error('The agreement document could not be loaded.');
  const bytes = new Uint8Array(await response.arrayBuffer());
  if (!PDF_MAGIC.every((value, index) => bytes[index] === value)) throw new Error('The agreement URL did not return a PDF.');
  return bytes;
}

export async function buildSignedPackage(input: PackageInput): Promise<Uint8Array> {
  const { PDFDocument, StandardFonts, rgb } = await import('pdf-lib');
  const darkBlue = rgb(0.02, 0.29, 0.52);
  const ink = rgb(0.08, 0.1, 0.14);
  const grey = rgb(0.36, 0.4, 0.46);

  const document: PdfDocument = await PDFDocument.load(input.agreement);
  document.setTitle(PACKAGE_TITLE);
  document.setAuthor(PACKAGE_AUTHOR);
  document.setSubject(PACKAGE_SUBJECT);
  const regular: PDFFont = await document.embedFont(StandardFonts.Helvetica);
  const bold: PDFFont = await document.embedFont(StandardFonts.HelveticaBold);

  const framedPage = (heading: string, subheading?: string): PDFPage => {
    const page = document.addPage([612, 792]);
    page.drawRectangle({ x: 0, y: 0, width: 612, height: 792, color: rgb(1, 1, 1) });
    page.drawText(pdfSafeText(heading), { x: 44, y: 742, size: 15, font: bold, color: darkBlue });
    if (subheading) page.drawText(pdfSafeText(subheading), { x: 44, y: 718, size: 9, font: regular, color: ink });
    page.drawLine({ start: { x: 44, y: 704 }, end: { x: 568, y: 704 }, thickness: 1, color: darkBlue });
    return page;
  };

  const rows = detailRows(input.submission, input.profileName, input.manifest);
  paginateDetails(rows).forEach((lines, index) => {
    const page = framedPage(
      'AGREEMENT SUBMISSION DETAILS',
      index === 0 ? 'STELVO Master Commercial Partner Agreement' : 'STELVO Master Commercial Partner Agreement (continued)',
    );
    for (const line of lines) {
      if (line.label) page.drawText(line.text, { x: 44, y: line.y, size: 8, font: bold, color: grey });
      else page.drawText(line.text, { x: 44, y: line.y, size: 10, font: regular, color: ink });
    }
  });

  // One after another in catalog order, so only one attachment is parsed at a time.
  for (const attachment of input.documents) {
    const cover = framedPage('PROFILE ATTACHMENT', attachment.title);
    cover.drawText(pdfSafeText(`File: ${attachment.fileName}`), { x: 44, y: 676, size: 10, font: regular, color: ink });
    if (attachment.contentType === 'application/pdf') {
      const source = await PDFDocument.load(attachment.bytes);
      const pages = await document.copyPages(source, source.getPageIndices());
      for (const page of pages) document.addPage(page);
    } else {
      const page = framedPage('PROFILE ATTACHMENT', attachment.title);
      const image =
        attachment.contentType === 'image/png' ? await document.embedPng(attachment.bytes) : await document.embedJpg(attachment.bytes);
      const placed = imagePlacement(image.width, image.height);
      page.drawImage(image, { x: placed.x, y: placed.y, width: placed.width, height: placed.height });
    }
  }

  const signature = framedPage('ELECTRONIC SIGNATURE', 'STELVO Master Commercial Partner Agreement');
  signature.drawText(pdfSafeText(input.submission.signatureName), { x: 44, y: 128, size: 14, font: bold, color: darkBlue });
  signature.drawLine({ start: { x: 44, y: 118 }, end: { x: 390, y: 118 }, thickness: 0.8, color: ink });
  signature.drawText('Electronic signature', { x: 44, y: 101, size: 8, font: regular, color: grey });
  signature.drawText(pdfSafeText(`Signed: ${input.submission.signatureDate}`), { x: 420, y: 128, size: 10, font: regular, color: ink });

  const bytes = await document.save({ useObjectStreams: false });
  if (bytes.length > LARGEST_PACKAGE_BYTES) throw new Error('The complete agreement package is larger than 50 MB.');
  return bytes;
}
