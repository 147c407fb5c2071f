import { describe, expect, it } from 'vitest';
import { ApiError, deriveApiErrorMessage } from './apiError';
import { createApiClient, type ApiClientDependencies } from './apiClient';
import { buildApiUrl } from './requestUrl';

const base = 'http://127.0.0.1:5001/tovra-local/us-central1/api/';

describe('buildApiUrl', () => {
  it.each([
    ['reservations/filter', undefined, `${base}reservations/filter`],
    ['///reservations/filter', undefined, `${base}reservations/filter`],
    ['rates', { uid: 'u1', page: 0, archived: false, empty: '', missing: undefined, none: null }, `${base}rates?uid=u1&page=0&archived=false`],
  ])('%s with %j', (path, query, expected) => {
    expect(buildApiUrl(base, path, query).toString()).toBe(expected);
    expect(buildApiUrl(base.slice(0, -1), path, query).toString()).toBe(expected);
  });

  it.each(['../secrets', 'reservations/../../../x', '%2e%2e/%2e%2e/x', 'http://elsewhere.example/api/'])(
    'refuses %s, which would leave the API base path',
    (path) => {
      expect(() => buildApiUrl(base, path)).toThrow('leaves the API base path');
    },
  );
});

describe('deriveApiErrorMessage', () => {
  it.each([
    [{ message: 'Reservation not found.' }, 404, 'Reservation not found.'],
    [{ error: 'Card declined.' }, 402, 'Card declined.'],
    [{ detail: 'Bad input.' }, 400, 'Bad input.'],
    [{ message: '   ', error: 'Hidden behind a blank message.' }, 500, 'Request failed (500).'],
    [{ message: { nested: true } }, 500, 'Request failed (500).'],
    ['Upstream timed out', 504, 'Upstream timed out'],
    ['   ', 502, 'Request failed (502).'],
    [undefined, 503, 'Request failed (503).'],
  ])('%j with status %i', (body, status, message) => {
    expect(deriveApiErrorMessage(body, status)).toBe(message);
  });
});

interface ExpectedCall {
  request: string;
  token: string;
  status: number;
  body: string;
}

function scriptedClient(calls: ExpectedCall[]) {
  const log: string[] = [];
  const sent: Array<{ request: string; headers: Record<string, string>; body: unknown }> = [];
  let signOuts = 0;
  const deps: ApiClientDependencies = {
    baseUrl: () => base,
    getIdToken: async (forceRefresh) => (forceRefresh ? 'fresh-token' : 'cached-token'),
    signOut: async () => {
      signOuts += 1;
    },
    fetch: async (url, init) => {
      const request = `${init.method} ${url}`;
      const next = calls.shift();
      if (!next || next.request !== request) throw new Error(`Request "${request}" is not expected in this test`);
      const headers = init.headers as Record<string, string>;
      expect(headers.Authorization).toBe(`Bearer ${next.token}`);
      sent.push({ request, headers, body: init.body });
      return new Response(next.body, { status: next.status });
    },
    logger: {
      info: (line: string) => log.push(line),
      error: (line: string) => log.push(line),
    },
  };
  return { client: createApiClient(deps), log, sent, signOuts: () => signOuts, remaining: calls };
}

describe('apiClient', () => {
  it('retries a refused token once with a refreshed one and keeps the session', async () => {
    const { client, signOuts, remaining, log } = scriptedClient([
      { request: `GET ${base}reservations?uid=u1`, token: 'cached-token', status: 401, body: '{"message":"expired"}' },
      { request: `GET ${base}reservations?uid=u1`, token: 'fresh-token', status: 200, body: '{"items":[1]}' },
    ]);
    await expect(client.get('/reservations', { uid: 'u1' })).resolves.toEqual({ items: [1] });
    expect(signOuts()).toBe(0);
    expect(remaining).toEqual([]);
    expect(log).toEqual(['[company-api] request', '[company-api] response', '[company-api] request', '[company-api] response']);
  });

  it('signs out after a second refusal and fails with status 401', async () => {
    const { client, signOuts, log } = scriptedClient([
      { request: `POST ${base}reservation/create`, token: 'cached-token', status: 401, body: '' },
      { request: `POST ${base}reservation/create`, token: 'fresh-token', status: 401, body: '{"error":"Token revoked."}' },
    ]);
    const failure = await client.post('reservation/create', { a: 1 }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ name: 'ApiError', status: 401, message: 'Token revoked.', data: { error: 'Token revoked.' } });
    expect(signOuts()).toBe(1);
    expect(log.at(-1)).toBe('[company-api] request failed');
  });

  it('sends a body only when one is given and returns raw text or nothing as the result', async () => {
    const { client, sent } = scriptedClient([
      { request: `PUT ${base}profiles/p1`, token: 'cached-token', status: 200, body: 'saved' },
      { request: `DELETE ${base}profiles/p1`, token: 'cached-token', status: 204, body: '' },
    ]);
    await expect(client.put('profiles/p1', { name: 'A' })).resolves.toBe('saved');
    await expect(client.delete('profiles/p1')).resolves.toBeUndefined();
    expect(sent[0]).toMatchObject({ body: '{"name":"A"}', headers: { 'Content-Type': 'application/json', Accept: 'application/json' } });
    expect(sent[1]?.body).toBeUndefined();
    expect(sent[1]?.headers['Content-Type']).toBeUndefined();
  });

  it('passes a network failure through unchanged without a retry', async () => {
    const offline = new TypeError('Failed to fetch');
    const log: string[] = [];
    const client = createApiClient({
      baseUrl: () => base,
      getIdToken: async () => 'cached-token',
      signOut: async () => {
        throw new Error('signOut is not expected in this test');
      },
      fetch: async () => Promise.reject(offline),
      logger: { info: (line: string) => log.push(line), error: (line: string) => log.push(line) },
    });
    await expect(client.patch('x')).rejects.toBe(offline);
    expect(log).toEqual(['[company-api] request', '[company-api] network failure']);
  });

  it('returns bytes and headers from a blob request and fails with the derived message', async () => {
    const { client } = scriptedClient([
      { request: `GET ${base}reports/file?id=7`, token: 'cached-token', status: 200, body: 'a,b\n1,2\n' },
      { request: `GET ${base}reports/file?id=8`, token: 'cached-token', status: 404, body: '{"message":"No such file."}' },
    ]);
    const file = await client.blob('reports/file', { id: 7 });
    expect(await file.bytes.text()).toBe('a,b\n1,2\n');
    expect(file.headers).toBeInstanceOf(Headers);
    await expect(client.blob('reports/file', { id: 8 })).rejects.toMatchObject({ status: 404, message: 'No such file.' });
  });
});
