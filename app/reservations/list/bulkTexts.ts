/** The questions and banners of the list's bulk actions. */

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

export function bulkCancelQuestion(n: number): string {
  return `Cancel ${n} selected ${plural(n, 'reservation', 'reservations')}?`;
}

export function bulkCancelFailure(failed: number): string {
  return `${failed} ${plural(failed, 'reservation could not be cancelled.', 'reservations could not be cancelled.')}`;
}

export function bulkDeleteMessage(n: number): string {
  return `Permanently delete ${n} selected ${plural(n, 'reservation', 'reservations')}? This cannot be undone. Paid or partially paid reservations cannot be deleted.`;
}

export function bulkDeleteConfirmLabel(n: number): string {
  return `Delete ${n} ${plural(n, 'reservation', 'reservations')}`;
}

export function bulkDeleteOutcome(deleted: number, failedNumbers: readonly string[]): { error: string; success: string } {
  if (failedNumbers.length > 0) {
    return {
      error: `Could not delete reservations ${failedNumbers.join(', ')}. Check their payment status and permissions, then retry.`,
      success: '',
    };
  }
  return { error: '', success: `Permanently deleted ${deleted} ${plural(deleted, 'reservation', 'reservations')}.` };
}
