import { describe, expect, it } from 'vitest';
import {
  breadcrumbFolders,
  folderContents,
  folderExists,
  hasChildren,
  isAcceptedUpload,
  itemCountText,
  movedOrder,
  renamedName,
  sizeText,
  uploadedCountText,
  uploadPercent,
  type DocsEntry,
} from './docsLibraryEntries';

const library: DocsEntry[] = [
  { id: 'contracts', kind: 'folder', name: 'Contracts', parentId: null, order: 1 },
  { id: 'logos', kind: 'folder', name: 'Logos', order: 0 },
  { id: 'b', kind: 'file', name: 'b.png', parentId: 'logos', order: 2 },
  { id: 'a', kind: 'file', name: 'a.png', parentId: 'logos', order: 2 },
  { id: 'z', kind: 'file', name: 'z.pdf', parentId: 'logos' },
  { id: '2024', kind: 'folder', name: '2024', parentId: 'contracts', order: 0 },
  { id: 'empty', kind: 'folder', name: 'Empty', parentId: '2024' },
  { id: 'loop1', kind: 'folder', name: 'Loop 1', parentId: 'loop2' },
  { id: 'loop2', kind: 'folder', name: 'Loop 2', parentId: 'loop1' },
];
const ids = (entries: DocsEntry[]) => entries.map((entry) => entry.id);

describe('folderContents', () => {
  it('orders by position (missing as 0), then by name, with absent and null parents at the top', () => {
    expect(ids(folderContents(library, null))).toEqual(['logos', 'contracts']);
    expect(ids(folderContents(library, 'logos'))).toEqual(['z', 'a', 'b']);
    expect(ids(folderContents(library, 'nowhere'))).toEqual([]);
  });
});

describe('breadcrumbFolders', () => {
  it.each([
    [null, []],
    ['logos', ['logos']],
    ['empty', ['contracts', '2024', 'empty']],
    ['a', []],
  ])('the path to %s is %j', (folderId, path) => expect(ids(breadcrumbFolders(library, folderId))).toEqual(path));

  it('stops after 20 levels when the parents form a cycle', () => {
    expect(breadcrumbFolders(library, 'loop1')).toHaveLength(20);
  });
});

describe('movedOrder', () => {
  const contents = folderContents(library, 'logos');
  it.each([
    [0, 1, ['a', 'z', 'b']],
    [2, -1, ['z', 'b', 'a']],
    [0, -1, null],
    [2, 1, null],
  ] as const)('moving entry %i by %i gives %j', (index, direction, order) => {
    expect(movedOrder(contents, index, direction)).toEqual(order);
  });
});

describe('folder checks', () => {
  it('refuses a folder holding only an empty sub-folder and knows which folders exist', () => {
    expect(hasChildren(library, '2024')).toBe(true);
    expect(hasChildren(library, 'empty')).toBe(false);
    expect([folderExists(library, 'logos'), folderExists(library, 'a'), folderExists(library, 'gone')]).toEqual([true, false, false]);
  });
});

describe('texts and checks', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1048576, '1.0 MB'],
    [5767168, '5.5 MB'],
  ])('%i bytes read %s', (bytes, text) => expect(sizeText(bytes)).toBe(text));

  it('counts items and uploads in the singular and plural', () => {
    expect([itemCountText(1), itemCountText(0), uploadedCountText(1), uploadedCountText(3)]).toEqual([
      '1 item',
      '0 items',
      '1 file uploaded.',
      '3 files uploaded.',
    ]);
  });

  it.each([
    ['image/png', true],
    ['image/svg+xml', true],
    ['application/pdf', true],
    ['text/plain', false],
    ['', false],
  ])('%s is accepted for upload: %s', (mimeType, accepted) => expect(isAcceptedUpload(mimeType)).toBe(accepted));

  it('rounds the upload percentage and survives an empty file', () => {
    expect([uploadPercent(1, 3), uploadPercent(2, 3), uploadPercent(0, 0)]).toEqual([33, 67, 0]);
  });

  it.each([
    ['Logo', null, null],
    ['Logo', '', null],
    ['Logo', '  Logo ', null],
    ['Logo', ' Brand ', 'Brand'],
  ])('renaming %s with %j gives %j', (current, answer, result) => expect(renamedName(current, answer)).toBe(result));
});
