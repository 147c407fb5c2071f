/** How a resource record is named and pictured in lists and pickers. */
import { readPath } from './dottedPath';

/** The first label field with a non-empty value (0 and false count), else "#" and the id. */
export function recordLabel(record: Record<string, unknown>, labelFields: readonly string[]): string {
  for (const path of labelFields) {
    const value = readPath(record, path);
    if (value === undefined || value === null) continue;
    const text = String(value);
    if (text !== '') return text;
  }
  return `#${String(record['id'] ?? '')}`;
}

function nonBlank(value: unknown): value is string {
  return typeof value === 'string' && value.trim() !== '';
}

/** The row thumbnail address: a non-blank text, or an object's `url`, `src` or `downloadURL`. */
export function recordImage(record: Record<string, unknown>, imageFields: readonly string[] = []): string | undefined {
  for (const path of imageFields) {
    const value = readPath(record, path);
    if (nonBlank(value)) return value;
    if (value !== null && typeof value === 'object') {
      const image = value as Record<string, unknown>;
      const address = [image['url'], image['src'], image['downloadURL']].find(nonBlank);
      if (address) return address;
    }
  }
  return undefined;
}
