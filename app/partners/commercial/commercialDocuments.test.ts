import { describe, expect, it } from 'vitest';
import { DOCUMENT_CATALOG, LARGEST_DOCUMENT_BYTES } from './commercialCatalog';
import {
  detectContentType,
  draftDocumentPath,
  emailSegment,
  fileSizeText,
  manifestDigest,
  packageFileName,
  prepareDocuments,
  sha256Hex,
  storageSafeName,
  type ChosenDocuments,
  type ChosenFile,
} from './commercialDocuments';

const PDF = [0x25, 0x50, 0x44, 0x46, 0x2d, 0x31];
const PNG = [137, 80, 78, 71, 13, 10, 26, 10];
const JPEG = [255, 216, 255, 224];

/** A file of `size` bytes that starts with `head`; its bytes are made only when read. */
function file(name: string, head: number[], size = head.length): ChosenFile {
  return {
    name,
    type: '',
    size,
    async arrayBuffer() {
      const bytes = new Uint8Array(size);
      bytes.set(head.slice(0, size));
      return bytes.buffer;
    },
  };
}

function allSeven(head = PDF, size?: number): ChosenDocuments {
  return Object.fromEntries(DOCUMENT_CATALOG.map((row) => [row.key, file(`${row.key}.pdf`, head, size)]));
}

describe('content detection by the first bytes', () => {
  it.each([
    ['a PDF', PDF, 'application/pdf'],
    ['a PNG named scan.pdf', PNG, 'image/png'],
    ['a JPEG', JPEG, 'image/jpeg'],
    ['"%PDF" without the dash', [0x25, 0x50, 0x44, 0x46, 0x20], null],
    ['a text file', [...new TextEncoder().encode('hello')], null],
    ['nothing', [], null],
  ])('%s', (_what, head, expected) => {
    expect(detectContentType(new Uint8Array(head))).toBe(expected);
  });
});

describe('document validation', () => {
  it('names every missing title in catalog order when all seven are required', async () => {
    const chosen = allSeven();
    delete chosen.ein_verification;
    delete chosen.signed_w9;
    await expect(prepareDocuments(chosen, true)).rejects.toThrow(
      'Attach all required company documents. Missing: IRS EIN verification, Signed corporation Form W-9.',
    );
    await expect(prepareDocuments(chosen, false)).resolves.toHaveLength(5);
  });

  it.each([
    ['exactly 15 MB', LARGEST_DOCUMENT_BYTES, null],
    ['one byte more', LARGEST_DOCUMENT_BYTES + 1, 'Filing Receipt must be between 1 byte and 15 MB.'],
    ['empty', 0, 'Filing Receipt must be between 1 byte and 15 MB.'],
  ])('a document of %s', async (_what, size, failure) => {
    const prepared = prepareDocuments({ filing_receipt: file('a.pdf', PDF, size) }, false);
    if (failure) await expect(prepared).rejects.toThrow(failure);
    else expect((await prepared)[0]?.size).toBe(size);
  });

  it('refuses a total above 40 MB and an unrecognised file, stopping at the first failure', async () => {
    await expect(prepareDocuments(allSeven(PDF, 6 * 1024 * 1024), true)).rejects.toThrow(
      'The attached documents must total 40 MB or less.',
    );
    const chosen = allSeven();
    chosen.certificate_of_incorporation = file('notes.pdf', [0x68, 0x69]);
    await expect(prepareDocuments(chosen, true)).rejects.toThrow('Certificate of Incorporation must be a valid PDF, JPEG, or PNG file.');
  });

  it('prepares each file with its detected type, its digest and its name or title', async () => {
    const nameless = file('', PNG);
    const [prepared] = await prepareDocuments({ signed_w9: nameless }, false);
    expect(prepared).toMatchObject({ key: 'signed_w9', fileName: 'Signed corporation Form W-9', contentType: 'image/png', size: 8 });
    expect(prepared?.sha256).toBe(await sha256Hex(new Uint8Array(PNG)));
  });
});

describe('digests', () => {
  it('matches the SHA-256 test vectors', async () => {
    expect(await sha256Hex('abc')).toBe('ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad');
    expect(await sha256Hex(new Uint8Array())).toBe('e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855');
  });

  it('hashes the manifest as compact key/sha256 pairs in the given order', async () => {
    const manifest = [
      { key: 'filing_receipt', fileName: 'a.pdf', contentType: 'application/pdf', size: 1, sha256: 'ff' },
      { key: 'ein_verification', fileName: 'b.png', contentType: 'image/png', size: 2, sha256: 'ee' },
    ];
    expect(await manifestDigest(manifest)).toBe(
      await sha256Hex('[{"key":"filing_receipt","sha256":"ff"},{"key":"ein_verification","sha256":"ee"}]'),
    );
  });
});

describe('texts and storage names', () => {
  it.each([
    [0, ''],
    [100, '1 KB'],
    [1536, '2 KB'],
    [1048575, '1024 KB'],
    [1048576, '1.0 MB'],
    [5 * 1024 * 1024 + 300000, '5.3 MB'],
  ])('%i bytes read "%s"', (bytes, text) => {
    expect(fileSizeText(bytes)).toBe(text);
  });

  it.each([
    ['Scan (1) final.PDF', 'document', 'Scan-1-final.PDF'],
    ['  ../../etc/passwd ', 'document', '..-..-etc-passwd'],
    ['———', 'company-profile', 'company-profile'],
    ['', 'document', 'document'],
    ['a'.repeat(150), 'document', 'a'.repeat(100)],
  ])('"%s" is stored as "%s"', (text, fallback, expected) => {
    expect(storageSafeName(text, fallback)).toBe(expected);
  });

  it('builds the folders from the cleaned e-mail', () => {
    expect(emailSegment('  Ops/Desk\\A@Example.COM ')).toBe('ops-desk-a@example.com');
    expect(draftDocumentPath('a@b.c', 'profile/1', 'signed_w9', 'w 9.pdf', 1700000000123.7)).toBe(
      'users/a@b.c/agreements/commercial-partner-drafts/profile-1/signed_w9-1700000000123-w-9.pdf',
    );
    expect(packageFileName('Ana María Ortiz', '2026-12-16')).toBe('commercial-partner-Ana-Mar-a-Ortiz-2026-12-16.pdf');
  });
});
