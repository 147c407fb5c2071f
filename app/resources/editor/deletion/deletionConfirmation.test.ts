import { describe, expect, it } from 'vitest';
import { resourceDefinition } from '../../catalog/catalog';
import { confirmationTexts, typedMatches } from './deletionConfirmation';

describe('delete confirmation', () => {
  it('asks a vehicle for its name and explains the files; other kinds type nothing', () => {
    const fleet = confirmationTexts(resourceDefinition('fleet')!, 'Mr. Limo 7');
    expect(fleet).toMatchObject({ title: 'Delete vehicle?', confirmLabel: 'Delete vehicle', textToType: 'Mr. Limo 7' });
    expect(fleet.details?.heading).toBe('Vehicle attachments will also be removed');
    expect(confirmationTexts(resourceDefinition('vehicleTypes')!, 'Sedan')).toMatchObject({
      title: 'Delete vehicle type?',
      description: 'This permanently removes “Sedan”. This action cannot be undone.',
      textToType: '',
      details: { heading: 'Vehicle-type images will also be removed' },
    });
    for (const key of ['merchantAccounts', 'clients', 'addOns', 'taxes', 'bonuses', 'overrides', 'serviceTypes', 'geofences']) {
      const definition = resourceDefinition(key);
      if (definition) expect(confirmationTexts(definition, 'X').textToType).toBe('');
    }
  });

  it.each([
    ['  Mr. Limo 7 ', 'Mr. Limo 7', true],
    ['mr. limo 7', 'Mr. Limo 7', false],
    ['Mr. Limo', 'Mr. Limo 7', false],
    ['', '', true],
    ['anything', '', true],
  ])('typed %j against %j', (typed, expected, matches) => {
    expect(typedMatches(typed, expected)).toBe(matches);
  });
});
