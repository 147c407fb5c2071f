// The single client of the company API. Every call carries the account's ID token; a refused
// token gets one retry with a freshly refreshed token, and a second refusal ends the session.
import { companyApiBaseUrl } from '../cloudSettings';
import { getIdToken, signOutSession } from '../session/sessionStore';
import { ApiError, deriveApiErrorMessage } from './apiError';
import { buildApiUrl, endpointOf, type ApiQuery } from './requestUrl';

export interface ApiClientDependencies {
  baseUrl: () => string;
  getIdToken: (forceRefresh: boolean) => Promise<string>;
  signOut: () => Promise<void>;
  fetch: (url: string, init: RequestInit) => Promise<Response>;
  logger: Pick<Console, 'info' | 'error'>;
}

export interface ApiBlobResult {
  bytes: Blob;
  headers: Headers;
}

export interface ApiClient {
  get<T = unknown>(path: string, query?: ApiQuery): Promise<T>;
  post<T = unknown>(path: string, body?: unknown): Promise<T>;
  put<T = unknown>(path: string, body?: unknown): Promise<T>;
  patch<T = unknown>(path: string, body?: unknown): Promise<T>;
  delete<T = unknown>(path: string, body?: unknown): Promise<T>;
  blob(path: string, query?: ApiQuery): Promise<ApiBlobResult>;
}

const noBody = Symbol('no body');
type RequestBody = unknown | typeof noBody;

function parseBody(text: string): unknown {
  if (text === '') return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return text;
  }
}

const isSuccess = (status: number): boolean => status >= 200 && status <= 299;

export function createApiClient(deps: ApiClientDependencies): ApiClient {
  async function requestJson<T>(method: string, url: URL, body: RequestBody, forceRefresh: boolean): Promise<T> {
    const token = await deps.getIdToken(forceRefresh);
    const headers: Record<string, string> = { Authorization: `Bearer ${token}`, Accept: 'application/json' };
    const init: RequestInit = { method: method.toUpperCase() || 'GET', headers };
    if (body !== noBody) {
      headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    const endpoint = endpointOf(url);
    deps.logger.info('[company-api] request', { method: init.method, endpoint, forceRefresh });
    let response: Response;
    try {
      response = await deps.fetch(url.toString(), init);
    } catch (failure) {
      deps.logger.error('[company-api] network failure', { method: init.method, endpoint, failure });
      throw failure;
    }
    const ok = isSuccess(response.status);
    deps.logger.info('[company-api] response', { method: init.method, endpoint, status: response.status, ok });
    const parsed = parseBody(await response.text());
    if (response.status === 401 && !forceRefresh) return requestJson<T>(method, url, body, true);
    if (!ok) {
      deps.logger.error('[company-api] request failed', { method: init.method, endpoint, status: response.status, body: parsed });
      if (response.status === 401) await deps.signOut();
      throw new ApiError(deriveApiErrorMessage(parsed, response.status), response.status, parsed);
    }
    return parsed as T;
  }

  async function requestBytes(url: URL, forceRefresh: boolean): Promise<ApiBlobResult> {
    const token = await deps.getIdToken(forceRefresh);
    const response = await deps.fetch(url.toString(), { method: 'GET', headers: { Authorization: `Bearer ${token}` } });
    if (response.status === 401 && !forceRefresh) return requestBytes(url, true);
    if (!isSuccess(response.status)) {
      const parsed = parseBody(await response.text());
      if (response.status === 401) await deps.signOut();
      throw new ApiError(deriveApiErrorMessage(parsed, response.status), response.status, parsed);
    }
    return { bytes: await response.blob(), headers: response.headers };
  }

  const url = (path: string, query?: ApiQuery): URL => buildApiUrl(deps.baseUrl(), path, query);
  const bodyOf = (body: unknown): RequestBody => (body === undefined ? noBody : body);

  return {
    get: async <T>(path: string, query?: ApiQuery) => requestJson<T>('GET', url(path, query), noBody, false),
    post: async <T>(path: string, body?: unknown) => requestJson<T>('POST', url(path), bodyOf(body), false),
    put: async <T>(path: string, body?: unknown) => requestJson<T>('PUT', url(path), bodyOf(body), false),
    patch: async <T>(path: string, body?: unknown) => requestJson<T>('PATCH', url(path), bodyOf(body), false),
    delete: async <T>(path: string, body?: unknown) => requestJson<T>('DELETE', url(path), bodyOf(body), false),
    blob: async (path: string, query?: ApiQuery) => requestBytes(url(path, query), false),
  };
}

export const apiClient: ApiClient = createApiClient({
  baseUrl: companyApiBaseUrl,
  getIdToken,
  signOut: signOutSession,
  fetch: (input, init) => fetch(input, init),
  logger: console,
});
