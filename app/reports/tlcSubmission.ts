/**
 * The TLC trip-record file and its submission handoff: the file name a download is saved under,
 * the texts a refusal reads as, the base licence as the TLC writes it, and when the external
 * handoff may be recorded. The company API builds and fingerprints the file; nothing here does.
 */
import { ApiError } from '../core/api/apiError';
import { isObject } from './reportValues';

export type AffirmationType = 'trip_records' | 'no_vehicles_dispatched';
export type SubmissionMethod = 'tlc_up' | 'sftp';

export interface TlcSubmission {
  id: string;
  baseLicenseNumber?: string;
  affirmationType?: string;
  submissionStatus?: string;
  artifact?: { filename?: string; recordCount?: number; csvSha256?: string };
  period?: { fromDate?: string; toDate?: string };
}

export interface HandoffForm {
  baseLicenseNumber: string;
  submissionMethod: SubmissionMethod;
  submitterName: string;
  confirmationReference: string;
  uploadedByAuthorizedSubmitter: boolean;
  affirmationCompletedInTlcUp: boolean;
  noVehiclesDispatchedAcrossAllSystemsConfirmed: boolean;
}

export const BASE_LICENSE_LIMIT = 6;
export const SUBMITTER_NAME_LIMIT = 200;
export const CONFIRMATION_REFERENCE_LIMIT = 500;

export function emptyHandoffForm(): HandoffForm {
  return {
    baseLicenseNumber: '',
    submissionMethod: 'tlc_up',
    submitterName: '',
    confirmationReference: '',
    uploadedByAuthorizedSubmitter: false,
    affirmationCompletedInTlcUp: false,
    noVehiclesDispatchedAcrossAllSystemsConfirmed: false,
  };
}

/** The name a downloaded file is saved under: `filename*` (UTF-8''…), else `filename`, else the fallback. */
export function fileNameFromDisposition(header: string | null | undefined, fallback: string): string {
  const value = header ?? '';
  const extended = /filename\*\s*=\s*(?:"?)UTF-8''([^;"]+)/i.exec(value);
  if (extended?.[1]) {
    try {
      const decoded = decodeURIComponent(extended[1].trim());
      if (decoded.trim()) return decoded;
    } catch {
      // A malformed escape: the plain name below still names the file.
    }
  }
  const plain = /(?:^|;)\s*filename\s*=\s*(?:"([^"]*)"|([^;]*))/i.exec(value);
  const name = (plain?.[1] ?? plain?.[2] ?? '').trim();
  return name || fallback;
}

/** The base licence as sent: trimmed, upper case, at most six characters. */
export function cleanBaseLicense(text: string): string {
  return text.trim().toUpperCase().slice(0, BASE_LICENSE_LIMIT);
}

function nonEmptyList(value: unknown): unknown[] | null {
  return Array.isArray(value) && value.length > 0 ? value : null;
}

function text(value: unknown): string {
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

/** What a refusal of the TLC calls says: blocked trips, missing items, or the message. */
export function tlcErrorText(failure: unknown, fallback: string): string {
  const data = failure instanceof ApiError && isObject(failure.data) ? failure.data : {};
  const invalid = nonEmptyList(data.invalidTrips);
  if (invalid) {
    const first = isObject(invalid[0]) ? invalid[0] : {};
    const id = text(first.readableId) || text(first.reservationId) || 'First trip';
    const errors = Array.isArray(first.errors) ? first.errors : [];
    const firstError = text(errors[0]) || 'Incomplete TLC record.';
    return `Preflight blocked ${invalid.length} trip(s). ${id}: ${firstError}`;
  }
  const missing = nonEmptyList(data.missing);
  if (missing) return `${text(data.message) || fallback} Missing: ${missing.map(text).join(', ')}.`;
  const own = failure instanceof Error ? failure.message : '';
  return text(data.message) || own || fallback;
}

/** "no_vehicles_dispatched" reads "No Vehicles Dispatched"; a missing value reads "Unknown". */
export function titleCase(value: string | null | undefined): string {
  return (value || 'unknown')
    .replace(/_/g, ' ')
    .split(' ')
    .map((word) => (word ? word[0]!.toUpperCase() + word.slice(1) : word))
    .join(' ');
}

export function periodText(submission: TlcSubmission): string {
  const dates = [submission.period?.fromDate, submission.period?.toDate].filter((date): date is string => Boolean(date));
  return dates.length ? dates.join(' to ') : 'Unknown period';
}

/** Whether "Record completed external submission" may run. */
export function canRecordHandoff(submission: TlcSubmission | null, form: HandoffForm, busy: boolean): boolean {
  return (
    !busy &&
    submission?.submissionStatus === 'prepared' &&
    (form.submissionMethod === 'tlc_up' || (form.submissionMethod === 'sftp' && submission.affirmationType !== 'no_vehicles_dispatched')) &&
    form.submitterName.trim() !== '' &&
    form.confirmationReference.trim() !== '' &&
    form.uploadedByAuthorizedSubmitter &&
    form.affirmationCompletedInTlcUp
  );
}

/** Whether "Prepare no-vehicles affirmation" may run. */
export function canPrepareNoVehicles(form: HandoffForm, busy: boolean): boolean {
  return !busy && cleanBaseLicense(form.baseLicenseNumber) !== '' && form.noVehiclesDispatchedAcrossAllSystemsConfirmed;
}

/** The recent list with `submission` at its head, replacing an entry with the same id. */
export function withSubmissionFirst(list: readonly TlcSubmission[], submission: TlcSubmission): TlcSubmission[] {
  return [submission, ...list.filter((entry) => entry.id !== submission.id)];
}

/** The recent list with `submission` in place of the entry with its id. */
export function withSubmissionReplaced(list: readonly TlcSubmission[], submission: TlcSubmission): TlcSubmission[] {
  return list.map((entry) => (entry.id === submission.id ? submission : entry));
}

/** The form after a submission is selected: its base licence, the handoff fields reset. */
export function formForSelected(form: HandoffForm, submission: TlcSubmission): HandoffForm {
  return {
    ...emptyHandoffForm(),
    baseLicenseNumber: submission.baseLicenseNumber || form.baseLicenseNumber,
    noVehiclesDispatchedAcrossAllSystemsConfirmed: form.noVehiclesDispatchedAcrossAllSystemsConfirmed,
  };
}

export function submissionsOf(answer: unknown): TlcSubmission[] {
  const list = isObject(answer) ? answer.submissions : undefined;
  return Array.isArray(list) ? list.filter((entry): entry is TlcSubmission => isObject(entry) && typeof entry.id === 'string') : [];
}

export function submissionOf(answer: unknown): TlcSubmission {
  const submission = isObject(answer) ? answer.submission : undefined;
  if (!isObject(submission) || typeof submission.id !== 'string') throw new Error('The company API returned no TLC submission.');
  return submission as unknown as TlcSubmission;
}
