/** Scale and grouping of the income bar charts. */
import type { IncomeDayBucket } from './incomeSummary';

export interface IncomeChartGroup {
  label: string;
  booked: number;
  collected: number;
  refunded: number;
}

/** Long periods are grouped so that the chart keeps about 30 bars. */
export function groupDayBuckets(buckets: readonly IncomeDayBucket[]): IncomeChartGroup[] {
  const size = buckets.length > 45 ? Math.ceil(buckets.length / 30) : 1;
  const groups: IncomeChartGroup[] = [];
  for (let start = 0; start < buckets.length; start += size) {
    const members = buckets.slice(start, start + size);
    const first = members[0];
    const last = members[members.length - 1];
    if (!first || !last) continue;
    groups.push({
      label: members.length === 1 ? first.label : `${first.label}–${last.label}`,
      booked: members.reduce((sum, bucket) => sum + bucket.booked, 0),
      collected: members.reduce((sum, bucket) => sum + bucket.collected, 0),
      refunded: members.reduce((sum, bucket) => sum + bucket.refunded, 0),
    });
  }
  return groups;
}

/** The value at the top of the scale: never below 1, so empty charts stay flat. */
export function chartScaleTop(values: readonly number[]): number {
  return values.reduce((top, value) => (Number.isFinite(value) && value > top ? value : top), 1);
}

/** Bar height in percent of the chart: 0 for zero, else at least `minimum`. */
export function barHeightPercent(value: number, top: number, minimum = 2): number {
  if (!value) return 0;
  return Math.min(100, Math.max(minimum, (value / top) * 100));
}

/** Widget bars keep a stub of 3 for an empty day and at least 8 otherwise. */
export function widgetBarHeightPercent(value: number, top: number): number {
  return value ? barHeightPercent(value, top, 8) : 3;
}

/** The last 14 buckets of a period (the widget's mini chart). */
export function widgetBuckets(buckets: readonly IncomeDayBucket[]): IncomeDayBucket[] {
  return buckets.length <= 14 ? [...buckets] : buckets.slice(buckets.length - 14);
}
