import { describe, expect, it } from 'vitest';
import { clampPage, pageButtons, pageCount, rangeText, shownRange } from './listPages';

describe('list pages', () => {
  it.each<[number, number, number]>([
    [0, 10, 1],
    [10, 10, 1],
    [11, 10, 2],
    [61, 25, 3],
  ])('%j records by %j make %j pages', (total, size, count) => {
    expect(pageCount(total, size)).toBe(count);
  });

  it.each<[number, number, number, { first: number; last: number }]>([
    [1, 10, 0, { first: 0, last: 0 }],
    [1, 10, 5, { first: 1, last: 5 }],
    [3, 25, 61, { first: 51, last: 61 }],
  ])('page %j of %j with %j records shows %j', (page, size, total, range) => {
    expect(shownRange(page, size, total)).toEqual(range);
  });

  it.each<[number, number, (number | '…')[]]>([
    [100, 200, [1, '…', 99, 100, 101, '…', 200]],
    [1, 1, [1]],
    [1, 5, [1, 2, '…', 5]],
    [3, 5, [1, 2, 3, 4, 5]],
    [5, 5, [1, '…', 4, 5]],
    [2, 4, [1, 2, 3, 4]],
  ])('page %j of %j shows buttons %j', (page, count, buttons) => {
    expect(pageButtons(page, count)).toEqual(buttons);
  });

  it('clamps chosen pages and writes the range', () => {
    expect([clampPage(0, 5), clampPage(9, 5), clampPage(Number.NaN, 5), clampPage(3, 5)]).toEqual([1, 5, 1, 3]);
    expect(rangeText(2, 25, 61)).toBe('Showing 26–50 of 61');
  });
});
