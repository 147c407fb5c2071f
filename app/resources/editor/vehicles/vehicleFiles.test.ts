import { describe, expect, it } from 'vitest';
import { acceptGalleryFiles, attachmentKind, expirationAtNoon, expirationDateText, previewIsPdf, previewName, MEGABYTE } from './vehicleFiles';

const file = (name: string, type: string, size: number, head = '') => ({
  name,
  type,
  size,
  slice: (start: number, end: number) => ({ arrayBuffer: async () => new TextEncoder().encode(head.slice(start, end)).buffer as ArrayBuffer }),
});

describe('vehicle file acceptance', () => {
  it('takes ten 5 MB images and refuses a 16 MB one and a PDF for the gallery', () => {
    const images = Array.from({ length: 10 }, (_, index) => file(`${index}.jpg`, 'image/jpeg', 5 * MEGABYTE));
    const { taken, refused } = acceptGalleryFiles([...images, file('big.png', 'image/png', 16 * MEGABYTE), file('a.pdf', 'application/pdf', 10)]);
    expect(taken).toEqual(images);
    expect(refused).toBe(true);
    expect(acceptGalleryFiles([file('edge.png', 'image/png', 15 * MEGABYTE)]).refused).toBe(false);
  });

  it.each([
    ['an image', file('a.png', 'image/png', 100), { pdf: false, image: true, contentType: 'image/png' }],
    ['a PDF at the limit', file('a.pdf', 'application/pdf', 20 * MEGABYTE), { pdf: true, image: false, contentType: 'application/pdf' }],
    ['a 25 MB PDF', file('a.pdf', 'application/pdf', 25 * MEGABYTE), null],
    ['a text file', file('a.txt', 'text/plain', 10), null],
    ['an untyped file with PDF bytes', file('scan', '', 10, '%PDF-1.7\n'), { pdf: true, image: false, contentType: 'application/pdf' }],
    ['an untyped file named .pdf without PDF bytes', file('fake.pdf', 'application/octet-stream', 10, 'MZ\x90\x00\x03'), null],
  ])('documents: %s', async (_, chosen, expected) => {
    expect(await attachmentKind(chosen)).toEqual(expected);
  });
});

describe('expiration dates', () => {
  it('keeps noon of the local day and reads it back as the same day', () => {
    const ms = expirationAtNoon('2026-03-08');
    expect(ms).not.toBeNull();
    const date = new Date(ms!);
    expect([date.getFullYear(), date.getMonth(), date.getDate(), date.getHours(), date.getMinutes()]).toEqual([2026, 2, 8, 12, 0]);
    expect(expirationDateText(ms)).toBe('2026-03-08');
  });

  it.each(['', '2026-02-30', '08/03/2026'])('refuses %j', (text) => {
    expect(expirationAtNoon(text)).toBeNull();
  });
});

describe('attachment preview', () => {
  it.each([
    ['pdf flag', { pdf: true }, true],
    ['pending PDF', { pending: { name: 'scan', type: 'application/pdf' } }, true],
    ['stored address with query', { storage: 'http://h/o/users%2Fa%2Fx.PDF?alt=media' }, true],
    ['name ending .pdf', { fileName: 'policy.pdf' }, true],
    ['.pdf inside a word', { fileName: 'a.pdfx.png' }, false],
    ['image', { pending: { name: 'car.png', type: 'image/png' }, preview: 'blob:1' }, false],
  ])('%s', (_, source, expected) => {
    expect(previewIsPdf(source)).toBe(expected);
  });

  it('names the pending file first, then the stored names, then a saved attachment', () => {
    expect(previewName({ pending: { name: 'new.pdf', type: '' }, fileName: 'old.pdf' })).toBe('new.pdf');
    expect(previewName({ name: 'License', storage: 'x' })).toBe('License');
    expect(previewName({ storage: 'x' })).toBe('Saved attachment');
  });
});
