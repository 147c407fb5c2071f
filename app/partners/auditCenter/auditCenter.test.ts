import { describe, expect, it } from 'vitest';
import { TLC_COLUMNS } from '../../reports/tlcTripRecord';
import {
  auditCsv,
  auditCsvFileName,
  auditSource,
  bookerChoices,
  bookerKey,
  currentMonth,
  filterAuditRows,
  partnerChoices,
  partnerKey,
  partnerName,
  quickRanges,
  sourceLabel,
  type AuditRow,
} from './auditCenter';

const partnerRow = (companyProfileId: string, ownerUid: string, companyName = 'Acme', extra: AuditRow = {}): AuditRow => ({
  id: `r-${companyProfileId}`,
  commercialPartnerMirror: { sourceType: 'commercial_partner', companyName, companyProfileId, ownerUid, applicationId: 'app-1' },
  ...extra,
});

describe('quick ranges in the report zone', () => {
  it('cover whole previous months and the five previous years on 2025-03-15', () => {
    const ranges = Object.fromEntries(quickRanges('2025-03-15').map((entry) => [entry.label, entry.range]));
    expect(ranges).toEqual({
      'Previous month': { from: '2025-02-01', to: '2025-02-28' },
      'Previous 3 months': { from: '2024-12-01', to: '2025-02-28' },
      'Previous 6 months': { from: '2024-09-01', to: '2025-02-28' },
      'Previous 12 months': { from: '2024-03-01', to: '2025-02-28' },
      '2024': { from: '2024-01-01', to: '2024-12-31' },
      '2023': { from: '2023-01-01', to: '2023-12-31' },
      '2022': { from: '2022-01-01', to: '2022-12-31' },
      '2021': { from: '2021-01-01', to: '2021-12-31' },
      '2020': { from: '2020-01-01', to: '2020-12-31' },
    });
    expect(quickRanges('2025-03-15').map((entry) => entry.label).slice(4)).toEqual(['2024', '2023', '2022', '2021', '2020']);
  });

  it.each([
    ['2025-01-31', 'Previous month', { from: '2024-12-01', to: '2024-12-31' }],
    ['2024-03-01', 'Previous month', { from: '2024-02-01', to: '2024-02-29' }],
    ['2025-01-10', 'Previous 12 months', { from: '2024-01-01', to: '2024-12-31' }],
  ])('on %s, %s is %j', (today, label, range) => {
    expect(quickRanges(today).find((entry) => entry.label === label)?.range).toEqual(range);
  });

  it('opens on the current month', () => {
    expect(currentMonth('2024-02-10')).toEqual({ from: '2024-02-01', to: '2024-02-29' });
    expect(currentMonth('2025-12-31')).toEqual({ from: '2025-12-01', to: '2025-12-31' });
  });
});

describe('row classification', () => {
  it.each<[string, AuditRow, string, string, string, string]>([
    ['own booking', { id: 'a' }, 'stelvo', 'STELVO', '—', ''],
    ['partner', partnerRow('cp1', 'OWN01'), 'commercial_partner', 'Commercial partners', 'Acme', 'OWN01:cp1'],
    ['partner without ids', { commercialPartnerMirror: { sourceType: 'commercial_partner', companyName: 'Solo' } }, 'commercial_partner', 'Commercial partners', 'Solo', 'Solo'],
    ['partner without a name', { commercialPartnerMirror: { sourceType: 'commercial_partner', companyProfileId: 'cp9' } }, 'commercial_partner', 'Commercial partners', '—', 'cp9'],
    ['booker mirror', { commercialPartnerMirror: { sourceType: 'driver_owned_customer', bookerUid: 'BK1' } }, 'driver_owned_customer', 'Customer booking support', '—', ''],
    ['auto booking request', { autoBookingRequest: { requestedByDriverUid: 'DRV' }, commercialPartnerMirror: { sourceType: 'commercial_partner', companyName: 'X' } }, 'driver_owned_customer', 'Customer booking support', 'X', 'X'],
    ['unknown source type', { commercialPartnerMirror: { sourceType: 'elsewhere' } }, 'stelvo', 'STELVO', '—', ''],
  ])('%s', (_what, row, source, label, partner, key) => {
    expect(auditSource(row)).toBe(source);
    expect(sourceLabel(row)).toBe(label);
    expect(partnerName(row)).toBe(partner);
    expect(partnerKey(row)).toBe(key);
  });

  it.each<[AuditRow, string]>([
    [{ commercialPartnerMirror: { bookerUid: 'M' }, autoBookingRequest: { requestedByBookerUid: 'B' } }, 'M'],
    [{ autoBookingRequest: { requestedByBookerUid: 'B', requestedByDriverUid: 'D' } }, 'B'],
    [{ autoBookingRequest: { requestedByDriverUid: 'D' }, assignedDriver: { uid: 'U' } }, 'D'],
    [{ assignedDriver: { uid: 'U' } }, 'U'],
    [{}, ''],
  ])('booker key of %j is %j', (row, key) => {
    expect(bookerKey(row)).toBe(key);
  });
});

describe('partner and booker choices', () => {
  it('labels duplicate names with their identity and sorts by label', () => {
    const rows = [
      partnerRow('a1b2c3d4', 'zz9f8e7', 'Acme'),
      partnerRow('ffee01', 'owner00002', 'Acme'),
      partnerRow('cp-b', 'OWNB', 'Bolt Cars'),
      partnerRow('cp-b', 'OWNB', 'Bolt Cars Renamed'),
      { commercialPartnerMirror: { sourceType: 'commercial_partner', companyProfileId: 'nameless' } },
      { id: 'own', commercialPartnerMirror: { companyName: 'Not a partner' } },
    ];
    const choices = partnerChoices(rows);
    expect(choices.map((choice) => choice.label)).toEqual(['Acme · profile a1b2c3 · owner 9f8e7', 'Acme · profile ffee01 · owner 00002', 'Bolt Cars Renamed']);
    expect(choices[0]).toMatchObject({ value: 'zz9f8e7:a1b2c3d4', fullIdentity: 'a1b2c3d4 / zz9f8e7 / app-1' });
  });

  it('names bookers from the assigned driver, else the e-mail, else the key', () => {
    const booker = (uid: string, driver: AuditRow): AuditRow => ({ autoBookingRequest: { requestedByBookerUid: uid }, assignedDriver: driver });
    const choices = bookerChoices([
      booker('uid-00001', { name: 'Sam', lastName: 'Lee', email: 'sam@a.test' }),
      booker('uid-00002', { general: { firstName: 'Sam', lastname: 'Lee', email: 'other@b.test' } }),
      booker('uid-00003', { general: { email: 'only@mail.test' } }),
      booker('uid-00004', {}),
      { id: 'own' },
    ]);
    expect(choices.map((choice) => choice.label)).toEqual([
      'only@mail.test',
      'Sam Lee · other@b.test · 00002',
      'Sam Lee · sam@a.test · 00001',
      'uid-00004',
    ]);
    expect(choices.find((choice) => choice.value === 'uid-00004')?.fullIdentity).toBe('uid-00004');
  });
});

describe('filters', () => {
  const rows: AuditRow[] = [
    { id: 'own' },
    partnerRow('cp1', 'O1'),
    partnerRow('cp2', 'O2', 'Bolt'),
    { id: 'b1', autoBookingRequest: { requestedByBookerUid: 'BK1' } },
    { id: 'b2', autoBookingRequest: { requestedByBookerUid: 'BK2' } },
  ];
  const ids = (filtered: AuditRow[]) => filtered.map((row) => row.id);
  const all = ['stelvo', 'commercial_partner', 'driver_owned_customer'] as const;
  it.each([
    ['everything', { sources: all, partners: [], bookers: [] }, ['own', 'r-cp1', 'r-cp2', 'b1', 'b2']],
    ['one partner', { sources: all, partners: ['O2:cp2'], bookers: [] }, ['own', 'r-cp2', 'b1', 'b2']],
    ['one booker', { sources: all, partners: [], bookers: ['BK1'] }, ['own', 'r-cp1', 'r-cp2', 'b1']],
    ['partners unticked, even when chosen', { sources: ['stelvo', 'driver_owned_customer'] as const, partners: ['O2:cp2'], bookers: [] }, ['own', 'b1', 'b2']],
    ['no sources', { sources: [], partners: [], bookers: [] }, []],
  ])('%s', (_what, filters, shown) => {
    expect(ids(filterAuditRows(rows, { ...filters, sources: [...filters.sources] }))).toEqual(shown);
  });
});

describe('CSV files', () => {
  const row: AuditRow = {
    ...partnerRow('cp1', 'O1', 'Acme "Limo"'),
    readableId: 1042,
    reportTlcRow: { dispatching_base_number: 'B02800', pickup_date: '03-09-2025', license_plate: '' },
  };
  const lines = (text: string) => text.slice(1).split('\r\n');

  it('complete: 29 quoted columns with the source, partner and reservation first', () => {
    const text = auditCsv([row], 'complete');
    expect(text.startsWith('\uFEFF"Booking source","Partner / company","Reservation","dispatching_base_number"')).toBe(true);
    expect(text.endsWith('\n')).toBe(false);
    const [header, line] = lines(text);
    expect(header!.split(',')).toHaveLength(29);
    expect(line).toBe(
      ['Commercial partners', 'Acme ""Limo""', '1042', 'B02800', '03-09-2025', ...Array(24).fill('—')].map((cell) => `"${cell}"`).join(','),
    );
  });

  it('clean: the 26 TLC columns only', () => {
    const [header, line, after] = lines(auditCsv([row], 'clean'));
    expect(header).toBe(TLC_COLUMNS.map((column) => `"${column}"`).join(','));
    expect(line!.split(',')).toHaveLength(26);
    expect(line!.startsWith('"B02800","03-09-2025","—"')).toBe(true);
    expect(after).toBeUndefined();
  });

  it('names both files by the range', () => {
    const range = { from: '2024-12-01', to: '2025-02-28' };
    expect(auditCsvFileName('complete', range)).toBe('tlc-trip-records-2024-12-01-to-2025-02-28.csv');
    expect(auditCsvFileName('clean', range)).toBe('tlc-trip-records-clean-2024-12-01-to-2025-02-28.csv');
  });
});
