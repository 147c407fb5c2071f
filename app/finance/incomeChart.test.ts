import { describe, expect, it } from 'vitest';
import { barHeightPercent, chartScaleTop, groupDayBuckets, widgetBarHeightPercent, widgetBuckets } from './incomeChart';
import { emptyDayBuckets } from './incomeSummary';

const bucketsOf = (days: number) => {
  const from = Math.floor(new Date(2025, 0, 1, 0).getTime() / 1000);
  const to = Math.floor(new Date(2025, 0, days, 23, 59, 59).getTime() / 1000);
  return emptyDayBuckets(from, to).map((bucket, index) => ({ ...bucket, booked: index + 1, collected: 1 }));
};

describe('groupDayBuckets', () => {
  it('keeps up to 45 days as they are', () => {
    const groups = groupDayBuckets(bucketsOf(45));
    expect(groups).toHaveLength(45);
    expect(groups[0]).toEqual({ label: 'Jan 1', booked: 1, collected: 1, refunded: 0 });
  });

  it('groups 62 days by 3 into 21 groups, the last one shorter', () => {
    const groups = groupDayBuckets(bucketsOf(62));
    expect(groups).toHaveLength(21);
    expect(groups[0]).toEqual({ label: 'Jan 1–Jan 3', booked: 6, collected: 3, refunded: 0 });
    expect(groups[20]).toEqual({ label: 'Mar 2–Mar 3', booked: 61 + 62, collected: 2, refunded: 0 });
  });
});

describe('chart scale', () => {
  it.each<[number[], number]>([
    [[], 1],
    [[0, 0.5], 1],
    [[3, 250.5, 7], 250.5],
  ])('top of %j is %j', (values, top) => {
    expect(chartScaleTop(values)).toBe(top);
  });

  it.each<[number, number, number, number]>([
    // value, top, chart bar, widget bar
    [0, 100, 0, 3],
    [1, 100, 2, 8],
    [50, 100, 50, 50],
    [100, 100, 100, 100],
  ])('a value of %j under %j is %j%% (widget %j%%)', (value, top, bar, widget) => {
    expect(barHeightPercent(value, top)).toBe(bar);
    expect(widgetBarHeightPercent(value, top)).toBe(widget);
  });

  it('draws the last 14 days in the widget', () => {
    const buckets = bucketsOf(31);
    expect(widgetBuckets(buckets).map((b) => b.label)).toEqual(buckets.slice(17).map((b) => b.label));
    expect(widgetBuckets(bucketsOf(10))).toHaveLength(10);
  });
});
