import { describe, expect, it } from 'vitest';
import { resourceDefinition } from '../../catalog/catalog';
import { runDeletion, type DeletionSteps } from './resourceDeletion';

function steps(options: { failRemove?: boolean; failFlush?: boolean; answer?: unknown } = {}) {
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
    deleteResource: async (_, definition, record, { confirmationName }) => {
      calls.push(`delete ${definition.key} ${record.id} ${confirmationName}`);
      return options.answer;
    },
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
    await runDeletion(fake, 'u1', resourceDefinition('fleet')!, { name: 'Limo', pictures: ['a'] }, 'Limo-1', 'Limo');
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
    await expect(runDeletion(fake, 'u1', resourceDefinition('vehicleTypes')!, { pictures: ['a'] }, 't1', '')).rejects.toThrow(
      '1 stored attachment could not be removed.',
    );
    expect(calls).toEqual(['remove a']);
  });

  it('deletes a company profile with the typed name, refreshes, then reports a failed domain clean-up', async () => {
    const { fake, calls } = steps({ answer: { websiteDomainSync: { firebaseAuthError: null, databaseError: 'write failed' } } });
    await runDeletion(fake, 'u1', resourceDefinition('companyProfiles')!, { name: 'Downtown Limo' }, 'p1', 'Downtown Limo');
    expect(calls).toEqual(['delete companyProfiles p1 Downtown Limo', 'flush', 'warn Company profile domain cleanup warnings']);
  });

  it.each([
    ['taxes', { websiteDomainSync: { firebaseAuthError: 'x' } }, ['delete taxes r1 ', 'warn Company profile domain cleanup warnings']],
    ['taxes', undefined, ['delete taxes r1 ']],
    ['companyProfiles', { websiteDomainSync: { firebaseAuthError: null, databaseError: null } }, ['delete companyProfiles r1 ', 'flush']],
    ['communities', null, ['delete communities r1 ']],
  ])('%s answered %j: no files, a refresh only for profiles', async (key, answer, expected) => {
    const { fake, calls } = steps({ answer });
    await runDeletion(fake, 'u1', resourceDefinition(key)!, { name: 'X' }, 'r1', '');
    expect(calls).toEqual(expected);
  });
});
