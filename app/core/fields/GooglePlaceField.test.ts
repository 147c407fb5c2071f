import { mount, flushPromises, type VueWrapper } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import GooglePlaceField from './GooglePlaceField.vue';
import type { LegacyPrediction, PlacesLibrary } from '../maps/mapsTypes';

interface Entry {
  placeId: string;
  main: string;
  secondary: string;
  types: string[];
}

const jfk: Entry = { placeId: 'ChIJjfk000000000', main: 'John F. Kennedy International Airport', secondary: 'Queens, NY 11430, USA', types: ['airport'] };
const penn: Entry = { placeId: 'ChIJpenn00000000', main: 'Penn Station', secondary: 'New York, NY 10001, USA', types: ['train_station'] };
const plaza: Entry = { placeId: 'ChIJplaza0000000', main: 'The Plaza', secondary: '768 5th Ave, New York, NY 10019, USA', types: ['lodging'] };

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

function prediction(entry: Entry) {
  const text = (value: string) => ({ text: value, toString: () => value });
  return { placePrediction: { placeId: entry.placeId, text: text(`${entry.main}, ${entry.secondary}`), mainText: text(entry.main), secondaryText: text(entry.secondary), types: entry.types } };
}

// A Places library that answers only the inputs and ids a test declared, and refuses the rest.
function fakePlaces(options: {
  suggestions?: Record<string, () => Promise<Entry[]>>;
  failingCurrent?: boolean;
  olderStatus?: Record<string, string>;
  details?: Record<string, { lat: number; lng: number; postalCode?: string; formattedAddress: string }>;
}) {
  const searches: Array<{ input: string; token: unknown }> = [];
  let tokenCount = 0;
  const library: PlacesLibrary = {
    AutocompleteSessionToken: class {
      id = ++tokenCount;
    },
    AutocompleteSuggestion: {
      async fetchAutocompleteSuggestions({ input, sessionToken }) {
        searches.push({ input, token: sessionToken });
        if (options.failingCurrent) throw new Error('current service down');
        const answer = options.suggestions?.[input];
        if (!answer) throw new Error(`fetchAutocompleteSuggestions(${input}) is not expected in this test`);
        return { suggestions: (await answer()).map(prediction) };
      },
    },
    Place: class {
      id: string;
      formattedAddress?: string;
      location?: { lat: () => number; lng: () => number };
      addressComponents?: Array<{ longText: string; types: string[] }>;
      constructor({ id }: { id: string }) {
        if (!options.details?.[id]) throw new Error(`Place(${id}) is not expected in this test`);
        this.id = id;
      }
      async fetchFields({ fields }: { fields: string[] }) {
        expect(fields).toEqual(['id', 'displayName', 'formattedAddress', 'location', 'addressComponents']);
        const place = options.details![this.id]!;
        this.formattedAddress = place.formattedAddress;
        this.location = { lat: () => place.lat, lng: () => place.lng };
        this.addressComponents = place.postalCode ? [{ longText: place.postalCode, types: ['postal_code'] }] : [];
        return { place: this as never };
      }
    },
  };
  if (options.olderStatus) {
    library.AutocompleteService = class {
      getPlacePredictions({ input }: { input: string }, callback: (predictions: LegacyPrediction[] | null, status: string) => void) {
        const status = options.olderStatus![input];
        if (!status) throw new Error(`getPlacePredictions(${input}) is not expected in this test`);
        callback(null, status);
      }
    };
  }
  return { library, searches };
}

let wrapper: VueWrapper | null = null;

function mountField(library: PlacesLibrary, modelValue = '') {
  wrapper = mount(GooglePlaceField, {
    props: {
      modelValue,
      label: 'Pickup',
      required: true,
      loadPlaces: async () => library,
      'onUpdate:modelValue': (value: string) => wrapper!.setProps({ modelValue: value }),
    },
    attachTo: document.body,
  });
  return wrapper;
}

async function type(field: VueWrapper, text: string) {
  const input = field.find('input');
  await input.trigger('focus');
  await input.setValue(text);
}

const optionTexts = (field: VueWrapper) => field.findAll('[role="option"] strong').map((node) => node.text());
const menuShown = (field: VueWrapper) => (field.find('[role="listbox"]').element as HTMLElement).style.display !== 'none';

describe('GooglePlaceField', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    wrapper?.unmount();
    wrapper = null;
    vi.useRealTimers();
  });

  it('shows no menu for one character and searches 240 ms after the second', async () => {
    const { library, searches } = fakePlaces({ suggestions: { JF: async () => [jfk, penn] } });
    const field = mountField(library);
    expect(field.find('label').text()).toBe('Pickup *');
    await type(field, 'J');
    await vi.advanceTimersByTimeAsync(1000);
    expect(searches).toHaveLength(0);
    expect(menuShown(field)).toBe(false);

    await type(field, 'JF');
    await vi.advanceTimersByTimeAsync(239);
    expect(searches).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    await flushPromises();
    expect(searches.map((search) => search.input)).toEqual(['JF']);
    expect(menuShown(field)).toBe(true);
    expect(optionTexts(field)).toEqual([jfk.main, penn.main]);
    expect(field.findAll('[role="option"] .material-icons').map((icon) => icon.text())).toEqual(['flight', 'directions_transit']);
    expect(field.findAll('[role="option"]')[0]!.attributes('aria-selected')).toBe('true');
    expect(field.text()).toContain('Powered by Google');
  });

  it('drops a late answer from an earlier search', async () => {
    const first = deferred<Entry[]>();
    const second = deferred<Entry[]>();
    const { library } = fakePlaces({ suggestions: { Ne: () => first.promise, New: () => second.promise } });
    const field = mountField(library);
    await type(field, 'Ne');
    await vi.advanceTimersByTimeAsync(240);
    await type(field, 'New');
    await vi.advanceTimersByTimeAsync(240);
    second.resolve([plaza]);
    await flushPromises();
    first.resolve([jfk, penn]);
    await flushPromises();
    expect(optionTexts(field)).toEqual([plaza.main]);
  });

  it.each([
    ['the older service refuses', { failingCurrent: true, olderStatus: { JF: 'REQUEST_DENIED' } }, 'Google Places predictions failed (REQUEST_DENIED).'],
    ['the older service finds nothing', { failingCurrent: true, olderStatus: { JF: 'ZERO_RESULTS' } }, 'No matching places found.'],
    ['no older service to fall back on', { failingCurrent: true }, 'current service down'],
  ])('when the current service fails and %s, the menu says so', async (_case, options, message) => {
    const { library } = fakePlaces(options);
    const field = mountField(library);
    await type(field, 'JF');
    await vi.advanceTimersByTimeAsync(240);
    await flushPromises();
    expect(field.findAll('[role="option"]')).toHaveLength(0);
    expect(field.find('.place-field__message').text()).toBe(message);
    expect((field.emitted('update:modelValue') ?? []).at(-1)).toEqual(['JF']);
  });

  it('selects with the keyboard, hands on the place record and starts a new session afterwards', async () => {
    const { library, searches } = fakePlaces({
      suggestions: { Pe: async () => [jfk, penn, plaza], Pl: async () => [plaza] },
      details: { [penn.placeId]: { lat: 40.7506, lng: -73.9935, postalCode: '10001', formattedAddress: 'New York, NY 10001, USA' } },
    });
    const field = mountField(library);
    await type(field, 'Pe');
    await vi.advanceTimersByTimeAsync(240);
    await flushPromises();
    const input = field.find('input');
    await input.trigger('keydown', { key: 'ArrowUp' }); // wraps from the first to the last
    await input.trigger('keydown', { key: 'ArrowDown' }); // and back to the first
    await input.trigger('keydown', { key: 'ArrowDown' });
    await input.trigger('keydown', { key: 'Enter' });
    await flushPromises();

    expect(field.emitted('select')).toEqual([
      [{ reference: penn.placeId, formatted_address: 'Penn Station, New York, NY 10001, USA', description: 'Penn Station, New York, NY 10001, USA', postalCode: '10001', coordinates: { lat: 40.7506, lng: -73.9935 } }],
    ]);
    expect((field.emitted('update:modelValue') ?? []).at(-1)).toEqual(['Penn Station, New York, NY 10001, USA']);
    expect(menuShown(field)).toBe(false);
    expect(field.emitted('dirty')).toHaveLength(1); // typing only; choosing is not an edit

    await input.setValue('Pl'); // still focused: typing again, no new focus search
    await vi.advanceTimersByTimeAsync(240);
    await flushPromises();
    expect(searches.map((search) => search.input)).toEqual(['Pe', 'Pl']);
    expect(searches[1]!.token).not.toBe(searches[0]!.token);

    await field.find('button[aria-label="Clear location"]').trigger('click');
    expect((field.emitted('update:modelValue') ?? []).at(-1)).toEqual(['']);
    expect(document.activeElement).toBe(input.element);
  });

  // Clearing focuses the input while it still shows the old text: that focus must not search it.
  it('clears without searching for the text it cleared', async () => {
    const { library, searches } = fakePlaces({});
    const field = mountField(library, 'Penn Station');
    const clearButton = field.find('button[aria-label="Clear location"]');
    (clearButton.element as HTMLButtonElement).focus();
    await clearButton.trigger('click');
    await vi.advanceTimersByTimeAsync(500);
    await flushPromises();
    expect(searches).toEqual([]);
    expect((field.emitted('update:modelValue') ?? []).at(-1)).toEqual(['']);
    expect(document.activeElement).toBe(field.find('input').element);
  });
});
