// The Maps stand-in as the workspace meets it: the real script served by a local cloud, loaded
// by the shared loader in Chromium, answering suggestions, details, geocoding both ways and
// directions; GooglePlaceField on top of it; and the failure scenarios a page can ask for.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ensureFieldsHarness } from './fields-harness/build';
import { launchBrowser, type LaunchedBrowser } from './support/browser';
import { startLocalCloud, type LocalCloud } from './support/localcloud';

let cloud: LocalCloud;
let browser: LaunchedBrowser;

beforeAll(async () => {
  const staticDir = await ensureFieldsHarness();
  cloud = await startLocalCloud({ seed: false, staticDir });
  browser = await launchBrowser();
});

afterAll(async () => {
  expect(browser?.blockedRequests ?? []).toEqual([]);
  await browser?.close();
  await cloud?.stop();
});

async function openHarness(query = ''): Promise<{ page: Page; scripts: string[] }> {
  const page = await browser.context.newPage();
  const scripts: string[] = [];
  page.on('request', (request) => {
    if (request.url().includes('/maps/api/js')) scripts.push(request.url());
  });
  await page.goto(`${cloud.url}/${query}`);
  await page.waitForSelector('body[data-ready="true"]');
  return { page, scripts };
}

describe('Maps stand-in', () => {
  it('answers suggestions, details, geocoding both ways and directions through the loaded namespace', async () => {
    const { page, scripts } = await openHarness();
    const seen = await page.evaluate(async () => {
      // The namespace crosses into the page untyped; this test reads it as the views do.
      type Loose = any;
      const harness = (window as unknown as { fieldsHarness: { loadGoogleMaps(): Promise<Loose> } }).fieldsHarness;
      const maps = await harness.loadGoogleMaps();
      const places = await maps.importLibrary('places');
      const sessionToken = new places.AutocompleteSessionToken();
      const { suggestions } = await places.AutocompleteSuggestion.fetchAutocompleteSuggestions({ input: 'JFK', sessionToken });
      const first = suggestions[0].placePrediction;
      const { place } = await first.toPlace().fetchFields({ fields: ['id', 'displayName', 'formattedAddress', 'location', 'addressComponents'] });
      const postal = place.addressComponents.find((component: Loose) => component.types.includes('postal_code'));

      const geocoder = new maps.Geocoder();
      const forward = await geocoder.geocode({ address: 'Grand Central Terminal' });
      const reverse = await new Promise<Loose>((resolve) =>
        geocoder.geocode({ location: new maps.LatLng(40.6413, -73.7781) }, (results: Loose, status: string) => resolve({ results, status })),
      );
      const nowhere = await geocoder.geocode({ location: { lat: 30, lng: -40 } }).then(
        () => 'resolved',
        (error: Loose) => error.code,
      );

      const directions = new maps.DirectionsService();
      const route = await directions.route({
        origin: new maps.LatLng(40.7506, -73.9935),
        destination: { placeId: first.placeId },
        waypoints: [{ location: 'Grand Central', stopover: true }],
        travelMode: maps.TravelMode.DRIVING,
      });
      const legs = route.routes[0].legs;
      const hawaii = await new Promise<string>((resolve) =>
        directions.route({ origin: 'JFK', destination: 'HNL', travelMode: 'DRIVING' }, (_result: Loose, status: string) => resolve(status)),
      );
      const unknownStop = await directions
        .route({ origin: 'JFK', destination: 'LGA', waypoints: [{ location: 'Nowhere Special 99', stopover: true }], travelMode: 'DRIVING' })
        .then(() => 'resolved', (error: Loose) => error.code);

      const older = await new Promise<Loose>((resolve) =>
        new places.AutocompleteService().getPlacePredictions({ input: 'hotel athenee', sessionToken }, (predictions: Loose, status: string) =>
          resolve({ status, main: predictions?.[0]?.structured_formatting.main_text, id: predictions?.[0]?.place_id }),
        ),
      );
      const olderDetails = await new Promise<Loose>((resolve) =>
        new places.PlacesService(document.createElement('div')).getDetails(
          { placeId: older.id, fields: ['formatted_address', 'geometry', 'name'] },
          (result: Loose, status: string) => resolve({ status, keys: Object.keys(result).sort(), lat: result.geometry.location.lat() }),
        ),
      );

      return {
        suggestion: { id: first.placeId, main: first.mainText.text, secondary: first.secondaryText.text, types: first.types },
        place: { name: place.displayName, address: place.formattedAddress, lat: place.location.lat(), postal: postal?.longText },
        forward: { address: forward.results[0].formatted_address, lat: forward.results[0].geometry.location.lat(), id: forward.results[0].place_id },
        reverse: { status: reverse.status, address: reverse.results[0].formatted_address },
        nowhere,
        legs: legs.map((leg: Loose) => ({ metres: leg.distance.value, seconds: leg.duration.value, endLat: leg.end_location.lat() })),
        pathPoints: route.routes[0].overview_path.length,
        pathPointHasMethods: typeof route.routes[0].overview_path[3].lng === 'function',
        hawaii,
        unknownStop,
        older: { status: older.status, main: older.main },
        olderDetails,
      };
    });

    expect(scripts).toHaveLength(1);
    const scriptQuery = new URL(scripts[0]!).searchParams;
    expect([scriptQuery.get('libraries'), scriptQuery.get('v'), scriptQuery.get('loading')]).toEqual(['places', 'weekly', 'async']);
    expect(seen.suggestion).toMatchObject({ main: 'John F. Kennedy International Airport', secondary: 'Queens, NY 11430, USA' });
    expect(seen.suggestion.id).toMatch(/^ChIJ[A-Za-z0-9_-]{12,}$/);
    expect(seen.place).toEqual({ name: 'John F. Kennedy International Airport', address: 'Queens, NY 11430, USA', lat: 40.6413, postal: '11430' });
    expect(seen.forward).toMatchObject({ address: '89 E 42nd St, New York, NY 10017, USA', lat: 40.7527 });
    expect(seen.reverse).toEqual({ status: 'OK', address: 'Queens, NY 11430, USA' });
    expect(seen.nowhere).toBe('ZERO_RESULTS');
    expect(seen.legs).toHaveLength(2);
    expect(seen.legs[1].endLat).toBe(40.6413);
    for (const leg of seen.legs) expect(leg.seconds).toBe(Math.round(leg.metres / 11));
    expect(seen.pathPoints).toBeGreaterThan(40);
    expect(seen.pathPointHasMethods).toBe(true);
    expect(seen.hawaii).toBe('ZERO_RESULTS');
    expect(seen.unknownStop).toBe('NOT_FOUND');
    expect(seen.older).toEqual({ status: 'OK', main: 'Hôtel Plaza Athénée' });
    expect(seen.olderDetails).toMatchObject({ status: 'OK', keys: ['formatted_address', 'geometry', 'name'] });
    await page.close();
  });

  it('draws the older autocomplete widget under an input and reports only the fields asked for', async () => {
    const { page } = await openHarness();
    await page.evaluate(async () => {
      type Loose = any; // the untyped namespace, as above
      const harness = (window as unknown as { fieldsHarness: { loadGoogleMaps(): Promise<Loose> } }).fieldsHarness;
      const maps = await harness.loadGoogleMaps();
      const input = document.createElement('input');
      input.id = 'fence-search';
      document.body.prepend(input);
      const widget = new maps.places.Autocomplete(input, { fields: ['address_components', 'formatted_address', 'geometry', 'name', 'types'] });
      maps.event.addListener(widget, 'place_changed', () => {
        const place = widget.getPlace();
        Object.assign(window, { chosenPlace: { ...place, geometry: { lat: place.geometry.location.lat() } } });
      });
    });
    await page.click('#fence-search');
    await page.keyboard.type('williamsburg');
    await page.waitForSelector('.pac-container .pac-item');
    await page.click('.pac-container .pac-item >> nth=0');
    const chosen = await page.waitForFunction(() => (window as unknown as { chosenPlace?: unknown }).chosenPlace).then((handle) => handle.jsonValue());
    expect(chosen).toMatchObject({ name: 'Williamsburg', formatted_address: 'Williamsburg, Brooklyn, NY, USA', types: ['neighborhood', 'political'], geometry: { lat: 40.7081 } });
    expect(Object.keys(chosen as object).sort()).toEqual(['address_components', 'formatted_address', 'geometry', 'name', 'types']);
    expect(await page.inputValue('#fence-search')).toBe('Williamsburg, Brooklyn, NY, USA');
    await page.close();
  });

  it('lets GooglePlaceField find and choose a place with the keyboard', async () => {
    const { page } = await openHarness();
    await page.click('input[role="combobox"]');
    await page.keyboard.type('penn st');
    await page.waitForSelector('[role="option"]');
    expect(await page.locator('[role="option"] strong').allTextContents()).toEqual(['Penn Station', 'Newark Penn Station']);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await expect.poll(() => page.inputValue('input[role="combobox"]')).toBe('Newark Penn Station, 1 Raymond Plaza W, Newark, NJ 07102, USA');
    const record = await page.evaluate(() => (window as unknown as { fieldsHarness: { state: { record: unknown } } }).fieldsHarness.state.record);
    expect(record).toMatchObject({
      formatted_address: 'Newark Penn Station, 1 Raymond Plaza W, Newark, NJ 07102, USA',
      postalCode: '07102',
      coordinates: { lat: 40.7347, lng: -74.1644 },
    });
    expect(await page.isVisible('[role="listbox"]')).toBe(false);
    await page.close();
  });

  it('gives the Places library through importLibrary when the page loaded Maps without it', async () => {
    const { page, scripts } = await openHarness(`?standin=${encodeURIComponent('libraries=')}`);
    await page.waitForFunction(() => (window as unknown as { google?: { maps?: unknown } }).google?.maps !== undefined);
    expect(await page.evaluate(() => (window as unknown as { google: { maps: { places?: unknown } } }).google.maps.places)).toBeUndefined();
    await page.click('input[role="combobox"]');
    await page.keyboard.type('LaGuardia');
    await page.waitForSelector('[role="option"]');
    expect(await page.locator('[role="option"] strong').first().textContent()).toBe('LaGuardia Airport');
    expect(scripts).toHaveLength(1); // the loader reused the page's script
    await page.close();
  });

  it.each([
    ['standin_script=404', 'Google Maps could not be loaded.'],
    ['standin_script=no-places', 'Google Maps loaded without the Places library.'],
    ['standin_script=new-places-missing&standin_status=REQUEST_DENIED', 'Google Places predictions failed (REQUEST_DENIED).'],
    ['standin_script=new-places-throw&standin_status=OVER_QUERY_LIMIT&standin_only=autocomplete', 'Google Places predictions failed (OVER_QUERY_LIMIT).'],
  ])('with %s the field says %j and keeps the typed text', async (scenario, message) => {
    const { page } = await openHarness(`?standin=${encodeURIComponent(scenario)}`);
    await page.click('input[role="combobox"]');
    await page.keyboard.type('JF');
    await expect.poll(async () => (await page.textContent('.place-field__message'))?.trim()).toBe(message);
    expect(await page.inputValue('input[role="combobox"]')).toBe('JF');
    await page.close();
  });
});
