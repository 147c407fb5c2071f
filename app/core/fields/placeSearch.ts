// GooglePlaceField's search and selection: debounced suggestion requests with one session
// token per selection, a generation counter that drops late answers, the fallback from the
// current Places classes to the older services, and place details for the chosen suggestion.
import { errorMessage } from '../errorMessage';
import type { LegacyPrediction, PlaceInstance, PlacesLibrary } from '../maps/mapsTypes';
import {
  chosenText,
  MAX_SUGGESTIONS,
  MIN_SEARCH_LENGTH,
  SEARCH_DEBOUNCE_MS,
  toPlaceRecord,
  toSuggestion,
  type FetchedPlace,
  type PlaceRecord,
  type PlaceSuggestion,
} from './placeSuggestions';

export const PREDICTIONS_UNAVAILABLE = 'Google Places predictions are unavailable.';
export const NO_MATCHING_PLACES = 'No matching places found.';
export const PLACE_NOT_LOADED = 'The selected place could not be loaded.';

const PLACE_FIELDS = ['id', 'displayName', 'formattedAddress', 'location', 'addressComponents'];
const LEGACY_PLACE_FIELDS = ['place_id', 'name', 'formatted_address', 'geometry', 'address_components'];

export interface PlaceSearchState {
  suggestions: PlaceSuggestion[];
  highlighted: number;
  message: string;
  loading: boolean;
}

export interface PlaceSearchOptions {
  loadPlaces(): Promise<PlacesLibrary>;
  /** The element the older details service may write attributions into. */
  attributionElement(): HTMLElement;
}

function postalCodeOf(components: Array<{ longText?: string | null; long_name?: string; types: string[] }> | undefined) {
  const component = components?.find((entry) => entry.types?.includes('postal_code'));
  return component ? (component.longText ?? component.long_name ?? null) : null;
}

async function currentSuggestions(places: PlacesLibrary, input: string, sessionToken: unknown) {
  const answer = await places.AutocompleteSuggestion!.fetchAutocompleteSuggestions({ input, sessionToken });
  return (answer?.suggestions ?? [])
    .map((entry) => entry.placePrediction)
    .filter((prediction) => !!prediction)
    .map((prediction) =>
      toSuggestion({
        placeId: prediction!.placeId,
        text: prediction!.text?.text,
        mainText: prediction!.mainText?.text,
        secondaryText: prediction!.secondaryText?.text,
        types: prediction!.types,
      }),
    );
}

function olderSuggestions(places: PlacesLibrary, input: string, sessionToken: unknown): Promise<PlaceSuggestion[]> {
  const service = new places.AutocompleteService!();
  return new Promise((resolve, reject) => {
    const done = (predictions: LegacyPrediction[] | null, status: string) => {
      if (status !== 'OK' && status !== 'ZERO_RESULTS') {
        reject(new Error(`Google Places predictions failed (${status}).`));
        return;
      }
      resolve(
        (predictions ?? []).map((prediction) =>
          toSuggestion({
            placeId: prediction.place_id,
            text: prediction.description,
            mainText: prediction.structured_formatting?.main_text,
            secondaryText: prediction.structured_formatting?.secondary_text,
            types: prediction.types,
          }),
        ),
      );
    };
    const pending = service.getPlacePredictions({ input, sessionToken }, done);
    // The promise form may reject as well; the callback has already reported the status.
    if (pending && typeof (pending as Promise<unknown>).catch === 'function') (pending as Promise<unknown>).catch(() => undefined);
  });
}

async function currentDetails(places: PlacesLibrary, id: string): Promise<FetchedPlace> {
  const place: PlaceInstance = new places.Place!({ id });
  const { place: fetched } = await place.fetchFields({ fields: PLACE_FIELDS });
  const result = fetched ?? place;
  return {
    id: result.id || id,
    formattedAddress: result.formattedAddress ?? '',
    location: result.location ?? null,
    postalCode: postalCodeOf(result.addressComponents),
  };
}

function olderDetails(places: PlacesLibrary, id: string, sessionToken: unknown, attribution: HTMLElement): Promise<FetchedPlace> {
  const service = new places.PlacesService!(attribution);
  return new Promise((resolve, reject) => {
    service.getDetails({ placeId: id, fields: LEGACY_PLACE_FIELDS, sessionToken }, (place, status) => {
      if (status !== 'OK' || !place) {
        reject(new Error(`Google Place details failed (${status}).`));
        return;
      }
      resolve({
        id: place.place_id || id,
        formattedAddress: place.formatted_address ?? '',
        location: place.geometry?.location ?? null,
        postalCode: postalCodeOf(place.address_components),
      });
    });
  });
}

export function createPlaceSearch(state: PlaceSearchState, options: PlaceSearchOptions) {
  let generation = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let sessionToken: unknown;

  function clearTimer() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  /** Drops any pending or running search and empties the menu. */
  function reset() {
    clearTimer();
    generation += 1;
    state.suggestions = [];
    state.highlighted = -1;
    state.message = '';
    state.loading = false;
  }

  async function search(text: string) {
    clearTimer();
    const mine = ++generation;
    state.loading = true;
    state.message = '';
    try {
      const places = await options.loadPlaces();
      if (mine !== generation) return;
      if (sessionToken === undefined && typeof places.AutocompleteSessionToken === 'function') {
        sessionToken = new places.AutocompleteSessionToken();
      }
      const hasCurrent = typeof places.AutocompleteSuggestion?.fetchAutocompleteSuggestions === 'function';
      const hasOlder = typeof places.AutocompleteService === 'function';
      let found: PlaceSuggestion[];
      if (hasCurrent) {
        try {
          found = await currentSuggestions(places, text, sessionToken);
        } catch (error) {
          if (!hasOlder) throw error;
          if (mine !== generation) return;
          found = await olderSuggestions(places, text, sessionToken);
        }
      } else if (hasOlder) {
        found = await olderSuggestions(places, text, sessionToken);
      } else {
        throw new Error(PREDICTIONS_UNAVAILABLE);
      }
      if (mine !== generation) return;
      state.suggestions = found.slice(0, MAX_SUGGESTIONS);
      state.highlighted = state.suggestions.length > 0 ? 0 : -1;
      state.message = state.suggestions.length > 0 ? '' : NO_MATCHING_PLACES;
    } catch (error) {
      if (mine !== generation) return;
      state.suggestions = [];
      state.highlighted = -1;
      state.message = errorMessage(error, PREDICTIONS_UNAVAILABLE);
    } finally {
      if (mine === generation) state.loading = false;
    }
  }

  /** Called on every edit: short texts clear the menu, longer ones search after a pause. */
  function schedule(text: string) {
    const trimmed = text.trim();
    if (trimmed.length < MIN_SEARCH_LENGTH) {
      reset();
      return;
    }
    clearTimer();
    timer = setTimeout(() => {
      timer = null;
      void search(trimmed);
    }, SEARCH_DEBOUNCE_MS);
  }

  /** Fetches the chosen suggestion's place; null when it failed (the message says why) or was superseded. */
  async function select(index: number): Promise<{ text: string; record: PlaceRecord } | null> {
    const suggestion = state.suggestions[index];
    if (!suggestion) return null;
    clearTimer();
    const mine = ++generation;
    state.loading = true;
    state.message = '';
    try {
      const places = await options.loadPlaces();
      let fetched: FetchedPlace;
      const hasOlder = typeof places.PlacesService === 'function';
      if (typeof places.Place === 'function') {
        try {
          fetched = await currentDetails(places, suggestion.id);
        } catch (error) {
          if (!hasOlder) throw error;
          fetched = await olderDetails(places, suggestion.id, sessionToken, options.attributionElement());
        }
      } else if (hasOlder) {
        fetched = await olderDetails(places, suggestion.id, sessionToken, options.attributionElement());
      } else {
        throw new Error(PLACE_NOT_LOADED);
      }
      if (mine !== generation) return null;
      const text = chosenText(suggestion, fetched.formattedAddress);
      state.suggestions = [];
      state.highlighted = -1;
      // The session ends with the selection; the next search starts a new one.
      sessionToken = undefined;
      return { text, record: toPlaceRecord(fetched, text) };
    } catch (error) {
      if (mine === generation) {
        state.suggestions = [];
        state.highlighted = -1;
        state.message = errorMessage(error, PLACE_NOT_LOADED);
      }
      return null;
    } finally {
      if (mine === generation) state.loading = false;
    }
  }

  return { schedule, search, select, reset, dispose: reset };
}
