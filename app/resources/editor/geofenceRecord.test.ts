import { describe, expect, it } from 'vitest';
import { resourceDefinition } from '../catalog/catalog';
import type { ResourceDefinition } from '../catalog/resourceTypes';
import { normaliseForCreate } from '../repository/normaliseResource';
import { fillFormState } from './editorFormState';
import { geofenceRings, previewView } from './geofenceRecord';

const a = { lat: 40.7, lng: -74 };
const b = { lat: 40.8, lng: -73.9 };
const c = { lat: 40.75, lng: -73.8 };

describe('geofence rings of stored records', () => {
  it.each([
    ['rings in paths', { paths: [[a, b, c]] }, [[a, b, c]]],
    ['{points} in paths', { paths: [{ points: [a, b, c] }, { points: [] }] }, [[a, b, c]]],
    ['a numbered map of areas', { paths: { 0: { points: [a, b] }, 1: [c, a, b] } }, [[a, b], [c, a, b]]],
    ['one ring in path when paths is empty', { paths: [], path: [a, b, c] }, [[a, b, c]]],
    ['latitude and longitude members, bad points dropped', { path: [{ latitude: '40.7', longitude: -74 }, { lat: 'x', lng: 1 }] }, [[a]]],
    ['nothing stored', {}, []],
  ])('%s', (_name, record, rings) => {
    expect(geofenceRings(record)).toEqual(rings);
  });

  it('previews at the stored centre, else the first point, else the country', () => {
    expect(previewView({ center: { latitude: 1, longitude: 2 }, zoom: 9 }, [[a]])).toEqual({ center: { lat: 1, lng: 2 }, zoom: 9 });
    expect(previewView({}, [[b, c]])).toEqual({ center: b, zoom: 12 });
    expect(previewView({}, [])).toEqual({ center: { lat: 39.5, lng: -98.35 }, zoom: 12 });
  });

  it('stores the rings it opened with as path and paths again', () => {
    const definition = resourceDefinition('geofences') as ResourceDefinition;
    const record = { id: 'g1', name: 'Old', code: 'OLD', paths: { 0: { points: [a, b, c] } }, center: { lat: 40.7, lng: -74 }, zoom: 11 };
    const state = fillFormState(definition, record);
    expect(state).toMatchObject({ pathText: [[a, b, c]], 'center.lat': 40.7, 'center.lng': -74, zoom: 11 });
    const stored = normaliseForCreate(definition, record, state);
    expect(stored).toMatchObject({ path: [a, b, c], paths: [{ points: [a, b, c] }], center: { lat: 40.7, lng: -74 }, zoom: 11 });
  });
});
