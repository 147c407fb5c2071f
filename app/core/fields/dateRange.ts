// The range dialog's decisions: which step comes next, what each choice outputs, which days
// are out of reach. The dialog applies the outcome; these functions never touch the view.
import { addMonths, compareDateValues, isDateValue, parseDateValue, type ShownMonth } from './dateTimeValues';

export type RangeStep = 'from' | 'to';

export interface RangeDraft {
  from: string;
  to: string;
  step: RangeStep;
}

export interface RangeChoiceOutcome {
  draft: RangeDraft;
  /** Values to output, in order. */
  outputs: Array<{ field: RangeStep; value: string }>;
  complete: boolean;
  close: boolean;
}

export function openRangeDraft(from: string, to: string, step: RangeStep): RangeDraft {
  return { from: isDateValue(from) ? from : '', to: isDateValue(to) ? to : '', step };
}

/** The month the calendar opens on: the step's draft, else the from draft, else today. */
export function initialRangeMonth(draft: RangeDraft, today: string): ShownMonth {
  const pick = (draft.step === 'to' ? draft.to : draft.from) || draft.from || today;
  const day = parseDateValue(pick) ?? parseDateValue(today);
  return day ? { year: day.year, month: day.month } : addMonths({ year: 1970, month: 1 }, 0);
}

export function isDayDisabled(draft: RangeDraft, day: string): boolean {
  return draft.step === 'to' && draft.from !== '' && compareDateValues(day, draft.from) < 0;
}

/** null when the choice is ignored (a to day before from). */
export function chooseRangeDay(draft: RangeDraft, day: string): RangeChoiceOutcome | null {
  if (!isDateValue(day)) return null;
  if (draft.step === 'from') {
    const outputs: RangeChoiceOutcome['outputs'] = [{ field: 'from', value: day }];
    let to = draft.to;
    if (to !== '' && compareDateValues(to, day) < 0) {
      to = '';
      outputs.push({ field: 'to', value: '' });
    }
    return { draft: { from: day, to, step: 'to' }, outputs, complete: false, close: false };
  }
  if (isDayDisabled(draft, day)) return null;
  return { draft: { ...draft, to: day }, outputs: [{ field: 'to', value: day }], complete: true, close: true };
}

export type RangeMark = 'from' | 'to' | 'between' | null;

export function rangeMark(draft: RangeDraft, day: string): RangeMark {
  if (day === draft.from) return 'from';
  if (day === draft.to) return 'to';
  if (draft.from && draft.to && compareDateValues(day, draft.from) > 0 && compareDateValues(day, draft.to) < 0) {
    return 'between';
  }
  return null;
}
