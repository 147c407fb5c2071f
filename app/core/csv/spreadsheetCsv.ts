/**
 * CSV for spreadsheets. A text cell that a spreadsheet would run as a formula (one that begins
 * with "=", "@", a tab or a carriage return, or with "+" or "-" not followed by a digit) is
 * prefixed with an apostrophe, so amounts, coordinates ("-73.98") and phone numbers ("+1 212 …")
 * stay as they are while "=HYPERLINK(…)" stays text.
 *
 * Files submitted to authorities (the TLC trip records) must stay byte for byte as defined and
 * never go through this module.
 */

const FORMULA_START = /^(?:[=@\t\r]|[+-](?![0-9]))/;

export function spreadsheetSafeText(text: string): string {
  return FORMULA_START.test(text) ? `'${text}` : text;
}

/** One quoted cell; numbers are written as they are, texts neutralised first. */
export function spreadsheetCsvCell(value: string | number | null | undefined): string {
  if (value === null || value === undefined) return '""';
  const text = typeof value === 'number' ? String(value) : spreadsheetSafeText(value);
  return `"${text.replace(/"/g, '""')}"`;
}

/** Every cell quoted, lines joined by a line feed, no byte order mark and no final line feed. */
export function buildSpreadsheetCsv(rows: ReadonlyArray<ReadonlyArray<string | number | null | undefined>>): string {
  return rows.map((row) => row.map(spreadsheetCsvCell).join(',')).join('\n');
}
