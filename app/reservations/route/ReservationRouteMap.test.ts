// The view's wiring to the map library, with a fake map (happy-dom has no WebGL); the drawing
// rules themselves are tested in routeDrawing.test.ts and, on the real library, end to end.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import type { ReservationRecord } from '../reservationRecord';

type Handler = (event?: { error?: Error }) => void;

class FakeMap {
  handlers: Record<string, Handler> = {};
  sources: Record<string, { data: unknown; setData(data: unknown): void }> = {};
  layers: Record<string, unknown>[] = [];
  fitted: unknown[] = [];
  controls: unknown[] = [];
  removed = false;
  on(name: string, handler: Handler) {
    this.handlers[name] = handler;
    return this;
  }
  addControl(control: unknown, position: string) {
    this.controls.push([control, position]);
  }
  addSource(id: string, source: { data: unknown }) {
    const entry = { data: source.data, setData: (data: unknown) => (entry.data = data) };
    this.sources[id] = entry;
  }
  addLayer(layer: Record<string, unknown>) {
    this.layers.push(layer);
  }
  getSource(id: string) {
    return this.sources[id];
  }
  fitBounds(bounds: unknown, options: unknown) {
    this.fitted.push([bounds, options]);
  }
  remove() {
    this.removed = true;
  }
}

class FakeMarker {
  static placed: FakeMarker[] = [];
  element: HTMLElement;
  at: unknown = null;
  constructor(options: { element: HTMLElement }) {
    this.element = options.element;
  }
  setLngLat(position: unknown) {
    this.at = position;
    return this;
  }
  addTo() {
    FakeMarker.placed.push(this);
    return this;
  }
  remove() {
    FakeMarker.placed = FakeMarker.placed.filter((marker) => marker !== this);
  }
}

class FakeBounds {
  points: unknown[] = [];
  constructor(first: unknown) {
    this.points.push(first);
  }
  extend(point: unknown) {
    this.points.push(point);
    return this;
  }
}

let created: { map: FakeMap; options: Record<string, unknown> } | null = null;
let failCreation: Error | null = null;

vi.mock('../../core/maps/vectorMapLoader', () => ({
  createVectorMap: async (_container: HTMLElement, options: Record<string, unknown>) => {
    if (failCreation) throw failCreation;
    const map = new FakeMap();
    created = { map, options };
    return { map, library: { Marker: FakeMarker, LngLatBounds: FakeBounds, NavigationControl: class { constructor(public options: unknown) {} } } };
  },
}));
vi.mock('../../core/maps/googleMapsLoader', () => ({
  loadGoogleMaps: () => Promise.reject(new Error('not in this test')),
}));

const { default: ReservationRouteMap } = await import('./ReservationRouteMap.vue');

const trip: ReservationRecord = {
  pu: { coordinates: { lat: 40.64, lng: -73.78 } },
  waypoints: [{ coordinates: { lat: 40.7, lng: -73.9 } }],
  do: { coordinates: { lat: 40.76, lng: -73.99 } },
};

let wrapper: VueWrapper | undefined;
beforeEach(() => {
  created = null;
  failCreation = null;
  FakeMarker.placed = [];
});
afterEach(() => wrapper?.unmount());

describe('ReservationRouteMap', () => {
  it('creates the map, adds the route source and layer on load and draws the stored trip', async () => {
    wrapper = mount(ReservationRouteMap, { props: { reservation: trip } });
    await flushPromises();
    expect(created?.options).toEqual({ center: [-98.5795, 39.8283], zoom: 3.5 });
    expect(created?.map.controls).toHaveLength(1);
    created!.map.handlers.load!();
    await flushPromises();

    expect(created!.map.layers[0]).toMatchObject({
      id: 'reservation-route-line',
      type: 'line',
      source: 'reservation-route',
      paint: { 'line-color': '#d8aa1d', 'line-width': 5, 'line-opacity': 0.92 },
    });
    expect(created!.map.sources['reservation-route']!.data).toMatchObject({ geometry: { type: 'LineString', coordinates: [[-73.78, 40.64], [-73.9, 40.7], [-73.99, 40.76]] } });
    expect(FakeMarker.placed.map((marker) => marker.element.textContent)).toEqual(['P', '1', 'D']);
    expect(created!.map.fitted[0]).toMatchObject([{}, { padding: 58, maxZoom: 13, animate: false }]);
    expect(wrapper.emitted('summary')?.[0]).toEqual([{ distanceMeters: null, durationSeconds: null, source: 'direct', pending: false }]);
    expect(wrapper.text()).toContain('Stops');

    await wrapper.setProps({ reservation: { ...trip, waypoints: [] } });
    await flushPromises();
    expect(FakeMarker.placed.map((marker) => marker.element.textContent)).toEqual(['P', 'D']);
    expect(wrapper.text()).not.toContain('Stops');

    const map = created!.map;
    wrapper.unmount();
    wrapper = undefined;
    expect(map.removed).toBe(true);
    expect(FakeMarker.placed).toEqual([]);
  });

  it.each([
    ['a map error before loading shows its message', new Error('Style not found (404)'), 'Style not found (404)'],
    ['an error without a message shows the fixed sentence', new Error(''), 'The route map could not load.'],
  ])('%s', async (_case, error, expected) => {
    wrapper = mount(ReservationRouteMap, { props: { reservation: trip } });
    await flushPromises();
    created!.map.handlers.error!({ error });
    await flushPromises();
    expect(wrapper.get('[role="alert"]').text()).toBe(expected);
  });

  it('shows the failure when the map cannot be created', async () => {
    failCreation = new Error('WebGL is not available.');
    wrapper = mount(ReservationRouteMap, { props: { reservation: trip } });
    await flushPromises();
    expect(wrapper.get('[role="alert"]').text()).toBe('WebGL is not available.');
  });
});
