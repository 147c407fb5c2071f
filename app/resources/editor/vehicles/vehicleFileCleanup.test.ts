import { describe, expect, it } from 'vitest';
import { cleanUpAfterSave, removeRecordFiles, storedFileAddresses, type FileStore } from './vehicleFileCleanup';

/** A store over paths: addresses are "url:" + path; anything else cannot be read. */
function fakeStore(options: { folder?: string[]; failing?: Record<string, string> } = {}) {
  const removed: string[] = [];
  const store: FileStore<string> = {
    reference(address) {
      if (!address.startsWith('url:')) throw new Error(`Not a storage address: ${address}`);
      return address.slice(4);
    },
    fullPath: (path) => path,
    async remove(path) {
      const code = options.failing?.[path];
      if (code) throw Object.assign(new Error(code), { code });
      removed.push(path);
    },
    listVehicleFolder: async (id) => (options.folder ?? []).map((name) => `fleet/${id}/${name}`),
  };
  return { store, removed };
}

const vehicle = {
  pictures: ['url:fleet/v1/pictures/a.png', ' ', 'url:fleet/v1/pictures/a.png'],
  image: 'url:legacy.png',
  documents: { fh1: { storage: 'url:fleet/v1/documents/fh1/f.pdf' }, tlc: { storage: null }, bad: 'x' },
  otherLicenses: [{ name: 'Port', attachment: { storage: 'url:fleet/v1/other-licenses/p.pdf' } }],
};

describe('removing a record’s files', () => {
  it('collects distinct addresses; vehicle types only their pictures', () => {
    expect(storedFileAddresses('fleet', vehicle)).toEqual([
      'url:fleet/v1/pictures/a.png',
      'url:legacy.png',
      'url:fleet/v1/documents/fh1/f.pdf',
      'url:fleet/v1/other-licenses/p.pdf',
    ]);
    expect(storedFileAddresses('vehicleTypes', vehicle)).toEqual(['url:fleet/v1/pictures/a.png', 'url:legacy.png']);
  });

  it('removes stored and listed files once each, counting a file already gone as removed', async () => {
    const { store, removed } = fakeStore({ folder: ['pictures/a.png', 'stray.bin'], failing: { 'legacy.png': 'storage/object-not-found' } });
    await removeRecordFiles(store, 'fleet', vehicle, 'v1');
    expect(removed.sort()).toEqual(['fleet/v1/documents/fh1/f.pdf', 'fleet/v1/other-licenses/p.pdf', 'fleet/v1/pictures/a.png', 'fleet/v1/stray.bin']);
  });

  it.each([
    [{ pictures: ['https://elsewhere.example/car.png'] }, {}, /^A stored attachment has an invalid storage URL\. The record was not deleted\. Not a storage address/],
    [{ pictures: ['url:a', 'url:b'] }, { a: 'storage/unauthorized', b: 'storage/retry-limit-exceeded' }, /^2 stored attachments could not be removed\. The record was not deleted; retry/],
    [{ pictures: ['url:a'] }, { a: 'storage/unauthorized' }, /^1 stored attachment could not be removed\./],
  ])('fails before the record is deleted: %j', async (record, failing, message) => {
    const { store, removed } = fakeStore({ failing });
    await expect(removeRecordFiles(store, 'vehicleTypes', record, 'id')).rejects.toThrow(message);
    if (String(message).includes('invalid')) expect(removed).toEqual([]);
  });
});

describe('clean-up after a save', () => {
  it('ignores picture failures, tolerates gone attachments and counts other failures', async () => {
    const { store, removed } = fakeStore({ failing: { p: 'storage/unauthorized', old: 'storage/object-not-found', x: 'storage/unknown', y: 'storage/unknown' } });
    await expect(cleanUpAfterSave(store, ['url:p', 'url:q', 'url:q'], ['url:old', 'url:ok', ''])).resolves.toBeUndefined();
    expect(removed).toEqual(['q', 'ok']);
    await expect(cleanUpAfterSave(store, [], ['url:x'])).rejects.toThrow('1 replaced vehicle attachment could not be cleaned up.');
    await expect(cleanUpAfterSave(store, [], ['url:x', 'url:y'])).rejects.toThrow('2 replaced vehicle attachments could not be cleaned up.');
  });
});
