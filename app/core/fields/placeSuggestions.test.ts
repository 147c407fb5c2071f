import { describe, expect, it } from 'vitest';
import { iconForPlaceTypes, isMenuOpen, moveHighlight, toPlaceRecord, toSuggestion } from './placeSuggestions';

describe('place suggestions', () => {
  it.each([
    [['airport', 'establishment'], 'flight'],
    [['lodging'], 'hotel'],
    [['hotel', 'airport'], 'flight'],
    [['train_station', 'transit_station'], 'directions_transit'],
    [['bus_station'], 'directions_transit'],
    [['street_address'], 'location_on'],
    [[], 'location_on'],
  ])('types %j use the icon %s', (types, icon) => {
    expect(iconForPlaceTypes(types)).toBe(icon);
  });

  it('fills missing parts from the ones present', () => {
    expect(toSuggestion({ placeId: 'ChIJabc', text: 'JFK, Queens', mainText: 'JFK', secondaryText: 'Queens', types: ['airport'] })).toEqual({
      id: 'ChIJabc', primary: 'JFK', secondary: 'Queens', label: 'JFK, Queens', icon: 'flight',
    });
    expect(toSuggestion({ placeId: '', text: 'Somewhere' })).toEqual({
      id: 'Somewhere', primary: 'Somewhere', secondary: '', label: 'Somewhere', icon: 'location_on',
    });
    expect(toSuggestion({ placeId: 'ChIJx', mainText: 'Main', secondaryText: 'Rest' }).label).toBe('Main, Rest');
  });

  it('builds the record from a place whose coordinates are methods or numbers', () => {
    const record = toPlaceRecord({ id: 'ChIJabc', formattedAddress: 'x', location: { lat: () => 40.5, lng: () => -73.25 }, postalCode: null }, 'Shown text');
    expect(record).toEqual({
      reference: 'ChIJabc', formatted_address: 'Shown text', description: 'Shown text', postalCode: null, coordinates: { lat: 40.5, lng: -73.25 },
    });
  });

  it.each([
    [-1, 3, 1, 0],
    [0, 3, 1, 1],
    [2, 3, 1, 0],
    [0, 3, -1, 2],
    [-1, 3, -1, 2],
    [0, 0, 1, -1],
  ] as const)('highlight %i of %i moved by %i is %i', (current, count, direction, next) => {
    expect(moveHighlight(current, count, direction)).toBe(next);
  });

  it('opens the menu only for an active field with two characters and something to show', () => {
    const base = { active: true, text: 'JF', loading: false, suggestionCount: 0, message: '' };
    expect(isMenuOpen(base)).toBe(false);
    expect(isMenuOpen({ ...base, loading: true })).toBe(true);
    expect(isMenuOpen({ ...base, message: 'x' })).toBe(true);
    expect(isMenuOpen({ ...base, suggestionCount: 2, text: ' J ' })).toBe(false);
    expect(isMenuOpen({ ...base, suggestionCount: 2, active: false })).toBe(false);
  });
});
