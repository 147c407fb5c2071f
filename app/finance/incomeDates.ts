/** Local calendar dates ("YYYY-MM-DD") and the periods of the income figures. */

export type IncomePeriod = 'this-month' | 'last-month' | 'this-quarter' | 'this-year' | 'last-30' | 'custom';

export const INCOME_PERIODS: readonly { value: IncomePeriod; label: string }[] = [
  { value: 'this-month', label: 'This month' },
  { value: 'last-month', label: 'Last month' },
  { value: 'this-quarter', label: 'This quarter' },
  { value: 'this-year', label: 'This year' },
  { value: 'last-30', label: 'Last 30 days' },
  { value: 'custom', label: 'Custom range' },
];

function pad(value: number): string {
  return String(value).padStart(2, '0');
}

/** The local calendar date of a moment, as "YYYY-MM-DD". */
export function localDateText(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** The local date of Unix seconds, as "YYYY-MM-DD". */
export function localDateOfSeconds(seconds: number): string {
  return localDateText(new Date(seconds * 1000));
}

/** Parses "YYYY-MM-DD" as a local calendar date; anything else gives null. */
export function parseDateText(text: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text.trim());
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day);
  return date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day ? date : null;
}

/** Unix seconds of 00:00:00 local time on that date. */
export function startOfDaySeconds(dateText: string): number | null {
  const date = parseDateText(dateText);
  return date ? Math.floor(date.getTime() / 1000) : null;
}

/** Unix seconds of 23:59:59 local time on that date. */
export function endOfDaySeconds(dateText: string): number | null {
  const date = parseDateText(dateText);
  if (!date) return null;
  date.setHours(23, 59, 59, 0);
  return Math.floor(date.getTime() / 1000);
}

/** First and last date of a period, counted from today's local date; `custom` gives null. */
export function periodDates(period: IncomePeriod, today: Date): { from: string; to: string } | null {
  const year = today.getFullYear();
  const month = today.getMonth();
  const range = (first: Date, last: Date) => ({ from: localDateText(first), to: localDateText(last) });
  switch (period) {
    case 'this-month':
      return range(new Date(year, month, 1), new Date(year, month + 1, 0));
    case 'last-month':
      return range(new Date(year, month - 1, 1), new Date(year, month, 0));
    case 'this-quarter': {
      const firstMonth = month - (month % 3);
      return range(new Date(year, firstMonth, 1), new Date(year, firstMonth + 3, 0));
    }
    case 'this-year':
      return range(new Date(year, 0, 1), new Date(year, 11, 31));
    case 'last-30':
      return range(new Date(year, month, today.getDate() - 29), new Date(year, month, today.getDate()));
    case 'custom':
      return null;
  }
}
