// The income view's figure cards and collection ring, computed from the selected currency's
// summary (absent while nothing is loaded: every figure shows zero).
import { percentText } from './incomeSelection';
import type { CurrencySummary } from './incomeSummary';

export interface IncomeFigure {
  key: string;
  label: string;
  value: number;
  note: string;
}

export function incomeFigures(entry: CurrencySummary | undefined): IncomeFigure[] {
  const rate = entry?.collectionRate ?? 0;
  return [
    { key: 'booked', label: 'Booked revenue', value: entry?.booked ?? 0, note: `${entry?.reservations ?? 0} active reservations` },
    { key: 'net', label: 'Net collected', value: entry?.netCollected ?? 0, note: `${percentText(rate, 1)}% of booked revenue` },
    { key: 'outstanding', label: 'Outstanding', value: entry?.outstanding ?? 0, note: 'Remaining reservation balance' },
    { key: 'refunded', label: 'Refunded', value: entry?.refunded ?? 0, note: 'Returned payment amount' },
    { key: 'driver', label: 'Driver costs', value: entry?.driverCosts ?? 0, note: 'Scheduled driver compensation' },
    { key: 'margin', label: 'Projected margin', value: entry?.projectedMargin ?? 0, note: 'Booked less refunds and driver costs' },
  ];
}

/** The ring's circumference in the units of its viewBox (radius 42). */
export const COLLECTION_RING_LENGTH = 2 * Math.PI * 42;

/** The stroke-dasharray that fills the ring to the collection rate, held within 0–100 %. */
export function collectionRingDashArray(rate: number): string {
  const filled = (Math.min(100, Math.max(0, rate)) / 100) * COLLECTION_RING_LENGTH;
  return `${filled} ${COLLECTION_RING_LENGTH}`;
}
