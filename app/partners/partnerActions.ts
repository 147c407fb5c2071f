// The partner actions' confirmations and outcomes, as the partner directory words them.
export type PartnerAction = 'accept' | 'reject' | 'unlink' | 'withdraw';

export const actionSuccess: Record<PartnerAction, string> = {
  accept: 'Partner request accepted.',
  reject: 'Partner request rejected.',
  unlink: 'Partner unlinked.',
  withdraw: 'Enrollment request deleted.',
};

export const actionFailure = 'The partner action could not be completed.';
export const sendFailure = 'The enrollment request could not be sent.';

/** The question asked before an action, or "" when it runs at once. */
export function confirmationQuestion(action: PartnerAction, name: string): string {
  if (action === 'reject') return `Reject the request from ${name}?`;
  if (action === 'unlink') return `Unlink ${name}? Both accounts will lose this relationship.`;
  if (action === 'withdraw') return `Delete the enrollment request for ${name}?`;
  return '';
}

export function confirmLabel(action: PartnerAction): string {
  return { accept: 'Accept', reject: 'Reject', unlink: 'Unlink', withdraw: 'Delete' }[action];
}

/** The one question before a bulk unlink (linked tab) or delete (outgoing tab). */
export function bulkQuestion(action: 'unlink' | 'withdraw', count: number): string {
  const verb = action === 'unlink' ? 'Unlink' : 'Delete';
  return `${verb} ${count} selected ${count === 1 ? 'item' : 'items'}?`;
}

export function bulkLabel(action: 'unlink' | 'withdraw', count: number): string {
  return `${action === 'unlink' ? 'Unlink' : 'Delete'} ${count}`;
}

export function sentMessage(name: string): string {
  return `Enrollment request sent to ${name}.`;
}
