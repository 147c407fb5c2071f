// The company API's TLC trip-record calls: the validated file and the prepared submissions.
import { apiClient, type ApiBlobResult } from '../core/api/apiClient';
import { submissionOf, submissionsOf, type AffirmationType, type SubmissionMethod, type TlcSubmission } from './tlcSubmission';

export const RECENT_SUBMISSION_LIMIT = 25;

export async function validateTlcTripRecords(from: number, to: number): Promise<void> {
  await apiClient.get('reports/tlc-trip-records/validate', { from, to });
}

export function downloadTlcTripRecords(from: number, to: number): Promise<ApiBlobResult> {
  return apiClient.blob('reports/tlc-trip-records', { from, to });
}

export async function loadTlcSubmissions(): Promise<TlcSubmission[]> {
  return submissionsOf(await apiClient.get('reports/tlc-trip-record-submissions', { limit: RECENT_SUBMISSION_LIMIT }));
}

export interface PrepareRequest {
  from: number;
  to: number;
  baseLicenseNumber: string;
  affirmationType: AffirmationType;
  noVehiclesDispatchedAcrossAllSystemsConfirmed: boolean;
}

export async function prepareTlcSubmission(request: PrepareRequest): Promise<TlcSubmission> {
  return submissionOf(await apiClient.post('reports/tlc-trip-record-submissions/prepare', request));
}

export function downloadTlcSubmissionCsv(id: string): Promise<ApiBlobResult> {
  return apiClient.blob(`reports/tlc-trip-record-submissions/${encodeURIComponent(id)}/csv`);
}

export interface HandoffRequest {
  submissionMethod: SubmissionMethod;
  submitterName: string;
  confirmationReference: string;
  uploadedByAuthorizedSubmitter: boolean;
  affirmationCompletedInTlcUp: boolean;
}

export async function recordTlcHandoff(id: string, request: HandoffRequest): Promise<TlcSubmission> {
  return submissionOf(await apiClient.post(`reports/tlc-trip-record-submissions/${encodeURIComponent(id)}/handoff`, request));
}
