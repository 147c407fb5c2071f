import { describe, expect, it } from 'vitest';
import { buildSpreadsheetCsv, spreadsheetSafeText } from './spreadsheetCsv';

describe('spreadsheetSafeText', () => {
  it.each([
    ['=HYPERLINK("http://x")', `'=HYPERLINK("http://x")`],
    ['@SUM(A1)', `'@SUM(A1)`],
    ['\tcmd', `'\tcmd`],
    ['\rcmd', `'\rcmd`],
    ['+cmd', `'+cmd`],
    ['-cmd', `'-cmd`],
    ['-', `'-`],
    ['-73.98', '-73.98'],
    ['+1 212 555 0100', '+1 212 555 0100'],
    ['Plain text', 'Plain text'],
    ['', ''],
    ['a=b', 'a=b'],
  ])('%j → %j', (given, expected) => {
    expect(spreadsheetSafeText(given)).toBe(expected);
  });
});

describe('buildSpreadsheetCsv', () => {
  it('quotes every cell, doubles quotes, keeps numbers and joins with line feeds', () => {
    expect(buildSpreadsheetCsv([['Name', 'Total'], ['Ann "A"', 12.5], ['=1+1', null]])).toBe(
      '"Name","Total"\n"Ann ""A""","12.5"\n"\'=1+1",""',
    );
  });
});
