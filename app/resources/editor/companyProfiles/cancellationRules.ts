// "Bold" and "Link" of the cancellation rules field: the selection wrapped in a tag, the caret
// put after what was inserted.

export interface Edited {
  text: string;
  caret: number;
}

function replaceSelection(text: string, start: number, end: number, inserted: string): Edited {
  const from = Math.max(0, Math.min(start, end, text.length));
  const to = Math.min(text.length, Math.max(start, end));
  return { text: text.slice(0, from) + inserted + text.slice(to), caret: from + inserted.length };
}

function selected(text: string, start: number, end: number): string {
  return text.slice(Math.min(start, end), Math.max(start, end));
}

export function wrapBold(text: string, start: number, end: number): Edited {
  return replaceSelection(text, start, end, `<b>${selected(text, start, end) || 'bold text'}</b>`);
}

export const LINK_PROMPT = 'Enter link URL';
export const LINK_EXAMPLE = 'https://example.com';

function attribute(value: string): string {
  return value.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

export function wrapLink(text: string, start: number, end: number, address: string): Edited {
  const label = selected(text, start, end) || 'link text';
  return replaceSelection(text, start, end, `<a href="${attribute(address.trim())}" target="_blank" rel="noopener noreferrer">${label}</a>`);
}
