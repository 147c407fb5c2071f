/**
 * The report as a landscape PDF table: Helvetica 8 pt, columns as wide as their widest text,
 * pages widened for wide tables, 23 rows a page. A text the standard font cannot encode fails
 * the export with pdf-lib's own message.
 */
import type { PDFFont } from 'pdf-lib';

export const PAGE_HEIGHT = 595;
export const MIN_PAGE_WIDTH = 842;
const MARGIN = 28;
const FONT_SIZE = 8;
const ROW_HEIGHT = 18;
const HEADING_Y = 481;
const HEADING_HEIGHT = 22;
export const ROWS_PER_PAGE = Math.max(1, Math.floor((PAGE_HEIGHT - 92 - 56 - 22) / ROW_HEIGHT));

const COLOURS = {
  navy: [0.08, 0.15, 0.32],
  slate: [0.36, 0.42, 0.56],
  band: [0.9, 0.93, 0.98],
  stripe: [0.97, 0.98, 1.0],
  ink: [0.17, 0.2, 0.29],
} as const;

export interface PdfTable {
  headings: string[];
  rows: string[][];
}

export interface PdfLayout {
  columnWidths: number[];
  columnX: number[];
  tableWidth: number;
  pageWidth: number;
  pages: string[][][];
}

/** White space runs collapsed to one space, trimmed. */
export function pdfText(text: string): string {
  return text.replace(/\s+/g, ' ').trim();
}

export function layoutPdfTable(
  table: PdfTable,
  measureHeading: (text: string) => number,
  measureCell: (text: string) => number,
): PdfLayout {
  const columnWidths = table.headings.map((heading, index) => {
    let widest = Math.max(72, measureHeading(heading));
    for (const row of table.rows) widest = Math.max(widest, measureCell(row[index] ?? ''));
    return widest + 12;
  });
  const columnX: number[] = [];
  let x = MARGIN;
  for (const width of columnWidths) {
    columnX.push(x);
    x += width;
  }
  const tableWidth = columnWidths.reduce((sum, width) => sum + width, 0);
  const pages: string[][][] = [];
  for (let start = 0; start < table.rows.length; start += ROWS_PER_PAGE) pages.push(table.rows.slice(start, start + ROWS_PER_PAGE));
  if (pages.length === 0) pages.push([]);
  return { columnWidths, columnX, tableWidth, pageWidth: Math.max(MIN_PAGE_WIDTH, tableWidth + 56), pages };
}

export interface PdfHeader {
  from: string;
  to: string;
  timeZone: string;
  rowCount: number;
  generatedAt: Date;
}

/** "3/14/25, 7:05 PM", with the plain spaces the standard font can encode. */
export function shortDateTime(date: Date): string {
  return new Intl.DateTimeFormat('en-US', { dateStyle: 'short', timeStyle: 'short' }).format(date).replace(/[\u202f\u00a0]/g, ' ');
}

export async function buildReportPdf(table: PdfTable, header: PdfHeader): Promise<Uint8Array> {
  const { PDFDocument, StandardFonts, rgb } = await import('pdf-lib');
  const colour = (name: keyof typeof COLOURS) => rgb(...(COLOURS[name] as unknown as [number, number, number]));
  const document = await PDFDocument.create();
  const regular: PDFFont = await document.embedFont(StandardFonts.Helvetica);
  const bold: PDFFont = await document.embedFont(StandardFonts.HelveticaBold);
  const clean: PdfTable = { headings: table.headings.map(pdfText), rows: table.rows.map((row) => row.map(pdfText)) };
  const layout = layoutPdfTable(
    clean,
    (text) => bold.widthOfTextAtSize(text, FONT_SIZE),
    (text) => regular.widthOfTextAtSize(text, FONT_SIZE),
  );
  const subtitle = `${header.from} to ${header.to} (${header.timeZone}) · Rows ${header.rowCount} · Generated ${shortDateTime(header.generatedAt)}`;
  layout.pages.forEach((rows, pageIndex) => {
    const page = document.addPage([layout.pageWidth, PAGE_HEIGHT]);
    page.drawText('Reservations report', { x: MARGIN, y: 555, size: 18, font: bold, color: colour('navy') });
    page.drawText(subtitle, { x: MARGIN, y: 537, size: 9, font: regular, color: colour('slate') });
    page.drawText(`Page ${pageIndex + 1}/${layout.pages.length}`, { x: MARGIN, y: 523, size: 8, font: regular, color: colour('slate') });
    page.drawRectangle({ x: MARGIN, y: HEADING_Y, width: layout.tableWidth, height: HEADING_HEIGHT, color: colour('band') });
    clean.headings.forEach((heading, column) => {
      page.drawText(heading, { x: layout.columnX[column]! + 6, y: 489, size: FONT_SIZE, font: bold, color: colour('navy') });
    });
    rows.forEach((row, k) => {
      const y = HEADING_Y - ROW_HEIGHT * (k + 1);
      if (k % 2 === 0) page.drawRectangle({ x: MARGIN, y, width: layout.tableWidth, height: ROW_HEIGHT, color: colour('stripe') });
      row.forEach((cell, column) => {
        if (cell) page.drawText(cell, { x: layout.columnX[column]! + 6, y: y + 6, size: FONT_SIZE, font: regular, color: colour('ink') });
      });
    });
  });
  return document.save({ useObjectStreams: false });
}
