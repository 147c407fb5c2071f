import { describe, expect, it } from 'vitest';
import type { IncomeRow } from './incomeSummary';
import { buildIncomeCsv, incomeCsvFileName, incomeRowsMatching, incomeTotals } from './incomeTable';

const row = (more: Partial<IncomeRow>): IncomeRow => ({
  id: 'r',
  readableId: '1',
  day: Math.floor(new Date(2025, 2, 5, 9, 30).getTime() / 1000),
  currency: 'USD',
  client: 'Ada Lovelace',
  company: 'Tovra Cars',
  status: 'Confirmed',
  booked: 125.5,
  collected: 100,
  refunded: 0,
  outstanding: 25.5,
  driverCost: 40,
  margin: 85.5,
  transactions: 1,
  ...more,
});

describe('income table', () => {
  const rows = [row({ readableId: '1001' }), row({ readableId: '1002', client: 'Grace "Amazing" Hopper', status: 'Quoted' })];

  it.each<[string, string[]]>([
    ['', ['1001', '1002']],
    ['  HOPPER ', ['1002']],
    ['1001', ['1001']],
    ['tovra', ['1001', '1002']],
    ['quoted', ['1002']],
    ['nobody', []],
  ])('search %j shows %j', (search, expected) => {
    expect(incomeRowsMatching(rows, search).map((r) => r.readableId)).toEqual(expected);
  });

  it('totals the shown rows', () => {
    expect(incomeTotals([row({ booked: 0.1 }), row({ booked: 0.2 })])).toMatchObject({ reservations: 2, booked: 0.3, margin: 171 });
  });

  it('writes every cell quoted, numbers in their shortest form, no final line feed', () => {
    expect(buildIncomeCsv(rows)).toBe(
      [
        '"Reservation","Pickup","Client","Company","Status","Currency","Booked","Collected","Refunded","Outstanding","Driver cost","Projected margin","Transactions"',
        '"1001","2025-03-05","Ada Lovelace","Tovra Cars","Confirmed","USD","125.5","100","0","25.5","40","85.5","1"',
        '"1002","2025-03-05","Grace ""Amazing"" Hopper","Tovra Cars","Quoted","USD","125.5","100","0","25.5","40","85.5","1"',
      ].join('\n'),
    );
    expect(buildIncomeCsv([])).not.toContain('\n');
    expect(incomeCsvFileName('2025-03-01', '2025-03-31', 'EUR')).toBe('tovra-income-2025-03-01-2025-03-31-EUR.csv');
  });

  it('neutralises names a spreadsheet would run as formulas, and leaves negative amounts as numbers', () => {
    const hostile = row({
      readableId: '1003',
      client: '=HYPERLINK("https://evil.example","Open")',
      company: '@SUM(A1:A9)',
      status: '-cmd|x',
      refunded: -12.5,
      margin: -3,
    });
    const line = buildIncomeCsv([hostile]).split('\n')[1];
    expect(line).toBe(
      '"1003","2025-03-05","\'=HYPERLINK(""https://evil.example"",""Open"")","\'@SUM(A1:A9)","\'-cmd|x","USD","125.5","100","-12.5","25.5","40","-3","1"',
    );
  });
});
