/** The date range presets of the reservations list; dates are local calendar dates, weeks run Monday to Sunday. */
import { localDateText } from '../../finance/incomeDates';

export type ListPreset =
  | 'today'
  | 'yesterday'
  | 'tomorrow'
  | 'upcoming'
  | 'this-week'
  | 'last-week'
  | 'next-week'
  | 'this-month'
  | 'last-month'
  | 'next-month'
  | 'all-time'
  | 'custom';

export const LIST_PRESETS: readonly { value: ListPreset; label: string }[] = [
  { value: 'today', label: 'Today' },
  { value: 'yesterday', label: 'Yesterday' },
  { value: 'tomorrow', label: 'Tomorrow' },
  { value: 'upcoming', label: 'Upcoming' },
  { value: 'this-week', label: 'This week' },
  { value: 'last-week', label: 'Last week' },
  { value: 'next-week', label: 'Next week' },
  { value: 'this-month', label: 'This month' },
  { value: 'last-month', label: 'Last month' },
  { value: 'next-month', label: 'Next month' },
  { value: 'all-time', label: 'All time' },
  { value: 'custom', label: 'Custom range' },
];

export function isListPreset(value: unknown): value is ListPreset {
  return typeof value === 'string' && LIST_PRESETS.some((preset) => preset.value === value);
}

export interface DateRange {
  from: string;
  to: string;
}

/** The range a preset computes for `today`; "all-time" and "custom" compute none. */
export function presetRange(preset: ListPreset, today: Date): DateRange | null {
  const year = today.getFullYear();
  const month = today.getMonth();
  const date = today.getDate();
  const day = (offset: number) => new Date(year, month, date + offset);
  const range = (first: Date, last: Date): DateRange => ({ from: localDateText(first), to: localDateText(last) });
  // getDay(): Sunday 0 … Saturday 6; Monday starts the week.
  const sinceMonday = (today.getDay() + 6) % 7;
  const week = (shift: number) => range(day(-sinceMonday + shift * 7), day(-sinceMonday + shift * 7 + 6));
  const monthRange = (shift: number) => range(new Date(year, month + shift, 1), new Date(year, month + shift + 1, 0));
  switch (preset) {
    case 'today':
      return range(day(0), day(0));
    case 'yesterday':
      return range(day(-1), day(-1));
    case 'tomorrow':
      return range(day(1), day(1));
    case 'upcoming': {
      // The same date one year later; 29 February moves to 1 March, as the calendar does.
      return range(day(0), new Date(year + 1, month, date));
    }
    case 'this-week':
      return week(0);
    case 'last-week':
      return week(-1);
    case 'next-week':
      return week(1);
    case 'this-month':
      return monthRange(0);
    case 'last-month':
      return monthRange(-1);
    case 'next-month':
      return monthRange(1);
    case 'all-time':
    case 'custom':
      return null;
  }
}
