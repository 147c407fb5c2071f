import { describe, expect, it } from 'vitest';
import { chooseRangeDay, initialRangeMonth, isDayDisabled, openRangeDraft, rangeMark } from './dateRange';

describe('range choices', () => {
  it('a from day after the current to clears to and moves to the to step', () => {
    const outcome = chooseRangeDay({ from: '2024-05-01', to: '2024-05-10', step: 'from' }, '2024-05-20');
    expect(outcome).toEqual({
      draft: { from: '2024-05-20', to: '', step: 'to' },
      outputs: [
        { field: 'from', value: '2024-05-20' },
        { field: 'to', value: '' },
      ],
      complete: false,
      close: false,
    });
  });

  it('a from day before to keeps to', () => {
    const outcome = chooseRangeDay({ from: '', to: '2024-05-10', step: 'from' }, '2024-05-02');
    expect(outcome?.draft).toEqual({ from: '2024-05-02', to: '2024-05-10', step: 'to' });
    expect(outcome?.outputs).toEqual([{ field: 'from', value: '2024-05-02' }]);
  });

  it('in the to step, days before from are disabled and ignored; later days complete the range', () => {
    const draft = { from: '2024-05-20', to: '', step: 'to' as const };
    expect(isDayDisabled(draft, '2024-05-19')).toBe(true);
    expect(isDayDisabled(draft, '2024-05-20')).toBe(false);
    expect(chooseRangeDay(draft, '2024-05-19')).toBeNull();
    expect(chooseRangeDay(draft, '2024-05-20')).toEqual({
      draft: { from: '2024-05-20', to: '2024-05-20', step: 'to' },
      outputs: [{ field: 'to', value: '2024-05-20' }],
      complete: true,
      close: true,
    });
  });

  it('opens on the step draft month, else the from month, else today; invalid values start empty', () => {
    expect(initialRangeMonth(openRangeDraft('2024-01-05', '2024-03-02', 'to'), '2025-07-01')).toEqual({ year: 2024, month: 3 });
    expect(initialRangeMonth(openRangeDraft('2024-01-05', '', 'to'), '2025-07-01')).toEqual({ year: 2024, month: 1 });
    expect(openRangeDraft('2023-02-29', 'x', 'from')).toEqual({ from: '', to: '', step: 'from' });
    expect(initialRangeMonth(openRangeDraft('', '', 'from'), '2025-07-01')).toEqual({ year: 2025, month: 7 });
  });

  it('marks the ends and the days between', () => {
    const draft = { from: '2024-05-10', to: '2024-05-12', step: 'to' as const };
    expect(['2024-05-09', '2024-05-10', '2024-05-11', '2024-05-12', '2024-05-13'].map((day) => rangeMark(draft, day))).toEqual([
      null, 'from', 'between', 'to', null,
    ]);
  });
});
