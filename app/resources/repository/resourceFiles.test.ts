import { describe, expect, it } from 'vitest';
import { resourceFileMetadata, resourceFilePath, storageOwner, type ResourceFileTarget } from './resourceFiles';

const ms = 1_700_000_000_123;

describe('resource file layout', () => {
  it.each<[string, ResourceFileTarget, string, string]>([
    ['a vehicle-type gallery image', { kind: 'vehicleTypeGallery', index: 2 }, 'front view.jpg', 'users/o@x.com/vehicles/1700000000123-2-front-view.jpg'],
    ['a vehicle gallery image', { kind: 'vehicleGallery', vehicleId: 'v-1', index: 0 }, 'é.png', 'users/o@x.com/fleet/v-1/pictures/1700000000123-0--.png'],
    ['a vehicle document', { kind: 'vehicleDocument', vehicleId: 'v-1', documentKey: 'insurance' }, 'policy (1).pdf', 'users/o@x.com/fleet/v-1/documents/insurance/1700000000123-policy-1-.pdf'],
    ['a special license', { kind: 'vehicleLicense', vehicleId: 'v-1', licenseIndex: 1, licenseName: 'Port Authority' }, 'a.pdf', 'users/o@x.com/fleet/v-1/other-licenses/1700000000123-1-Port-Authority-a.pdf'],
    ['a license without a name', { kind: 'vehicleLicense', vehicleId: 'v-1', licenseIndex: 0, licenseName: '  ' }, 'a.pdf', 'users/o@x.com/fleet/v-1/other-licenses/1700000000123-0-license-a.pdf'],
    ['a company logo', { kind: 'companyLogo' }, 'Logo.svg', 'users/o@x.com/logos/1700000000123-Logo.svg'],
    ['a passenger app logo', { kind: 'passengerAppLogo' }, 'app.png', 'users/o@x.com/passenger-app-logos/1700000000123-app.png'],
    // A file name never chooses another folder.
    ['a logo named like a path', { kind: 'companyLogo' }, '../../victim@x.com/logo.png', 'users/o@x.com/logos/1700000000123-..-..-victim-x.com-logo.png'],
  ])('%s', (_name, target, fileName, expected) => {
    expect(resourceFilePath('o@x.com', target, fileName, ms)).toBe(expected);
  });

  it.each<[string, ResourceFileTarget]>([
    ['an empty vehicle id', { kind: 'vehicleGallery', vehicleId: ' ', index: 0 }],
    ['a vehicle id with a separator', { kind: 'vehicleDocument', vehicleId: 'a/b', documentKey: 'k' }],
    ['a dot-dot document key', { kind: 'vehicleDocument', vehicleId: 'v', documentKey: '..' }],
  ])('refuses %s', (_name, target) => {
    expect(() => resourceFilePath('o@x.com', target, 'a.png', ms)).toThrow('cannot name a storage folder');
  });

  it.each<[{ uid: string; email?: string | null }, string]>([
    [{ uid: 'u1', email: ' Owner@Example.com ' }, 'Owner@Example.com'],
    [{ uid: 'u1', email: '' }, 'u1'],
    [{ uid: 'u1', email: null }, 'u1'],
    [{ uid: 'u1', email: 'a/b@x.com' }, 'u1'],
  ])('names the folder of %j %j', (account, expected) => {
    expect(storageOwner(account)).toBe(expected);
  });

  it('sends the content type with vehicle files and no metadata with logos', () => {
    const file = { name: 'a.png', type: 'image/png' };
    expect(resourceFileMetadata({ kind: 'vehicleTypeGallery', index: 0 }, file)).toEqual({ contentType: 'image/png' });
    expect(resourceFileMetadata({ kind: 'companyLogo' }, file)).toBeUndefined();
  });
});
