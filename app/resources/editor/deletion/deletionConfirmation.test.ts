import { describe, expect, it } from 'vitest';
import { resourceDefinition } from '../../catalog/catalog';
import { recordDisplayName } from '../editorFormState';
import { confirmationTexts, confirmationPrompt, typedMatches } from './deletionConfirmation';

const texts = (key: string, record: Record<string, unknown> | null) => confirmationTexts(resourceDefinition(key)!, recordDisplayName(record));

describe('delete confirmation', () => {
  it.each([
    [
      'companyProfiles',
      { name: 'Downtown Limo' },
      'Permanently delete company profile?',
      'Review connected records and confirm the exact profile name. This action cannot be undone.',
      'Delete permanently',
      '',
    ],
    [
      'fleet',
      { name: ' Mr. Limo 7 ' },
      'Delete vehicle?',
      'This permanently removes the vehicle and all of its stored attachments. This action cannot be undone.',
      'Delete vehicle',
      'Mr. Limo 7',
    ],
    [
      'merchantAccounts',
      { name: 'Main Stripe' },
      'Delete merchant account?',
      'This permanently removes the merchant account from the current company. This action cannot be undone.',
      'Delete',
      '',
    ],
    [
      'communities',
      { name: 'Drivers' },
      'Delete community?',
      'This permanently removes the community and its related group records. This action cannot be undone.',
      'Delete',
      '',
    ],
    ['taxes', { name: 'Airport fee', type: 'fixed' }, 'Delete tax or fee?', 'This permanently removes “Airport fee”. This action cannot be undone.', 'Delete', ''],
    ['vehicleTypes', { type: ' Sedan ' }, 'Delete vehicle type?', 'This permanently removes “Sedan”. This action cannot be undone.', 'Delete', ''],
    ['addons', { displayName: 'Child seat' }, 'Delete add-on?', 'This permanently removes “Child seat”. This action cannot be undone.', 'Delete', ''],
    ['geofences', { code: 'JFK' }, 'Delete geofence?', 'This permanently removes “JFK”. This action cannot be undone.', 'Delete', ''],
    ['bonuses', { name: '  ', id: 'b-1' }, 'Delete bonus or promo?', 'This permanently removes “b-1”. This action cannot be undone.', 'Delete', ''],
    ['overrides', {}, 'Delete rate override?', 'This permanently removes this rate override. This action cannot be undone.', 'Delete', ''],
    ['serviceTypes', null, 'Delete service type?', 'This permanently removes this service type. This action cannot be undone.', 'Delete', ''],
    ['clients', { name: 'Ada Park' }, 'Delete client?', 'This permanently removes “Ada Park”. This action cannot be undone.', 'Delete', ''],
  ])('%s %j', (key, record, title, description, confirmLabel, textToType) => {
    expect(texts(key, record)).toMatchObject({ title, description, confirmLabel, textToType });
  });

  it('explains what else goes for vehicles, vehicle types and communities only', () => {
    expect(texts('fleet', { name: 'A' }).details).toEqual({
      heading: 'Vehicle attachments will also be removed',
      text: 'Gallery pictures, vehicle documents, special-license attachments, and the vehicle storage folder are cleaned before the record is deleted.',
    });
    expect(texts('vehicleTypes', { type: 'A' }).details?.heading).toBe('Vehicle-type images will also be removed');
    expect(texts('communities', { name: 'A' }).details).toEqual({
      heading: 'Related group records will also be deleted',
      text: 'Users are not deleted, but their membership in this community is permanently removed.',
    });
    for (const key of ['companyProfiles', 'merchantAccounts', 'taxes', 'clients']) expect(texts(key, { name: 'A' }).details).toBeNull();
  });

  it.each([
    ['  Mr. Limo 7 ', 'Mr. Limo 7', true],
    ['Mr. Limo 7', ' Mr. Limo 7  ', true],
    ['mr. limo 7', 'Mr. Limo 7', false],
    ['Mr. Limo', 'Mr. Limo 7', false],
    ['Mr.  Limo 7', 'Mr. Limo 7', false],
    ['', 'Mr. Limo 7', false],
    ['', '', true],
    ['anything', '   ', true],
  ])('typed %j against %j matches: %s', (typed, expected, matches) => {
    expect(typedMatches(typed, expected)).toBe(matches);
  });

  it('prompts with the label, else with the text to type', () => {
    expect(confirmationPrompt('', 'Downtown Limo')).toBe('Type Downtown Limo to confirm');
    expect(confirmationPrompt('Profile name', 'Downtown Limo')).toBe('Profile name');
  });
});
