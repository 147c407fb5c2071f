/** Page arithmetic of the list paginator. */

export const PAGE_SIZES: readonly number[] = [10, 25, 50, 100];

export type PageButton = number | '…';

export function pageCount(total: number, pageSize: number): number {
  if (!(pageSize > 0) || !(total > 0)) return 1;
  return Math.max(1, Math.ceil(total / pageSize));
}

export function clampPage(page: number, count: number): number {
  if (!Number.isFinite(page)) return 1;
  return Math.min(Math.max(1, Math.floor(page)), Math.max(1, count));
}

/** First and last shown position (1-based); 0 … 0 for an empty list. */
export function shownRange(page: number, pageSize: number, total: number): { first: number; last: number } {
  if (!(total > 0)) return { first: 0, last: 0 };
  return { first: (page - 1) * pageSize + 1, last: Math.min(page * pageSize, total) };
}

/** 1, the last page and the current page with its neighbours, with "…" over every gap. */
export function pageButtons(page: number, count: number): PageButton[] {
  const numbers = [...new Set([1, count, page - 1, page, page + 1].map((value) => clampPage(value, count)))].sort(
    (a, b) => a - b,
  );
  const buttons: PageButton[] = [];
  numbers.forEach((value, index) => {
    const previous = numbers[index - 1];
    if (previous !== undefined && value - previous > 1) buttons.push('…');
    buttons.push(value);
  });
  return buttons;
}

export function rangeText(page: number, pageSize: number, total: number): string {
  const { first, last } = shownRange(page, pageSize, total);
  return `Showing ${first}–${last} of ${total}`;
}
