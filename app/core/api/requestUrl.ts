export type QueryValue = string | number | boolean | null | undefined;
export type ApiQuery = Record<string, QueryValue>;

/** Resolves PATH under the base path (never above it) and adds the query entries that carry a value. */
export function buildApiUrl(baseUrl: string, path: string, query?: ApiQuery): URL {
  const base = baseUrl.trim().endsWith('/') ? baseUrl.trim() : `${baseUrl.trim()}/`;
  const baseUrlObject = new URL(base);
  const url = new URL(path.replace(/^\/+/, ''), baseUrlObject);
  // Dot segments in a path built from record ids must not reach an endpoint outside the API.
  if (url.origin !== baseUrlObject.origin || !url.pathname.startsWith(baseUrlObject.pathname)) {
    throw new Error(`The company API path "${path}" leaves the API base path.`);
  }
  for (const [name, value] of Object.entries(query ?? {})) {
    if (value === undefined || value === null || value === '') continue;
    url.searchParams.set(name, String(value));
  }
  return url;
}

/** Scheme, host and path: what the log lines name, without the query. */
export function endpointOf(url: URL): string {
  return `${url.protocol}//${url.host}${url.pathname}`;
}
