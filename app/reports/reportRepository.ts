// Where the reports studio reads reservations and keeps its saved presets.
import {
  deleteDoc,
  doc,
  getDocs,
  orderBy,
  query,
  serverTimestamp,
  setDoc,
  updateDoc,
  where,
} from 'firebase/firestore';
import { apiClient } from '../core/api/apiClient';
import { readRecordList, recordFromSnapshot, tenantCollection, watchRecordList, type TenantRecord } from '../core/tenant/tenantData';
import { enrichedReservation, operatorReservations } from './reportLoading';
import type { PresetConfig } from './reportPresets';
import type { ReportReservation } from './reportValues';

/** The company's reservations with pickup in [from, to] (Unix seconds), each with its offers and job logs. */
export async function loadCompanyReportReservations(from: number, to: number, statusMap: Record<string, string>): Promise<ReportReservation[]> {
  const reservations = tenantCollection('reservations');
  const snapshot = await getDocs(query(reservations, where('day', '>=', from), where('day', '<=', to), orderBy('day', 'asc')));
  const records = snapshot.docs.map(recordFromSnapshot);
  return Promise.all(
    records.map(async (record) => {
      try {
        const [offers, jobLogs] = await Promise.all([
          readRecordList(tenantCollection('reservations', record.id, 'offers')),
          readRecordList(tenantCollection('reservations', record.id, 'job-logs')),
        ]);
        return enrichedReservation(record, offers, jobLogs, statusMap);
      } catch (failure) {
        console.warn(`Unable to enrich report reservation ${record.id}`, failure);
        return record as ReportReservation;
      }
    }),
  );
}

export async function loadOperatorReportReservations(from: number, to: number): Promise<ReportReservation[]> {
  const answer = await apiClient.get('admin/commercial-partner-reservations', { from, to, includeReportDetails: true });
  return operatorReservations(answer);
}

export async function loadCommercialPartnerApplications(): Promise<unknown> {
  const answer = await apiClient.get<{ applications?: unknown }>('admin/commercial-partners');
  return answer && typeof answer === 'object' ? answer.applications : undefined;
}

export function watchReportPresets(onList: (records: TenantRecord[]) => void, onError: (failure: Error) => void): () => void {
  return watchRecordList(tenantCollection('reports'), onList, onError);
}

export function newReportPresetId(): string {
  return doc(tenantCollection('reports')).id;
}

export function createReportPreset(id: string, name: string, config: PresetConfig): Promise<void> {
  return setDoc(doc(tenantCollection('reports'), id), { name, config, updatedAt: serverTimestamp(), createdAt: serverTimestamp() });
}

export function updateReportPreset(id: string, name: string, config: PresetConfig): Promise<void> {
  return updateDoc(doc(tenantCollection('reports'), id), { name, config, updatedAt: serverTimestamp() });
}

export function deleteReportPreset(id: string): Promise<void> {
  return deleteDoc(doc(tenantCollection('reports'), id));
}
