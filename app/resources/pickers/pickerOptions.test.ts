import { describe, expect, it } from 'vitest';
import {
  chosenOptions,
  chosenValues,
  filterPickerOptions,
  highlightPieces,
  toggleChosenValue,
  triggerChips,
  type PickerOption,
} from './pickerOptions';

const options: PickerOption[] = [
  { value: 'c1', label: 'José Álvarez', subtitle: 'jose@example.com' },
  { value: 'c2', label: 'Ann Lee', subtitle: '+1 (212) 555-0199' },
  { value: 'c3', label: 'Zed', searchText: 'airport vip' },
  { value: '', label: 'All statuses' },
];

describe('chosen values', () => {
  it.each<[unknown, boolean, boolean, string[]]>([
    [['a', 'b'], true, false, ['a', 'b']],
    ['a', true, false, ['a']],
    ['', true, false, []],
    [null, false, false, []],
    ['', false, false, []],
    ['', false, true, ['']],
    [7, false, false, ['7']],
  ])('%j (multiple %s, empty allowed %s) chooses %j', (value, multiple, allowEmpty, expected) => {
    expect(chosenValues(value, multiple, allowEmpty)).toEqual(expected);
  });

  it('shows a missing value as unavailable', () => {
    expect(chosenOptions(['x', 'c3'], options)).toEqual([
      { value: 'x', label: 'Unavailable (x)', missing: true },
      options[2],
    ]);
    expect(chosenOptions([''], options)[0]?.label).toBe('All statuses');
  });

  it('shows three chips and a count of the rest', () => {
    const five = ['a', 'b', 'c', 'd', 'e'].map((value) => ({ value, label: value }));
    expect(triggerChips(five, true)).toEqual({ chips: five.slice(0, 3), hidden: 2 });
    expect(triggerChips(five.slice(0, 1), false)).toEqual({ chips: five.slice(0, 1), hidden: 0 });
  });

  it('toggles values in multiple mode', () => {
    expect(toggleChosenValue(['a', 'b'], 'a')).toEqual(['b']);
    expect(toggleChosenValue(['b'], 'a')).toEqual(['b', 'a']);
  });
});

describe('search', () => {
  it.each<[string, string[]]>([
    ['', ['c1', 'c2', 'c3', '']],
    ['jose', ['c1']],
    ['  ÁLVAREZ ', ['c1']],
    ['ann   lee', ['c2']],
    ['(212) 555', ['c2']],
    ['2125550199', ['c2']],
    ['1-2', []],
    ['2-1-2', ['c2']],
    ['vip', ['c3']],
    ['c3', ['c3']],
    ['nobody', []],
  ])('%j finds %j', (query, expected) => {
    expect(filterPickerOptions(options, query).map((option) => option.value)).toEqual(expected);
  });
});

describe('highlighting', () => {
  const marked = (text: string, query: string) =>
    highlightPieces(text, query)
      .filter((piece) => piece.marked)
      .map((piece) => piece.text);

  it.each<[string, string, string[]]>([
    ['José Álvarez', 'jose', ['José']],
    ['Banana', 'an', ['an', 'an']],
    ['aaa', 'aa', ['aa']],
    ['+1 (212) 555-0199', '212555', ['212) 555']],
    ['+1 (212) 555-0199', '21', ['21']],
    ['Ann', 'zzz', []],
  ])('%j with %j marks %j', (text, query, expected) => {
    expect(marked(text, query)).toEqual(expected);
  });

  it('keeps the whole text in order', () => {
    const pieces = highlightPieces('Café Noir', 'cafe');
    expect(pieces).toEqual([
      { text: 'Café', marked: true },
      { text: ' Noir', marked: false },
    ]);
    expect(highlightPieces('Plain', '  ')).toEqual([{ text: 'Plain', marked: false }]);
  });
});
