import { describe, expect, it } from 'vitest';
import { resolveCompanyApiBaseUrl, resolveLocalCloudUrl } from './cloudProfile';

describe('local cloud address', () => {
  it.each([
    [{ protocol: 'http:', origin: 'http://127.0.0.1:40123' }, undefined, 'http://127.0.0.1:40123'],
    [{ protocol: 'app:', origin: 'null' }, 'http://127.0.0.1:5999/', 'http://127.0.0.1:5999'],
    [{ protocol: 'app:', origin: 'null' }, '  ', 'http://127.0.0.1:5001'],
    [{ protocol: 'file:', origin: 'null' }, undefined, 'http://127.0.0.1:5001'],
  ])('%j with host address %j', (location, hostAddress, expected) => {
    expect(resolveLocalCloudUrl(location, hostAddress, 'http://127.0.0.1:5001/')).toBe(expected);
  });
});

describe('company API base', () => {
  const env = { projectId: 'tovra-local', localCloudUrl: '', companyApiBaseUrl: ' https://api.example.test/api/ ' };
  it.each([
    ['local', 'http://127.0.0.1:4000/tovra-local/us-central1/api/'],
    ['cloud', 'https://api.example.test/api/'],
  ])('%s profile', (profile, expected) => {
    expect(resolveCompanyApiBaseUrl({ ...env, profile }, 'http://127.0.0.1:4000')).toBe(expected);
  });
});
