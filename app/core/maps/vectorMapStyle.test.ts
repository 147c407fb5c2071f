import { describe, expect, it } from 'vitest';
import { vectorStyleUrl } from './vectorMapStyle';

describe('the vector style address', () => {
  it.each([
    ['a page the local cloud serves uses its origin', 'local', 'http:', 'http://127.0.0.1:40123', null, 'http://127.0.0.1:40123/styles/liberty'],
    ['the desktop host announces its local cloud', 'local', 'app:', 'app://localhost', 'http://127.0.0.1:5999/', 'http://127.0.0.1:5999/styles/liberty'],
    ['without an announcement the build setting holds', 'local', 'app:', 'app://localhost', null, 'http://127.0.0.1:5001/styles/liberty'],
    ['the cloud profile uses the style setting', 'cloud', 'app:', 'app://localhost', 'http://127.0.0.1:5999', 'https://tiles.example.test/styles/liberty'],
  ])('%s', (_case, profile, protocol, origin, hostLocalCloud, expected) => {
    expect(
      vectorStyleUrl({
        profile,
        location: { protocol, origin },
        hostLocalCloud,
        configuredLocalCloud: 'http://127.0.0.1:5001',
        configuredStyle: 'https://tiles.example.test/styles/liberty',
      }),
    ).toBe(expected);
  });

  it('falls back to OpenFreeMap when the cloud profile sets no style', () => {
    expect(vectorStyleUrl({ profile: 'cloud', location: { protocol: 'app:', origin: 'app://localhost' }, configuredLocalCloud: '' })).toBe(
      'https://tiles.openfreemap.org/styles/liberty',
    );
  });
});
