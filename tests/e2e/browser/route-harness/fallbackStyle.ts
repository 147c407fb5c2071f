// Until the local cloud serves its offline style (it answers the entry document at that path
// instead), a small style of land and water stands in, so the map tests and the benchmark run.
import type { Page } from 'playwright-core';

export const fallbackStyle = {
  version: 8,
  sources: {
    land: {
      type: 'geojson',
      data: {
        type: 'Feature',
        properties: {},
        geometry: { type: 'Polygon', coordinates: [[[-74.3, 40.5], [-73.7, 40.5], [-73.7, 40.95], [-74.3, 40.95], [-74.3, 40.5]]] },
      },
    },
  },
  layers: [
    { id: 'water', type: 'background', paint: { 'background-color': '#b9d3e6' } },
    { id: 'land', type: 'fill', source: 'land', paint: { 'fill-color': '#eef0e6' } },
    { id: 'coast', type: 'line', source: 'land', paint: { 'line-color': '#9aa6ae', 'line-width': 1 } },
  ],
};

/** Inside a page (the desktop host, where requests cannot be intercepted): the same, in fetch. */
export function installFallbackStyleInPage(): void {
  const realFetch = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const response = await realFetch(input, init);
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    if (!url.endsWith('/styles/liberty') || (response.headers.get('content-type') ?? '').includes('json')) return response;
    return new Response(JSON.stringify(fallbackStyle), { status: 200, headers: { 'content-type': 'application/json' } });
  };
}

/** Answers /styles/liberty with the small style when the local cloud has no style there. */
export async function standInForMissingStyle(page: Page, onUsed: () => void = () => undefined): Promise<void> {
  await page.route('**/styles/liberty', async (route) => {
    const response = await route.fetch();
    if ((response.headers()['content-type'] ?? '').includes('json')) return route.fulfill({ response });
    onUsed();
    return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(fallbackStyle) });
  });
}
