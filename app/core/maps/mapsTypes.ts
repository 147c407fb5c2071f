// The slice of the Maps JavaScript API namespace the workspace relies on. Optional members are
// the ones a loaded namespace may lack (older or partial libraries), so callers must check them.

export interface LatLngLike {
  lat: number | (() => number);
  lng: number | (() => number);
}

export interface FormattableText {
  text: string;
  toString(): string;
}

export interface PlacePrediction {
  placeId: string;
  text?: FormattableText | null;
  mainText?: FormattableText | null;
  secondaryText?: FormattableText | null;
  types?: string[];
}

export interface AutocompleteSuggestionApi {
  fetchAutocompleteSuggestions(request: {
    input: string;
    sessionToken?: unknown;
  }): Promise<{ suggestions: Array<{ placePrediction?: PlacePrediction | null }> }>;
}

export interface AddressComponent {
  longText?: string | null;
  long_name?: string;
  types: string[];
}

export interface PlaceInstance {
  id: string;
  displayName?: string | null;
  formattedAddress?: string | null;
  location?: LatLngLike | null;
  addressComponents?: AddressComponent[];
  fetchFields(request: { fields: string[] }): Promise<{ place: PlaceInstance }>;
}

export interface LegacyPrediction {
  place_id: string;
  description: string;
  structured_formatting?: { main_text?: string; secondary_text?: string };
  types?: string[];
}

export interface LegacyPlaceResult {
  place_id?: string;
  name?: string;
  formatted_address?: string;
  geometry?: { location?: LatLngLike };
  address_components?: AddressComponent[];
  types?: string[];
}

export interface AutocompleteServiceInstance {
  getPlacePredictions(
    request: { input: string; sessionToken?: unknown },
    callback: (predictions: LegacyPrediction[] | null, status: string) => void,
  ): unknown;
}

export interface PlacesServiceInstance {
  getDetails(
    request: { placeId: string; fields?: string[]; sessionToken?: unknown },
    callback: (place: LegacyPlaceResult | null, status: string) => void,
  ): void;
}

export interface PlacesLibrary {
  AutocompleteSuggestion?: AutocompleteSuggestionApi;
  AutocompleteSessionToken?: new () => unknown;
  Place?: new (options: { id: string }) => PlaceInstance;
  AutocompleteService?: new () => AutocompleteServiceInstance;
  PlacesService?: new (attributionContainer: HTMLElement) => PlacesServiceInstance;
  PlacesServiceStatus?: Record<string, string>;
}

export interface DirectionsLeg {
  distance?: { value?: number } | null;
  duration?: { value?: number } | null;
  end_location?: LatLngLike | null;
}

export interface DirectionsRoute {
  legs?: DirectionsLeg[];
  overview_path?: LatLngLike[];
}

export interface DirectionsResult {
  routes?: DirectionsRoute[];
}

export interface DirectionsRequest {
  origin: { lat: number; lng: number } | string;
  destination: { lat: number; lng: number } | string;
  waypoints: { location: string; stopover: boolean }[];
  travelMode: string;
}

export interface DirectionsServiceInstance {
  route(request: DirectionsRequest, callback: (result: DirectionsResult | null, status: string) => void): unknown;
}

export interface GeocoderResult {
  place_id?: string;
  formatted_address?: string;
  address_components?: AddressComponent[];
  geometry?: { location?: LatLngLike | null } | null;
}

export interface GeocoderInstance {
  geocode(request: { address: string }, callback: (results: GeocoderResult[] | null, status: string) => void): unknown;
}

export interface GoogleMapsNamespace {
  importLibrary?: (name: string) => Promise<unknown>;
  places?: PlacesLibrary;
  DirectionsService?: new () => DirectionsServiceInstance;
  Geocoder?: new () => GeocoderInstance;
  [member: string]: unknown;
}

declare global {
  interface Window {
    google?: { maps?: GoogleMapsNamespace };
  }
}
