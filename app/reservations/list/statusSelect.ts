/** Decisions of the status editor: what it shows and when saving cancels the reservation. */
import { isCancelledStatusName } from '../reservationStatuses';
import type { StatusOption } from './listCells';

export function shownStatusLabel(value: string, options: readonly StatusOption[]): string {
  return options.find((option) => option.value === value)?.label ?? options[0]?.label ?? 'Choose status';
}

/** Saving cancels only in a reservation-status editor, for a status named cancelled or canceled. */
export function choiceCancels(accessibleLabel: string, chosen: string, options: readonly StatusOption[]): boolean {
  if (!/reservation/i.test(accessibleLabel)) return false;
  const label = options.find((option) => option.value === chosen)?.label ?? '';
  return isCancelledStatusName(label);
}
