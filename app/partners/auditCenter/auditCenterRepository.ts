// The operator's audit rows: every reservation dispatched under the operator's base in a range.
import { apiClient } from '../../core/api/apiClient';
import { auditRowsOf, type AuditRow } from './auditCenter';

export async function loadAuditRows(from: number, to: number): Promise<AuditRow[]> {
  return auditRowsOf(await apiClient.get('admin/commercial-partner-reservations', { from, to, tlcReport: true }));
}
