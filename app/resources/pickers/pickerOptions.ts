/** The reference picker's logic: chosen values, chips, search and match highlighting. */

export interface PickerOption {
  value: string;
  label: string;
  subtitle?: string;
  /** Searched but never shown. */
  searchText?: string;
  icon?: string;
  /** A stored value whose record no longer exists. */
  missing?: boolean;
}

export type PickerValue = string | readonly string[] | null | undefined;

export const MAX_TRIGGER_CHIPS = 3;

/** The chosen values as texts: a list in multiple mode, at most one value in single mode. */
export function chosenValues(value: PickerValue | unknown, multiple: boolean, allowEmptyValue = false): string[] {
  if (multiple) {
    if (Array.isArray(value)) return value.map((item: unknown) => String(item ?? ''));
    return value === undefined || value === null || value === '' ? [] : [String(value)];
  }
  if (value === undefined || value === null) return [];
  if (Array.isArray(value)) return chosenValues(value[0] as unknown, false, allowEmptyValue);
  const text = String(value);
  return text === '' && !allowEmptyValue ? [] : [text];
}

/** The option for each chosen value, or a stand-in marked missing. */
export function chosenOptions(values: readonly string[], options: readonly PickerOption[]): PickerOption[] {
  return values.map(
    (value) =>
      options.find((option) => option.value === value) ?? { value, label: `Unavailable (${value})`, missing: true },
  );
}

/** The chips on the trigger and how many chosen options they leave out. */
export function triggerChips(
  chosen: readonly PickerOption[],
  multiple: boolean,
): { chips: PickerOption[]; hidden: number } {
  const shown = chosen.slice(0, multiple ? MAX_TRIGGER_CHIPS : 1);
  return { chips: shown, hidden: chosen.length - shown.length };
}

export function triggerPlaceholder(placeholder: string, loading: boolean): string {
  return loading ? `Loading ${placeholder.toLowerCase()}…` : placeholder;
}

export function searchPlaceholderText(searchPlaceholder: string, placeholder: string): string {
  return searchPlaceholder || `Search ${placeholder.toLowerCase()}`;
}

/** Folding shared by the query and the searched text: no accents, no case, single spaces. */
export function foldSearchText(text: string): string {
  return text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .trim()
    .toLowerCase()
    .replace(/\s+/g, ' ');
}

function digitsOf(text: string): string {
  return text.replace(/\D+/g, '');
}

function searchableText(option: PickerOption): string {
  return [option.label, option.subtitle ?? '', option.searchText ?? '', option.value].join(' ');
}

/** Options matching the query; phone numbers also match by their digits alone. */
export function filterPickerOptions(options: readonly PickerOption[], query: string): PickerOption[] {
  const folded = foldSearchText(query);
  if (folded === '') return [...options];
  const queryDigits = digitsOf(query);
  return options.filter((option) => {
    const text = searchableText(option);
    if (foldSearchText(text).includes(folded)) return true;
    return queryDigits.length >= 3 && digitsOf(text).includes(queryDigits);
  });
}

/** Choosing in multiple mode: removes a chosen value, else appends it. */
export function toggleChosenValue(values: readonly string[], value: string): string[] {
  return values.includes(value) ? values.filter((item) => item !== value) : [...values, value];
}

export interface TextPiece {
  text: string;
  marked: boolean;
}

interface FoldedCharacter {
  character: string;
  start: number;
  end: number;
}

function foldCharacters(text: string, keep: (character: string) => boolean = () => true): FoldedCharacter[] {
  const folded: FoldedCharacter[] = [];
  let offset = 0;
  for (const original of text) {
    const start = offset;
    offset += original.length;
    const characters = original.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
    for (const character of characters) {
      if (keep(character)) folded.push({ character, start, end: offset });
    }
  }
  return folded;
}

function findRanges(folded: FoldedCharacter[], query: string): [number, number][] {
  const haystack = folded.map((entry) => entry.character);
  const needle = Array.from(query);
  const ranges: [number, number][] = [];
  if (needle.length === 0) return ranges;
  let index = 0;
  while (index + needle.length <= haystack.length) {
    let matches = true;
    for (let offset = 0; offset < needle.length; offset += 1) {
      if (haystack[index + offset] !== needle[offset]) {
        matches = false;
        break;
      }
    }
    if (matches) {
      const first = folded[index];
      const last = folded[index + needle.length - 1];
      if (first && last) ranges.push([first.start, last.end]);
      index += needle.length;
    } else {
      index += 1;
    }
  }
  return ranges;
}

/** Splits a label or subtitle into plain and marked pieces for the query. */
export function highlightPieces(text: string, query: string): TextPiece[] {
  const foldedQuery = query.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();
  if (foldedQuery === '' || text === '') return text === '' ? [] : [{ text, marked: false }];
  let ranges = findRanges(foldCharacters(text), foldedQuery);
  const queryDigits = digitsOf(query);
  if (ranges.length === 0 && queryDigits.length >= 3) {
    ranges = findRanges(foldCharacters(text, (character) => /\d/.test(character)), queryDigits);
  }
  const pieces: TextPiece[] = [];
  let cursor = 0;
  for (const [start, end] of ranges) {
    const from = Math.max(start, cursor);
    if (from > cursor) pieces.push({ text: text.slice(cursor, from), marked: false });
    if (end > from) pieces.push({ text: text.slice(from, end), marked: true });
    cursor = Math.max(cursor, end);
  }
  if (cursor < text.length) pieces.push({ text: text.slice(cursor), marked: false });
  return pieces;
}
