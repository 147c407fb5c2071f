import { describe, expect, it } from 'vitest';
import { detailRows, imagePlacement, paginateDetails, pdfSafeText, wrapLines } from './commercialPdfLayout';

describe('PDF-safe text', () => {
  it.each([
    ['', '-'],
    [null, '-'],
    ['‘Crown’ “Black” Car – NYC — Inc', `'Crown' "Black" Car - NYC - Inc`],
    ['Calle Señor Müller 5, Bogotá', 'Calle Senor Muller 5, Bogota'],
    ['ﬁne ½', 'fine 1?2'],
    ['北京 Office · 2', '?? Office ? 2'],
    ['tab\there', 'tab?here'],
  ])('%j becomes %j', (input, expected) => {
    expect(pdfSafeText(input)).toBe(expected);
  });
});

describe('line wrapping at 78 characters', () => {
  const word = (n: number, c = 'a') => c.repeat(n);
  it.each([
    ['empty', '', ['-']],
    ['white space only', '  \n ', ['-']],
    ['short', 'one  two\nthree', ['one two three']],
    ['exactly 78', `${word(38)} ${word(39)}`, [`${word(38)} ${word(39)}`]],
    ['79 breaks', `${word(39)} ${word(39)}`, [word(39), word(39)]],
    ['an over-long word keeps its line', `x ${word(90)} y`, ['x', word(90), 'y']],
  ])('%s', (_what, text, lines) => {
    expect(wrapLines(text)).toEqual(lines);
  });
});

describe('details pagination', () => {
  const submission = {
    legalCompanyName: 'Hudson Crown Inc.',
    dbaName: '',
    entityJurisdiction: 'New York',
    businessAddress: '1 Main St',
    authorizedRepresentativeName: 'Ana Ortiz',
    authorizedRepresentativeTitle: 'President',
    authorizedRepresentativeEmail: 'ana@example.com',
    authorizedRepresentativePhone: '+1 212 555 0100',
  };

  it('lists the ten rows with their fallbacks and one manifest entry per document', () => {
    const rows = detailRows(submission, '', [
      { key: 'filing_receipt', fileName: 'f.pdf', contentType: 'application/pdf', size: 1, sha256: 'ab' },
    ]);
    expect(rows.map((row) => row.label)).toHaveLength(10);
    expect(rows[1]).toEqual({ label: 'DBA / trade name', value: 'Not provided' });
    expect(rows[8]).toEqual({ label: 'Tied company profile', value: 'Company profile' });
    expect(rows[9]?.value).toBe('filing_receipt: f.pdf · SHA-256 ab');
  });

  it('places labels and lines from y 678 down and continues on a new page before the margin', () => {
    const short = paginateDetails([{ label: 'A', value: 'one' }, { label: 'B', value: 'two' }]);
    expect(short).toEqual([
      [
        { text: 'A', y: 678, label: true },
        { text: 'one', y: 664, label: false },
        { text: 'B', y: 643, label: true },
        { text: 'two', y: 629, label: false },
      ],
    ]);
    // 20 rows of 3 lines each take 20 × (14 + 39 + 8) = 1220 points: more than one page.
    const long = paginateDetails(Array.from({ length: 20 }, (_, i) => ({ label: `R${i}`, value: 'w '.repeat(100) })));
    expect(long.length).toBe(2);
    for (const page of long) {
      expect(page[0]).toMatchObject({ y: 678, label: true });
      expect(Math.min(...page.map((line) => line.y))).toBeGreaterThanOrEqual(48);
    }
  });
});

describe('image placement', () => {
  it.each([
    ['a 1000 × 2000 portrait is scaled 0.34', 1000, 2000, { scale: 0.34, width: 340, height: 680, x: 136, y: 40 }],
    ['a 100 × 100 image keeps its size, centred', 100, 100, { scale: 1, width: 100, height: 100, x: 256, y: 330 }],
    ['a wide image fits the width', 2096, 100, { scale: 0.25, width: 524, height: 25, x: 44, y: 367.5 }],
  ])('%s', (_what, width, height, expected) => {
    const placed = imagePlacement(width, height);
    for (const [name, value] of Object.entries(expected)) expect(placed[name as keyof typeof placed]).toBeCloseTo(value, 6);
  });
});
