import { PDFDocument } from 'pdf-lib';
import { describe, expect, it } from 'vitest';
import { isOperatorAccount } from './operatorMode';
import { reportCsvCells, reportCsvText, reportFileName } from './reportCsv';
import { buildReportPdf, layoutPdfTable, ROWS_PER_PAGE } from './reportPdf';
import { applyPreset, presetConfigOf, presetList, savedPreset, TLC_PRESET, type StudioLayout } from './reportPresets';
import { presetRange, rangeSeconds, reportTimeZone, todayIn } from './reportRange';
import {
  filterReservations,
  isRuleActive,
  mergedFieldMap,
  newRule,
  operatorsFor,
  reservationSource,
  ruleTest,
  sourceOptions,
  type FilterInput,
} from './reportRules';
import { DEFAULT_COLUMNS, isMoneyColumn, moveColumn, nextSort, pageCount, sortReservations, totalsRow, uniqueColumns } from './reportTable';
import type { ReportContext } from './reportValues';

const context: ReportContext = { timezone: 'America/New_York', statusMap: { c: 'Confirmed' }, statusMaps: {} };
const fields = mergedFieldMap([]);

describe('day range in the report zone', () => {
  const today = todayIn('America/New_York', Date.UTC(2025, 2, 10, 15));
  it.each([
    ['today', '2025-03-10', '2025-03-10'],
    ['yesterday', '2025-03-09', '2025-03-09'],
    ['last7', '2025-03-04', '2025-03-10'],
    ['last30', '2025-02-09', '2025-03-10'],
    ['thisMonth', '2025-03-01', '2025-03-31'],
    ['next7', '2025-03-10', '2025-03-16'],
    ['custom', '2020-01-01', '2020-01-02'],
  ] as const)('%s', (preset, from, to) => expect(presetRange(preset, today, { from: '2020-01-01', to: '2020-01-02' })).toEqual({ from, to }));

  it('runs from 00:00:00 EST on the first day to 23:59:59 EDT on the last, across the clock change', () => {
    expect(rangeSeconds({ from: '2025-03-04', to: '2025-03-10' }, 'America/New_York')).toEqual({
      from: Date.UTC(2025, 2, 4, 5) / 1000,
      to: Date.UTC(2025, 2, 11, 3, 59, 59) / 1000,
    });
    expect(rangeSeconds({ from: '2025-03-10', to: '2025-03-04' }, 'UTC')).toBeNull();
    expect(rangeSeconds({ from: '', to: '2025-03-04' }, 'UTC')).toBeNull();
  });

  it('takes today in the zone, and the zone from the first company profile', () => {
    expect(todayIn('Asia/Tokyo', Date.UTC(2025, 2, 10, 20))).toBe('2025-03-11');
    expect(reportTimeZone([{ timeZone: '', timezone: 'Europe/Paris' }, { timeZone: 'Asia/Tokyo' }])).toBe('Europe/Paris');
  });
});

describe('operators and rule tests', () => {
  it('offers operators by kind of field', () => {
    expect(operatorsFor({ type: 'string', collection: true }).map((o) => o.label)).toContain('Any item equals');
    expect(operatorsFor({ type: 'boolean', collection: false })[0]!.value).toBe('is_true');
    expect(operatorsFor({ type: 'date', collection: false }).map((o) => o.value)).toContain('gte');
    expect(operatorsFor({ type: 'string', collection: false }).map((o) => o.value)).toContain('starts_with');
  });

  it('counts only rules with a path and a value where one is needed', () => {
    expect(isRuleActive(newRule({ field: 'reservationStatus', operator: 'equals', value: '  ' }))).toBe(false);
    expect(isRuleActive(newRule({ field: 'reservationStatus', operator: 'empty' }))).toBe(true);
    expect(isRuleActive(newRule({ field: '__custom__', customField: ' extra.note ', operator: 'contains', value: 'x' }))).toBe(true);
    expect(newRule().id).toMatch(/^report-rule-\d+$/);
  });

  it.each([
    [['a', 'Bee'], 'equals', 'bee', 'string', true],
    [['a', 'Bee'], 'not_equals', 'bee', 'string', false],
    [['a', 'Bee'], 'contains', 'E', 'string', true],
    [[10, '20'], 'equals', '20', 'number', true],
    [[10, 20], 'gt', '5', 'number', false],
    [[], 'empty', '', 'string', true],
    [['', null], 'empty', '', 'string', true],
    [['x'], 'not_empty', '', 'string', true],
    [undefined, 'gt', '100', 'number', false],
    [undefined, 'lt', '100', 'number', true],
    ['abc', 'gt', '100', 'number', false],
    [150, 'gte', '150', 'number', true],
    [0, 'contains', '0', 'number', false],
    ['Hello', 'starts_with', 'he', 'string', true],
    ['Hello', 'ends_with', 'LO', 'string', true],
    ['12', 'equals', '12', 'string', true],
    ['2025-03-09', 'lt', '2025-03-10', 'date', true],
    [true, 'is_true', '', 'boolean', true],
    ['true', 'is_true', '', 'boolean', false],
    ['anything', 'unknown_operator', 'x', 'string', true],
  ] as const)('%j %s %j (%s) gives %s', (value, operator, ruleValue, type, expected) =>
    expect(ruleTest(value, { operator, value: ruleValue }, { type })).toBe(expected),
  );
});

describe('filtering', () => {
  const rows = [
    { id: 'a', readableId: 1, reservationStatus: 'c', price: 150, client: { name: 'Ann "Quotes"' } },
    { id: 'b', readableId: 2, reservationStatus: 'p', price: 50, commercialPartnerMirror: { sourceType: 'commercial_partner', companyProfileId: 'cp1' } },
    { id: 'c', readableId: 3, autoBookingRequest: { requestedByBookerUid: 'u1' }, commercialPartnerMirror: { bookerUid: 'u1' } },
  ];
  const base: FilterInput = {
    rules: [],
    filterMode: 'all',
    fields,
    operatorMode: true,
    sourceFilter: 'all',
    sourceEntityFilters: [],
    resultSearch: '',
    columnPaths: ['report.clientName'],
    context,
  };
  const ids = (input: Partial<FilterInput>) => filterReservations(rows, { ...base, ...input }).map((row) => row.id);

  it('applies rules in all and any modes, sources, entities and the result search', () => {
    const confirmed = newRule({ field: 'report.reservationStatus', operator: 'equals', value: 'Confirmed' });
    const cheap = newRule({ field: 'report.price', operator: 'lt', value: '100' });
    expect(ids({ rules: [confirmed] })).toEqual(['a']);
    expect(ids({ rules: [confirmed, cheap] })).toEqual([]);
    expect(ids({ rules: [confirmed, cheap], filterMode: 'any' })).toEqual(['a', 'b', 'c']);
    expect(ids({ sourceFilter: 'commercial_partner' })).toEqual(['b']);
    expect(ids({ sourceFilter: 'commercial_partner', sourceEntityFilters: ['nope'] })).toEqual([]);
    expect(ids({ sourceFilter: 'driver_owned_customer', sourceEntityFilters: ['u1'] })).toEqual(['c']);
    expect(ids({ operatorMode: false, sourceFilter: 'stelvo' })).toEqual(['a', 'b', 'c']);
    expect(ids({ resultSearch: '  QUOTES ' })).toEqual(['a']);
    expect(reservationSource(rows[0]!)).toBe('stelvo');
  });

  it('builds source options from approved applications', () => {
    const options = sourceOptions([
      { status: 'approved', companyProfileId: 'p2', companyProfileName: 'Zed Cars' },
      { status: 'approved', id: 'app1', applicantName: 'Able Limo' },
      { status: 'pending', companyProfileId: 'p3' },
      { status: 'approved', applicationType: 'driver_booking', ownerUid: 'o1', driverEmail: 'b@x' },
      { status: 'approved' },
    ]);
    expect(options.partners).toEqual([
      { id: 'app1', label: 'Able Limo' },
      { id: 'p2', label: 'Zed Cars' },
    ]);
    expect(options.bookers).toEqual([{ id: 'o1', label: 'b@x' }]);
    expect(sourceOptions('nothing')).toEqual({ partners: [], bookers: [] });
  });
});

describe('sorting, paging and totals', () => {
  const rows = [
    { id: 'a', readableId: 4, price: 20 },
    { id: 'b', readableId: 2 },
    { id: 'c', readableId: 3, price: 20 },
    { id: 'd', readableId: 1, price: 5 },
    { id: 'e', price: '' },
  ];
  it.each([
    ['asc', ['d', 'c', 'a', 'e', 'b']],
    ['desc', ['c', 'a', 'd', 'e', 'b']],
  ] as const)('sorts %s with empties last and ties by number', (direction, expected) =>
    expect(sortReservations(rows, 'report.price', direction, context).map((row) => row.id)).toEqual(expected),
  );

  it('keeps the order of values of different kinds', () => {
    const mixed = [
      { id: 'x', readableId: 1, note: 'text' },
      { id: 'y', readableId: 2, note: 5 },
    ];
    expect(sortReservations(mixed, 'note', 'asc', context).map((row) => row.id)).toEqual(['x', 'y']);
    expect(sortReservations(mixed, 'note', 'desc', context).map((row) => row.id)).toEqual(['x', 'y']);
  });

  it('flips the direction on the sort column and pages', () => {
    expect(nextSort({ path: 'day', direction: 'asc' }, 'day')).toEqual({ path: 'day', direction: 'desc' });
    expect(nextSort({ path: 'day', direction: 'desc' }, 'x')).toEqual({ path: 'x', direction: 'asc' });
    expect([pageCount(0, 25), pageCount(25, 25), pageCount(26, 25)]).toEqual([1, 1, 2]);
  });

  it.each([
    [{ path: 'miles', label: 'Miles' }, false],
    [{ path: 'report.price', label: 'Price' }, true],
    [{ path: 'transactions[].amount', label: 'Transaction amounts' }, true],
    [{ path: 'report.rateStopsCount', label: 'Stops row: count' }, false],
    [{ path: 'report.tlcPickupLatitude', label: 'pickup_latitude' }, false],
    [{ path: 'client.name', label: 'Client name' }, false],
  ])('%j is money: %s', (column, money) => expect(isMoneyColumn(column)).toBe(money));

  it('totals money columns over every row, lists item by item', () => {
    const data = [
      { id: '1', price: 10.5, transactions: [{ amount: 4 }, { amount: 'x' }] },
      { id: '2', price: '2', transactions: [{ amount: 1.25 }] },
    ];
    const columns = [
      { path: 'id', label: 'Id' },
      { path: 'report.price', label: 'Price' },
      { path: 'transactions[].amount', label: 'Amounts' },
    ];
    expect(totalsRow(data, columns, context)).toEqual(['Total', '12.50', '5.25']);
    expect(totalsRow(data, [columns[1]!, columns[0]!], context)).toEqual(['12.50', '']);
    expect(totalsRow(data, [columns[0]!], context)).toBeNull();
  });

  it('keeps column paths unique and moves columns', () => {
    expect(uniqueColumns([{ path: 'day', label: '' }, { path: 'day', label: 'Again' }, { path: 'x.y' }])).toEqual([
      { path: 'day', label: 'Scheduled day' },
      { path: 'x.y', label: 'X / Y' },
    ]);
    expect(moveColumn(DEFAULT_COLUMNS, 0, 2).slice(0, 3).map((c) => c.path)).toEqual(['day', 'jobType.name', 'report.readableId']);
  });
});

describe('presets', () => {
  const layout: StudioLayout = {
    datePreset: 'last7',
    range: { from: '2025-03-04', to: '2025-03-10' },
    filterMode: 'any',
    sourceFilter: 'all',
    sourceEntityFilters: ['e1'],
    rules: [newRule({ field: 'report.price', operator: 'gt', value: '10' })],
    columns: [...DEFAULT_COLUMNS],
    sortBy: 'report.price',
    sortDirection: 'desc',
    resultSearch: 'x',
    pageSize: 50,
  };
  const zone = 'America/New_York';

  it('saves the range as milliseconds, or nulls when invalid, and loads the stored dates back', () => {
    const config = presetConfigOf(layout, zone);
    expect(config.dateRange).toEqual({ from: Date.UTC(2025, 2, 4, 5), to: Date.UTC(2025, 2, 11, 3, 59, 59) });
    expect(config.rules).toEqual([{ field: 'report.price', customField: '', operator: 'gt', value: '10' }]);
    const later = { ...layout, datePreset: 'today' as const, range: { from: '2025-03-17', to: '2025-03-17' } };
    const loaded = applyPreset(savedPreset({ id: 'p1', name: 'Mine', config }), later, zone, fields);
    expect(loaded).toMatchObject({ datePreset: 'last7', range: { from: '2025-03-04', to: '2025-03-10' }, filterMode: 'any', sortBy: 'report.price', pageSize: 50 });
    expect(loaded.rules[0]!.id).not.toBe(layout.rules[0]!.id);

    const invalid = presetConfigOf({ ...layout, range: { from: '2025-03-10', to: '2025-03-01' } }, zone);
    expect(invalid.dateRange).toEqual({ from: null, to: null });
    expect(applyPreset(savedPreset({ id: 'p2', name: '', config: invalid }), later, zone, fields).range).toEqual(later.range);
  });

  it('fixes operators the field does not offer and fills defaults', () => {
    const loaded = applyPreset(
      savedPreset({ id: 'p', name: 'x', config: { rules: [{ field: 'accessible', operator: 'contains' }], columns: [{ path: 'miles' }] } }),
      layout,
      zone,
      fields,
    );
    expect(loaded.rules[0]!.operator).toBe('is_true');
    expect(loaded).toMatchObject({ datePreset: 'custom', filterMode: 'all', sortBy: 'day', sortDirection: 'asc', pageSize: 25, columns: [{ path: 'miles', label: 'Miles' }] });
  });

  it('keeps the range for the TLC preset and lists presets in order', () => {
    const loaded = applyPreset(TLC_PRESET, layout, zone, fields);
    expect(loaded.range).toEqual(layout.range);
    expect(loaded.columns).toHaveLength(26);
    expect(loaded.columns[1]).toEqual({ path: 'report.tlcPickupDate', label: 'pickup_date' });
    const saved = [
      savedPreset({ id: 'old', name: 'B', updatedAt: { seconds: 1, nanoseconds: 0 } }),
      savedPreset({ id: 'new', name: 'A', updatedAt: { seconds: 9, nanoseconds: 0 } }),
      savedPreset({ id: 'pending', name: 'C' }),
    ];
    expect(presetList(saved, false).map((p) => p.id)).toEqual(['builtin:tlc-report', 'new', 'old', 'pending']);
    expect(presetList([], true).map((p) => p.name)).toEqual(['TLC Trip Records', 'Black car fund audit']);
  });
});

describe('CSV', () => {
  const rows = [{ id: 'a', client: { name: 'Ann "The" Driver' }, notes: '=HYPERLINK("x")', list: ['-1', 'b'] }];
  const columns = [
    { path: 'report.clientName', label: 'Client' },
    { path: 'notes', label: '' },
    { path: 'list[]', label: 'List' },
  ];
  it('quotes every cell, starts with a byte order mark and neutralises formulas in ordinary reports', () => {
    const cells = reportCsvCells(rows, columns, context);
    expect(reportCsvText(cells, 'spreadsheet')).toBe('\uFEFF"Client","notes","List"\n"Ann ""The"" Driver","\'=HYPERLINK(""x"")","-1 | b"');
  });
  it('writes submission files exactly as computed', () => {
    expect(reportCsvText([['a', '=b'], ['-c', 'd']], 'submission')).toBe('\uFEFF"a","=b"\n"-c","d"');
  });
  it('names files after the preset and the range', () => {
    expect(reportFileName(true, '2025-03-04', '2025-03-10', 'csv')).toBe('tlc-trip-records-20250304-20250310.csv');
    expect(reportFileName(false, '2025-03-04', '2025-03-10', 'pdf')).toBe('reservations-report-20250304-20250310.pdf');
  });
});

describe('PDF', () => {
  const header = { from: '2025-03-04', to: '2025-03-10', timeZone: 'America/New_York', rowCount: 0, generatedAt: new Date() };
  const rowsOf = (count: number, width = 2) => Array.from({ length: count }, (_, i) => Array.from({ length: width }, (_, c) => `r${i} c${c}`));

  it('lays out 23 rows a page and widens the page for wide tables', () => {
    expect(ROWS_PER_PAGE).toBe(23);
    const measure = (text: string) => text.length * 4;
    expect(layoutPdfTable({ headings: ['a'], rows: rowsOf(24, 1) }, measure, measure).pages.map((p) => p.length)).toEqual([23, 1]);
    expect(layoutPdfTable({ headings: ['a'], rows: [] }, measure, measure).pages).toEqual([[]]);
    const wide = layoutPdfTable({ headings: ['x'.repeat(100), 'b'], rows: [['', 'y'.repeat(30)]] }, measure, measure);
    expect(wide.columnWidths).toEqual([412, 132]);
    expect(wide.columnX).toEqual([28, 440]);
    expect(wide.pageWidth).toBe(842);
    expect(layoutPdfTable({ headings: Array(12).fill('h'), rows: [] }, measure, measure).pageWidth).toBe(12 * 84 + 56);
  });

  it.each([
    [24, 2],
    [47, 3],
  ])('writes %i rows on %i pages', async (count, pages) => {
    const bytes = await buildReportPdf({ headings: ['One', 'Two'], rows: rowsOf(count) }, { ...header, rowCount: count });
    const document = await PDFDocument.load(bytes);
    expect(document.getPageCount()).toBe(pages);
    expect(document.getPage(0).getSize()).toEqual({ width: 842, height: 595 });
  });

  it('widens the page for a wide table', async () => {
    const headings = Array.from({ length: 14 }, (_, i) => `Column heading ${i}`);
    const bytes = await buildReportPdf({ headings, rows: [headings.map(() => 'a fairly long cell text value')] }, header);
    const { width } = (await PDFDocument.load(bytes)).getPage(0).getSize();
    expect(width).toBeGreaterThan(842);
  });

  it('fails with the library message for a character Helvetica cannot encode', async () => {
    await expect(buildReportPdf({ headings: ['Client'], rows: [['東京 Limo']] }, header)).rejects.toThrow(/WinAnsi cannot encode/);
  });
});

describe('operator mode', () => {
  it.each([
    [' Operator@Tovra.local ', 'operator@tovra.local', true],
    ['operator@tovra.local.evil', 'operator@tovra.local', false],
    ['', '', false],
    ['admin@tovra.local', 'operator@tovra.local', false],
  ])('%j against %j is %s', (email, address, expected) => expect(isOperatorAccount(email, address)).toBe(expected));
});
