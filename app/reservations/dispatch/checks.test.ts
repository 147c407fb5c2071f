import { describe, expect, it } from 'vitest';
import { checkPassed, emptyFlashForm, flashFingerprint, flashFormProblem, flashPatch, normaliseFlashForm, readFlashPreflight } from './flashAssignment';
import { checkDmv, checkMark, checkTlc, type FetchJson } from './openDataChecks';
import { isBlockedResult, mergePreflightResults, preflightBody, preflightLabel, readinessBanner, readPreflightResults, type PreflightResult } from './tlcPreflight';
import { normaliseCandidate } from './candidates';

const result = (driverUid: string, status: string, code = ''): PreflightResult => ({ driverUid, status, code, message: '' });

describe('TLC preflight', () => {
  it.each([
    ['blocked', '', true, 'TLC blocked'],
    ['blocked', 'TLC_VEHICLE_SELECTION_REQUIRED', false, 'TLC blocked'],
    ['unavailable', '', true, 'TLC unavailable'],
    ['official_check_required', '', false, 'Official check pending'],
    ['eligible', '', false, 'TLC eligible'],
    ['weird', '', false, 'TLC status unknown'],
  ])('%s %s', (status, code, blocked, label) => {
    expect([isBlockedResult(result('d', status, code)), preflightLabel(status)]).toEqual([blocked, label]);
  });

  it('reads results from either place and lets a later answer overwrite only the drivers it names', () => {
    expect(readPreflightResults({ data: { results: [{ driverUid: 'a', status: 'eligible' }, { status: 'x' }, null] } })).toEqual([result('a', 'eligible')]);
    expect(readPreflightResults('junk')).toEqual([]);
    const held = { a: result('a', 'official_check_required'), b: result('b', 'eligible') };
    expect(mergePreflightResults(held, [result('a', 'eligible')])).toEqual({ a: result('a', 'eligible'), b: result('b', 'eligible') });
  });

  it.each([
    [[], true, 'Checking TLC assignment readiness', 'neutral'],
    [[result('a', 'blocked'), result('b', 'blocked'), result('c', 'unavailable')], false, '3 TLC assignment blockers', 'error'],
    [[result('a', 'blocked', 'TLC_VEHICLE_SELECTION_REQUIRED'), result('b', 'official_check_required')], false, '1 official TLC check pending', 'warning'],
    [[result('a', 'eligible'), result('b', 'not_applicable')], false, '1 officially TLC eligible driver', 'success'],
    [[], false, 'TLC assignment readiness', 'neutral'],
  ])('banner for %j', (results, checking, title, tone) => {
    expect(readinessBanner(results, checking)).toMatchObject({ title, tone });
  });

  it('sends each candidate with its chosen vehicle, or an empty vehicle', () => {
    const one = normaliseCandidate({ uid: 'D1', fleet: [{ id: 'v1', name: 'Sedan' }] }, 0);
    const two = normaliseCandidate({ uid: 'D2', fleet: [{ id: 'a' }, { id: 'b' }] }, 1);
    expect(preflightBody('T', [one, two], false)).toEqual({
      userReservationTenantUid: 'T',
      liveOfficialCheck: false,
      candidates: [
        { driverUid: 'D1', selectedVehicle: { id: 'v1', name: 'Sedan' } },
        { driverUid: 'D2', selectedVehicle: { id: null, name: '' } },
      ],
    });
  });
});

describe('Open Data checks', () => {
  const answers: Record<string, { status: number; body: unknown }> = {
    'https://od.test/resource/xjfq-wh2d.json?license_number=5001234': { status: 200, body: [{ type: 'MEDALLION', expiration_date: '2027-01-31T00:00:00.000' }] },
    'https://od.test/resource/xjfq-wh2d.json?license_number=777': { status: 200, body: [{ status_code: 'ACTIVE' }] },
    'https://od.test/resource/xjfq-wh2d.json?license_number=0': { status: 200, body: [] },
    'https://od.test/resource/xjfq-wh2d.json?license_number=500': { status: 500, body: {} },
    'https://od.test/resource/8wbx-tsch.json?dmv_license_plate_number=T123456C': { status: 200, body: [{ active: 'YES', base_name: 'Tovra Base' }] },
    'https://od.test/resource/8wbx-tsch.json?dmv_license_plate_number=T999999C': { status: 200, body: [{ active: 'YES' }] },
    'https://od.test/resource/8wbx-tsch.json?dmv_license_plate_number=GONE1': { status: 200, body: [] },
  };
  const fetchJson: FetchJson = async (url) => {
    const answer = answers[url];
    if (!answer) throw new Error(`unexpected request ${url}`);
    return { ok: answer.status < 300, status: answer.status, json: async () => answer.body };
  };

  it.each([
    [{ tlc: { number: '5001234' } }, 'MEDALLION · expires 2027-01-31'],
    [{ tlcNumber: '777' }, 'ACTIVE'],
    [{ license_number: '0' }, 'Not found'],
    [{}, 'No TLC number'],
  ])('TLC of %j', async (driver, expected) => {
    expect(await checkTlc(driver, 'https://od.test/', fetchJson)).toBe(expected);
  });

  it('reports a failed TLC lookup with its status', async () => {
    await expect(checkTlc({ tlcNumber: '500' }, 'https://od.test', fetchJson)).rejects.toThrow('TLC lookup failed (500).');
  });

  it('joins the results of a driver with two plates, upper-casing each', async () => {
    const driver = { fleet: [{ mainInfo: { plate: 't123456c' } }, { plate: 'T999999C' }, { dmv_license_plate_number: 'gone1' }] };
    expect(await checkDmv(driver, 'https://od.test', fetchJson)).toBe('T123456C: YES · Tovra Base · T999999C: YES · GONE1: Not found');
    expect(await checkDmv({ fleet: [{}] }, 'https://od.test', fetchJson)).toBe('No vehicle plate');
  });

  it.each([
    ['MEDALLION', 'good'],
    ['T1: Not found', 'problem'],
    ['No TLC number', 'problem'],
    ['Status INACTIVE', 'problem'],
    [undefined, 'neutral'],
  ])('marks %s', (text, mark) => {
    expect(checkMark(text)).toBe(mark);
  });
});

describe('flash assignment', () => {
  const form = {
    driverName: '  Jane   Q  Doe ',
    driverPhone: ' +1 212  555 0101 ',
    vehiclePlate: ' t12 3456c ',
    driverTlcLicenseNumber: ' 5001234x ',
    driverEmail: ' Jane@Example.COM ',
    driverAmount: '45.50',
  };

  it('normalises the values and binds the fingerprint to them', () => {
    expect(normaliseFlashForm(form)).toEqual({
      driverName: 'Jane Q Doe',
      driverPhone: '+1 212 555 0101',
      vehiclePlate: 'T123456C',
      driverTlcLicenseNumber: '5001234X',
      driverEmail: 'jane@example.com',
      driverAmount: 45.5,
    });
    expect(flashFingerprint(form)).toBe('jane q doe|+1 212 555 0101|T123456C|5001234X|jane@example.com|45.50');
    // Case and spacing that normalise away do not void a check; a changed e-mail does.
    expect(flashFingerprint({ ...form, driverName: 'JANE Q DOE' })).toBe(flashFingerprint(form));
    expect(normaliseFlashForm({ ...form, driverAmount: 45.5 }).driverAmount).toBe(45.5);
    expect(flashFingerprint({ ...form, driverAmount: 45.5 })).toBe('jane q doe|+1 212 555 0101|T123456C|5001234X|jane@example.com|45.5');
    const answer = readFlashPreflight({ eligible: true, message: 'ok', officialDriverName: 'DOE, JANE', replacement: { label: 'Dee' } });
    expect(answer).toEqual({ eligible: true, message: 'ok', officialDriverName: 'DOE, JANE', replacementLabel: 'Dee' });
    expect(checkPassed(answer, flashFingerprint(form), form)).toBe(true);
    expect(checkPassed(answer, flashFingerprint(form), { ...form, driverEmail: 'other@example.com' })).toBe(false);
    expect(checkPassed(readFlashPreflight({ eligible: 'yes' }), flashFingerprint(form), form)).toBe(false);
  });

  it.each([
    [emptyFlashForm(), 'Complete all six required fields before the live TLC check.'],
    [{ ...form, driverAmount: ' ' }, 'Complete all six required fields before the live TLC check.'],
    [{ ...form, driverEmail: 'jane@' }, 'Enter a valid driver email before the live TLC check.'],
    [{ ...form, driverAmount: '-1' }, 'Driver amount must be zero or greater.'],
    [{ ...form, driverAmount: 'ten' }, 'Driver amount must be zero or greater.'],
    [form, ''],
    // A number input's v-model hands over a number.
    [{ ...form, driverAmount: 45.5 }, ''],
    [{ ...form, driverAmount: -2 }, 'Driver amount must be zero or greater.'],
  ])('validates %j', (input, problem) => {
    expect(flashFormProblem(input)).toBe(problem);
  });

  it('assigns locally with the Assigned status id, else keeps the current one', () => {
    const values = normaliseFlashForm(form);
    const patch = flashPatch({ id: 'r1', driverStatus: 'd-off' }, values, [{ id: 'd-ass', name: 'Assigned', type: 'driver' }]);
    expect(patch).toMatchObject({ id: 'r1', driverStatus: 'd-ass', driverAmount: 45.5, directAssignment: false, acceptedOffers: 0 });
    expect(patch.flashAssignment).toEqual({
      name: 'Jane Q Doe',
      email: 'jane@example.com',
      phone: '+1 212 555 0101',
      driverAmount: 45.5,
      assignmentMode: 'flash',
      driverTlcLicenseNumber: '5001234X',
      requestedVehicle: { mainInfo: { plate: 'T123456C' } },
    });
    expect(flashPatch({ id: 'r1', driverStatus: 'd-off' }, values, []).driverStatus).toBe('d-off');
  });
});
