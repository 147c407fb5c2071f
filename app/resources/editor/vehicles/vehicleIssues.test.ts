import { describe, expect, it } from 'vitest';
import { documentIssues, firstMarkedStep, licenseIssues, stepIssueCounts, vehicleCheck, VEHICLE_DOCUMENTS, type VehicleIssueInputs } from './vehicleIssues';

const fh1 = VEHICLE_DOCUMENTS[0]!;
const liability = VEHICLE_DOCUMENTS[4]!;
const empty = { expiration: null, fileName: null, pdf: false, image: false, storage: null };
const stored = { ...empty, fileName: 'a.pdf', storage: 'https://x/a.pdf' };

function vehicle(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    name: 'Mr. Limo 7',
    base: 'sedan',
    passengers: 3,
    luggage: 2,
    'mainInfo.plate': 'T1',
    'mainInfo.brand': 'Lincoln',
    'mainInfo.carModel': 'Navigator',
    'mainInfo.year': 2024,
    'mainInfo.color': 'Black',
    documents: Object.fromEntries(VEHICLE_DOCUMENTS.map(({ key }) => [key, { ...empty }])),
    otherLicenses: [],
    ...overrides,
  };
}

const inputs = (state: Record<string, unknown>, extra: Partial<VehicleIssueInputs> = {}): VehicleIssueInputs => ({
  state,
  editing: false,
  vehicleType: null,
  galleryCount: 1,
  ...extra,
});

describe('document issues', () => {
  it.each([
    ['new, nothing', fh1, empty, false, { attachment: false, expiration: false }],
    ['new, date without file', fh1, { ...empty, expiration: 1 }, false, { attachment: true, expiration: false }],
    ['new, pending file without date', fh1, { ...empty, __file: { name: 'a.pdf' } }, false, { attachment: false, expiration: true }],
    ['new, liability never', liability, { ...empty, expiration: 1 }, false, { attachment: false, expiration: false }],
    ['editing, nothing', fh1, empty, true, { attachment: true, expiration: true }],
    ['editing, liability without file', liability, empty, true, { attachment: true, expiration: false }],
    ['editing, stored and dated', fh1, { ...stored, expiration: 5 }, true, { attachment: false, expiration: false }],
  ])('%s', (_, info, entry, editing, expected) => {
    expect(documentIssues(info, entry, editing)).toEqual(expected);
  });
});

describe('license issues', () => {
  it.each([
    ['new, blank', { name: '', expiration: null, attachment: empty }, false, { name: true, attachment: true, expiration: true }],
    ['editing, blank', { name: ' ', expiration: null, attachment: empty }, true, { name: true, attachment: true, expiration: false }],
    ['editing, file without date', { name: 'Port', expiration: null, attachment: stored }, true, { name: false, attachment: false, expiration: true }],
    ['new, complete', { name: 'Port', expiration: 9, attachment: stored }, false, { name: false, attachment: false, expiration: false }],
  ])('%s', (_, license, editing, expected) => {
    expect(licenseIssues(license, editing)).toEqual(expected);
  });
});

describe('vehicle steps and checks', () => {
  it('counts a new vehicle without documents as complete, and one FH1 date without file as one issue', () => {
    expect(stepIssueCounts(inputs(vehicle()))).toEqual({ general: 0, mainInfo: 0, documents: 0, pictures: 0, otherLicenses: 0 });
    const dated = vehicle({ documents: { ...(vehicle()['documents'] as object), fh1: { ...empty, expiration: 1 } } });
    expect(stepIssueCounts(inputs(dated)).documents).toBe(1);
    expect(vehicleCheck(inputs(dated))).toEqual({
      message: '1 vehicle issues must be corrected before saving.',
      invalidKeys: ['documents.fh1.fileName'],
      step: 'documents',
    });
  });

  it('counts an existing vehicle: missing documents, an empty gallery and blank main info', () => {
    const counts = stepIssueCounts(inputs(vehicle({ 'mainInfo.plate': ' ' }), { editing: true, galleryCount: 0 }));
    expect(counts).toEqual({ general: 0, mainInfo: 1, documents: 9, pictures: 1, otherLicenses: 0 });
  });

  it.each([
    ['over the type limit', { passengers: 4 }, { passengers: 3 }, 'Passengers must be between 1 and 3.', ['passengers']],
    ['no limit known', { passengers: 40 }, null, null, []],
    ['below one', { passengers: 0 }, null, 'Passengers must be between 1 and the selected vehicle-type capacity.', ['passengers']],
    ['luggage not a number', { luggage: 'x' }, { luggage: 4 }, 'Luggage must be between 1 and 4.', ['luggage']],
  ])('capacity: %s', (_, overrides, vehicleType, message, keys) => {
    const result = vehicleCheck(inputs(vehicle(overrides), { vehicleType }));
    expect(result?.message ?? null).toBe(message);
    expect(result?.invalidKeys ?? []).toEqual(keys);
  });

  it('reports license issues by index on the licenses step', () => {
    const state = vehicle({ otherLicenses: [{ name: 'Port', expiration: 1, attachment: stored }, { name: '', expiration: null, attachment: empty }] });
    expect(vehicleCheck(inputs(state))).toMatchObject({
      invalidKeys: ['otherLicenses.1.name', 'otherLicenses.1.attachment', 'otherLicenses.1.expiration'],
      step: 'otherLicenses',
    });
  });
});

describe('marked steps', () => {
  it.each([
    [['documents.fh1.fileName', 'luggage'], 'general'],
    [['otherLicenses.0.name', 'pictures'], 'pictures'],
    [['mainInfo.year'], 'mainInfo'],
    [['otherLicenses.2.expiration'], 'otherLicenses'],
    [['somethingElse'], null],
  ])('%j opens %s', (keys, step) => {
    expect(firstMarkedStep(keys)).toBe(step);
  });
});
