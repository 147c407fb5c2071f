// How place suggestions and details become what GooglePlaceField shows and hands on.
import type { LatLngLike } from '../maps/mapsTypes';

export interface PlaceSuggestion {
  id: string;
  primary: string;
  secondary: string;
  label: string;
  icon: string;
}

export interface PlaceRecord {
  reference: string;
  formatted_address: string;
  description: string;
  postalCode: string | null;
  coordinates: { lat: number; lng: number };
}

export const MAX_SUGGESTIONS = 6;
export const MIN_SEARCH_LENGTH = 2;
export const SEARCH_DEBOUNCE_MS = 240;

export function iconForPlaceTypes(types: readonly string[] | null | undefined): string {
  const list = (types ?? []).map((type) => String(type).toLowerCase());
  const has = (...words: string[]) => list.some((type) => words.some((word) => type.includes(word)));
  if (has('airport')) return 'flight';
  if (has('lodging', 'hotel')) return 'hotel';
  if (has('transit', 'train', 'bus')) return 'directions_transit';
  return 'location_on';
}

export interface RawSuggestion {
  placeId?: string | null;
  text?: string | null;
  mainText?: string | null;
  secondaryText?: string | null;
  types?: readonly string[] | null;
}

export function toSuggestion(raw: RawSuggestion): PlaceSuggestion {
  const text = raw.text ?? '';
  const primary = raw.mainText || text;
  const secondary = raw.secondaryText ?? '';
  return {
    id: raw.placeId || text,
    primary,
    secondary,
    label: text || [primary, secondary].filter(Boolean).join(', '),
    icon: iconForPlaceTypes(raw.types),
  };
}

/** The text the field shows once a suggestion has been chosen. */
export function chosenText(suggestion: PlaceSuggestion, formattedAddress: string): string {
  return suggestion.label || [suggestion.primary, suggestion.secondary].filter(Boolean).join(', ') || formattedAddress;
}

export interface FetchedPlace {
  id: string;
  formattedAddress: string;
  location: LatLngLike | null;
  postalCode: string | null;
}

export function readCoordinate(value: number | (() => number) | undefined): number {
  return typeof value === 'function' ? Number(value()) : Number(value);
}

export function toPlaceRecord(place: FetchedPlace, shownText: string): PlaceRecord {
  return {
    reference: place.id,
    formatted_address: shownText,
    description: shownText,
    postalCode: place.postalCode,
    coordinates: { lat: readCoordinate(place.location?.lat), lng: readCoordinate(place.location?.lng) },
  };
}

/** Arrow keys move the highlight and wrap around; -1 with nothing to highlight. */
export function moveHighlight(current: number, count: number, direction: 1 | -1): number {
  if (count <= 0) return -1;
  if (current < 0) return direction === 1 ? 0 : count - 1;
  return (current + direction + count) % count;
}

export interface MenuState {
  active: boolean;
  text: string;
  loading: boolean;
  suggestionCount: number;
  message: string;
}

export function isMenuOpen(state: MenuState): boolean {
  if (!state.active || state.text.trim().length < MIN_SEARCH_LENGTH) return false;
  return state.loading || state.suggestionCount > 0 || state.message !== '';
}
