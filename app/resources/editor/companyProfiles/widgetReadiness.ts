// How far the booking widget's required settings are filled in: the checklist, the percentage
// and the line under the progress ring.
import type { FormState } from '../../catalog/resourceTypes';
import { chosenValues, isBlank } from './profileValidation';

export interface ReadinessItem {
  label: string;
  done: boolean;
}

export function readinessChecklist(state: FormState, merchantOptionCount: number): ReadinessItem[] {
  const items: ReadinessItem[] = [
    { label: 'Service types', done: chosenValues(state['serviceTypes']).length > 0 },
    { label: 'Vehicle types', done: chosenValues(state['vehicleTypes']).length > 0 },
  ];
  if (merchantOptionCount > 0) items.push({ label: 'Merchant account', done: !isBlank(state['merchantAccount']) });
  for (const [label, key] of [
    ['Lead time', 'leadTime'],
    ['Edition lead time', 'editionLeadTime'],
    ['Cancellation lead time', 'cancelationLeadTime'],
    ['Terms URL', 'webwidget.termsUrl'],
    ['Website domain', 'webwidget.websiteDomain'],
  ] as const) {
    items.push({ label, done: !isBlank(state[key]) });
  }
  return items;
}

export function readinessPercent(items: readonly ReadinessItem[]): number {
  if (items.length === 0) return 100;
  return Math.round((items.filter((item) => item.done).length / items.length) * 100);
}

export function readinessLine(items: readonly ReadinessItem[]): string {
  const done = items.filter((item) => item.done).length;
  const missing = items.filter((item) => !item.done).map((item) => item.label);
  const base = `${done}/${items.length} required fields complete`;
  return missing.length > 0 ? `${base} · Missing: ${missing.join(', ')}` : base;
}
