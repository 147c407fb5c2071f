import { describe, expect, it } from 'vitest';
import { resourceDefinition } from '../../catalog/catalog';
import { deleteWithFiles, type DeletionSteps } from './resourceDeletion';

function steps(options: { failRemove?: boolean; failFlush?: boolean } = {}) {
  const calls: string[] = [];
  const fake: DeletionSteps = {
    store: () => ({
      reference: (address) => address,
      fullPath: (reference) => String(reference),
      async remove(reference) {
        calls.push(`remove ${String(reference)}`);
        if (options.failRemove) throw Object.assign(new Error('denied'), { code: 'storage/unauthorized' });
      },
      listVehicleFolder: async (id) => [`fleet/${id}/stray.png`],
    }),
    deleteResource: async (_, definition, record, { confirmationName }) => void calls.push(`delete ${definition.key} ${record.id} ${confirmationName}`),
    async flushUpdate() {
      calls.push('flush');
      if (options.failFlush) throw new Error('offline');
    },
    warn: (message) => void calls.push(`warn ${message}`),
  };
  return { fake, calls };
}

describe('deleting with files', () => {
  it('removes the files, then the record, then refreshes; a failed refresh only warns', async () => {
    const { fake, calls } = steps({ failFlush: true });
    await deleteWithFiles(fake, 'u1', resourceDefinition('fleet')!, { name: 'Limo', pictures: ['a'] }, 'Limo-1', 'Limo');
    expect(calls).toEqual([
      'remove a',
      'remove fleet/Limo-1/stray.png',
      'delete fleet Limo-1 Limo',
      'flush',
      'warn vehicle was deleted, but propagated user data could not be refreshed',
    ]);
  });

  it('keeps the record when a file cannot be removed', async () => {
    const { fake, calls } = steps({ failRemove: true });
    await expect(deleteWithFiles(fake, 'u1', resourceDefinition('vehicleTypes')!, { pictures: ['a'] }, 't1', '')).rejects.toThrow(
      '1 stored attachment could not be removed.',
    );
    expect(calls).toEqual(['remove a']);
  });
});
