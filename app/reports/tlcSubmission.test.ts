import { describe, expect, it } from 'vitest';
import { ApiError } from '../core/api/apiError';
import {
  canPrepareNoVehicles,
  canRecordHandoff,
  cleanBaseLicense,
  emptyHandoffForm,
  fileNameFromDisposition,
  formForSelected,
  periodText,
  titleCase,
  tlcErrorText,
  withSubmissionFirst,
  type HandoffForm,
  type TlcSubmission,
} from './tlcSubmission';

describe('the downloaded file name', () => {
  it.each([
    ["attachment; filename*=UTF-8''trips%20march.csv", 'trips march.csv'],
    ['attachment; filename="tlc-trip-records-20250301-20250331.csv"; filename*=UTF-8\'\'tlc%E2%80%93m%C3%A4rz.csv', 'tlc–märz.csv'],
    ['attachment; filename="quoted name.csv"', 'quoted name.csv'],
    ['attachment; filename=bare.csv', 'bare.csv'],
    ["attachment; filename*=UTF-8''%E0%A4%A; filename=\"plain.csv\"", 'plain.csv'],
    ['attachment', 'fallback.csv'],
    ['attachment; filename=""', 'fallback.csv'],
    [null, 'fallback.csv'],
  ])('%s → %s', (header, name) => {
    expect(fileNameFromDisposition(header, 'fallback.csv')).toBe(name);
  });
});

describe('the text of a refusal', () => {
  const refusal = (data: unknown, message = 'Request failed (422).') => new ApiError(message, 422, data);
  it.each([
    [
      'two blocked trips, the first without errors',
      refusal({ invalidTrips: [{ readableId: 1042, errors: [] }, { readableId: 1043, errors: ['Missing vehicle license plate.'] }] }),
      'Unable to validate or export the TLC CSV report.',
      'Preflight blocked 2 trip(s). 1042: Incomplete TLC record.',
    ],
    [
      'a trip known only by its id',
      refusal({ invalidTrips: [{ reservationId: 'r-9', errors: ['Missing pickup location.'] }], missing: ['ignored'] }),
      'x',
      'Preflight blocked 1 trip(s). r-9: Missing pickup location.',
    ],
    ['a trip with no id', refusal({ invalidTrips: [{}] }), 'x', 'Preflight blocked 1 trip(s). First trip: Incomplete TLC record.'],
    [
      'missing without a message',
      refusal({ missing: ['base license'] }),
      'Unable to prepare the TLC submission.',
      'Unable to prepare the TLC submission. Missing: base license.',
    ],
    [
      'missing with a message',
      refusal({ message: 'Not yet.', missing: ['base license', 'no-vehicles confirmation'] }),
      'x',
      'Not yet. Missing: base license, no-vehicles confirmation.',
    ],
    ['only a message', refusal({ message: 'No such TLC submission.', invalidTrips: [] }), 'x', 'No such TLC submission.'],
    ['a network failure', new TypeError('Failed to fetch'), 'Unable to load prior TLC preparations.', 'Failed to fetch'],
    ['nothing at all', undefined, 'Unable to load prior TLC preparations.', 'Unable to load prior TLC preparations.'],
  ])('%s', (_what, failure, fallback, text) => {
    expect(tlcErrorText(failure, fallback)).toBe(text);
  });
});

describe('the base licence', () => {
  it.each([
    ['b12345', 'B12345'],
    ['  b02800 ', 'B02800'],
    ['b1234567', 'B12345'],
    ['   ', ''],
  ])('%j is sent as %j', (typed, sent) => {
    expect(cleanBaseLicense(typed)).toBe(sent);
  });

  it('a no-vehicles affirmation needs the licence and the confirmation', () => {
    const form = (changes: Partial<HandoffForm>) => ({ ...emptyHandoffForm(), ...changes });
    expect(canPrepareNoVehicles(form({ baseLicenseNumber: 'b1', noVehiclesDispatchedAcrossAllSystemsConfirmed: true }), false)).toBe(true);
    expect(canPrepareNoVehicles(form({ baseLicenseNumber: ' ', noVehiclesDispatchedAcrossAllSystemsConfirmed: true }), false)).toBe(false);
    expect(canPrepareNoVehicles(form({ baseLicenseNumber: 'b1' }), false)).toBe(false);
    expect(canPrepareNoVehicles(form({ baseLicenseNumber: 'b1', noVehiclesDispatchedAcrossAllSystemsConfirmed: true }), true)).toBe(false);
  });
});

describe('recording the external handoff', () => {
  const prepared: TlcSubmission = { id: 's1', submissionStatus: 'prepared', affirmationType: 'trip_records', baseLicenseNumber: 'B12345' };
  const complete: HandoffForm = {
    ...emptyHandoffForm(),
    submitterName: 'Dana Ortiz',
    confirmationReference: 'TLCUP-42',
    uploadedByAuthorizedSubmitter: true,
    affirmationCompletedInTlcUp: true,
  };
  it.each<[string, TlcSubmission | null, Partial<HandoffForm>, boolean, boolean]>([
    ['everything filled in', prepared, {}, false, true],
    ['over SFTP', prepared, { submissionMethod: 'sftp' }, false, true],
    ['SFTP for a no-vehicles affirmation', { ...prepared, affirmationType: 'no_vehicles_dispatched' }, { submissionMethod: 'sftp' }, false, false],
    ['already recorded', { ...prepared, submissionStatus: 'handoff_recorded' }, {}, false, false],
    ['nothing selected', null, {}, false, false],
    ['a blank name', prepared, { submitterName: '  ' }, false, false],
    ['no reference', prepared, { confirmationReference: '' }, false, false],
    ['upload not confirmed', prepared, { uploadedByAuthorizedSubmitter: false }, false, false],
    ['affirmation not confirmed', prepared, { affirmationCompletedInTlcUp: false }, false, false],
    ['while busy', prepared, {}, true, false],
  ])('%s', (_what, submission, changes, busy, allowed) => {
    expect(canRecordHandoff(submission, { ...complete, ...changes }, busy)).toBe(allowed);
  });

  it('selecting a submission takes its licence and clears the handoff fields', () => {
    const next = formForSelected({ ...complete, submissionMethod: 'sftp', baseLicenseNumber: 'B99999' }, prepared);
    expect(next).toEqual({ ...emptyHandoffForm(), baseLicenseNumber: 'B12345' });
  });
});

describe('what the dialog shows', () => {
  it.each([
    ['no_vehicles_dispatched', 'No Vehicles Dispatched'],
    ['handoff_recorded', 'Handoff Recorded'],
    ['prepared', 'Prepared'],
    [undefined, 'Unknown'],
  ])('%s reads %s', (value, text) => {
    expect(titleCase(value)).toBe(text);
  });

  it.each<[TlcSubmission['period'], string]>([
    [{ fromDate: '2025-03-01', toDate: '2025-03-31' }, '2025-03-01 to 2025-03-31'],
    [{ fromDate: '2025-03-01' }, '2025-03-01'],
    [undefined, 'Unknown period'],
  ])('period %j', (period, text) => {
    expect(periodText({ id: 'x', period })).toBe(text);
  });

  it('a new preparation heads the recent list in place of its older copy', () => {
    const list = withSubmissionFirst([{ id: 'a' }, { id: 'b', submissionStatus: 'prepared' }], { id: 'b', submissionStatus: 'handoff_recorded' });
    expect(list).toEqual([{ id: 'b', submissionStatus: 'handoff_recorded' }, { id: 'a' }]);
  });
});
