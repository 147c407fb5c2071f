import { describe, expect, it } from 'vitest';
import { resolveCompanyApiBaseUrl, resolveLocalCloudUrl, resolveOpenDataBase } from './cloudProfile';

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

describe('NYC Open Data base', () => {
  const local = 'http://127.0.0.1:4000';
  it.each([
    ['local', 'https://data.example.test', local],
    ['cloud', undefined, 'https://data.cityofnewyork.us'],
    ['cloud', ' https://data.example.test/ ', 'https://data.example.test'],
    // Only the https origin counts: plain http or junk falls back to the city's portal.
    ['cloud', 'https://data.example.test/resource', 'https://data.example.test'],
    ['cloud', 'http://data.example.test', 'https://data.cityofnewyork.us'],
    ['cloud', 'not a url', 'https://data.cityofnewyork.us'],
  ])('%s profile, setting %j', (profile, configured, expected) => {
    expect(resolveOpenDataBase({ profile }, local, configured)).toBe(expected);
  });
});
