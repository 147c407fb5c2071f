// The view's wiring to the map library and the outside services, with a fake map (happy-dom has
// no WebGL); the geometry is tested in fenceRings.test.ts and boundaryFence.test.ts, and the
// whole control on the real library end to end.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';

type Handler = (event?: unknown) => void;

class FakeMap {
  handlers: Record<string, Handler> = {};
  sources: Record<string, { data: unknown; writes: number; setData(data: unknown): void }> = {};
  layers: Record<string, unknown> = {};
  fitted: unknown[] = [];
  flown: unknown[] = [];
  on(name: string, handler: Handler) {
    this.handlers[name] = handler;
    return this;
  }
  addControl() {}
  addSource(id: string, source: { data: unknown }) {
    const entry = { data: source.data, writes: 0, setData: (data: unknown) => ((entry.data = data), entry.writes++) };
    this.sources[id] = entry;
  }
  addLayer(layer: { id: string }) {
    this.layers[layer.id] = layer;
  }
  getSource(id: string) {
    return this.sources[id];
  }
  getLayer(id: string) {
    return this.layers[id];
  }
  setFilter() {}
  fitBounds(bounds: unknown, options: unknown) {
    this.fitted.push([bounds, options]);
  }
  flyTo(options: unknown) {
    this.flown.push(options);
  }
  getBounds() {
    return { getNorth: () => 41, getSouth: () => 40, getEast: () => -73, getWest: () => -75 };
  }
  getCenter() {
    return { lat: 40.5, lng: -74 };
  }
  getZoom() {
    return 9;
  }
  remove() {}
}

class FakeMarker {
  static placed: FakeMarker[] = [];
  element: HTMLElement;
  draggable: boolean;
  handlers: Record<string, Handler> = {};
  at: [number, number] = [0, 0];
  constructor(options: { element: HTMLElement; draggable: boolean }) {
    this.element = options.element;
    this.draggable = options.draggable;
  }
  on(name: string, handler: Handler) {
    this.handlers[name] = handler;
  }
  setLngLat(position: [number, number]) {
    this.at = position;
    return this;
  }
  getLngLat() {
    return { lng: this.at[0], lat: this.at[1] };
  }
  setDraggable(value: boolean) {
    this.draggable = value;
  }
  addTo() {
    FakeMarker.placed.push(this);
    return this;
  }
  remove() {
    FakeMarker.placed = FakeMarker.placed.filter((marker) => marker !== this);
  }
}

let map: FakeMap;
let mapsLoad: () => Promise<unknown>;

vi.mock('../../core/maps/vectorMapLoader', () => ({
  createVectorMap: async () => {
    map = new FakeMap();
    return { map, library: { Marker: FakeMarker, NavigationControl: class {} } };
  },
}));
vi.mock('../../core/maps/googleMapsLoader', () => ({
  MAPS_LOAD_FAILED: 'Google Maps could not be loaded.',
  loadGoogleMaps: () => mapsLoad(),
}));

const { default: RateGeofenceMap } = await import('./RateGeofenceMap.vue');

const A = { lat: 40.7, lng: -74 };
const B = { lat: 40.8, lng: -73.9 };
const C = { lat: 40.75, lng: -73.8 };
const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

// A parent that feeds every output back as its value, as v-model does.
async function mountMap(props: Record<string, unknown> = {}) {
  const wrapper: VueWrapper = mount(RateGeofenceMap, {
    attachTo: document.body,
    props: { modelValue: [], ...props, 'onUpdate:modelValue': (rings: unknown) => wrapper.setProps({ modelValue: rings }) },
  });
  await flushPromises();
  map.handlers.load?.();
  await flushPromises();
  return wrapper;
}

const fence = () => map.sources['rate-fence']!;
const outputs = (wrapper: VueWrapper) => (wrapper.emitted('update:modelValue') ?? []).map(([rings]) => rings as unknown[][]);
const click = (point: { lat: number; lng: number }) => map.handlers.click?.({ lngLat: point });

function geocoderAnswering(result: Record<string, unknown>) {
  return {
    Geocoder: class {
      geocode(_request: unknown, callback: (results: unknown[], status: string) => void) {
        callback([result], 'OK');
      }
    },
  };
}

const borough = {
  place_id: 'place-manhattan',
  formatted_address: 'Manhattan, NY 10036, USA',
  geometry: { location: { lat: () => 40.758, lng: () => -73.9855 } },
  address_components: [{ long_name: 'Manhattan', types: ['sublocality_level_1', 'sublocality', 'political'] }],
};
const square = (x: number, y: number) => [[x, y], [x + 1, y], [x + 1, y + 1], [x, y + 1], [x, y]];
const answer = {
  type: 'FeatureCollection',
  features: [
    { properties: { categories: ['administrative', 'administrative.district_level'] }, geometry: { type: 'Polygon', coordinates: [square(0, 0)] } },
    { properties: { categories: ['administrative', 'administrative.city_level'] }, geometry: { type: 'MultiPolygon', coordinates: [[square(1, 1)], [square(3, 3)]] } },
  ],
};

beforeEach(() => {
  FakeMarker.placed = [];
  mapsLoad = () => Promise.reject(new Error('Google Maps could not be loaded.'));
});

afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

describe('RateGeofenceMap', () => {
  it('adds clicked points and redraws once per edit, not again for its own value coming back', async () => {
    const wrapper = await mountMap();
    const writesAtLoad = fence().writes;
    click(A);
    click(B);
    click(C);
    await flushPromises();
    await nextFrame();
    expect(outputs(wrapper).at(-1)).toEqual([[A, B, C]]);
    // Three edits, three frames at most, and the echoes add none.
    expect(fence().writes - writesAtLoad).toBeLessThanOrEqual(3);
    const writes = fence().writes;
    await wrapper.setProps({ modelValue: [[A, B, C]] });
    expect(fence().writes).toBe(writes);
    expect(FakeMarker.placed.map((marker) => marker.element.title)).toEqual(['Fence point 1', 'Fence point 2', 'Fence point 3']);
    expect(wrapper.find('[data-testid="geofence-count"]').text()).toBe('3 points · 1 ring');

    // A value from outside is drawn at once; the second ring's vertex moves alone.
    await wrapper.setProps({ modelValue: [[A, B, C], [C, B, A]] });
    expect(fence().writes).toBe(writes + 1);
    const vertex = FakeMarker.placed[5]!;
    vertex.setLngLat([1, 2]);
    vertex.handlers.dragend?.();
    expect(outputs(wrapper).at(-1)).toEqual([[A, B, C], [C, B, { lat: 2, lng: 1 }]]);
  });

  it('reports the map centre and zoom after every move', async () => {
    const wrapper = await mountMap();
    map.handlers.moveend?.();
    expect(wrapper.emitted('update:center')).toEqual([[{ lat: 40.5, lng: -74 }]]);
    expect(wrapper.emitted('update:zoom')).toEqual([[9]]);
  });

  it('in read-only mode adds nothing, fixes the vertices, hides the tools and fits outside changes', async () => {
    const wrapper = await mountMap({ readOnly: true, modelValue: [[A, B, C]] });
    expect(map.fitted).toHaveLength(1);
    click(A);
    expect(outputs(wrapper)).toEqual([]);
    expect(FakeMarker.placed.every((marker) => !marker.draggable)).toBe(true);
    expect(wrapper.find('form').exists()).toBe(false);
    expect(wrapper.find('[data-testid="geofence-count"]').exists()).toBe(false);
    expect(wrapper.find('.geofence-help').text()).toBe('3 polygon points');
    await wrapper.setProps({ modelValue: [[C, B, A, A]] });
    await nextFrame();
    expect(map.fitted).toHaveLength(2);
  });

  it('appends the boundary of a place and reports where its rings start', async () => {
    mapsLoad = () => Promise.resolve(geocoderAnswering(borough));
    const fetched: string[] = [];
    vi.stubGlobal('fetch', async (url: string) => (fetched.push(url), new Response(JSON.stringify(answer))));
    const wrapper = await mountMap({ appendBoundaries: true, modelValue: [[A, B, C]] });
    await wrapper.find('input[placeholder="Type place to add auto fence"]').setValue('Manhattan');
    await wrapper.findAll('form')[0]!.trigger('submit');
    await flushPromises();
    // A borough prefers the city: the two islands of the MultiPolygon, after the drawn ring.
    expect(outputs(wrapper).at(-1)).toEqual([
      [A, B, C],
      [{ lat: 1, lng: 1 }, { lat: 1, lng: 2 }, { lat: 2, lng: 2 }, { lat: 2, lng: 1 }, { lat: 1, lng: 1 }],
      [{ lat: 3, lng: 3 }, { lat: 3, lng: 4 }, { lat: 4, lng: 4 }, { lat: 4, lng: 3 }, { lat: 3, lng: 3 }],
    ]);
    expect(wrapper.emitted('boundary-created')).toEqual([
      [
        {
          startIndex: 1,
          ringCount: 2,
          data: {
            name: 'Manhattan, NY 10036, USA',
            formatted_address: 'Manhattan, NY 10036, USA',
            reference: 'place-manhattan',
            address_components: [{ long_name: 'Manhattan', types: ['sublocality_level_1', 'sublocality', 'political'] }],
            geometry: { lat: 40.758, lng: -73.9855 },
          },
        },
      ],
    ]);
    expect(new URL(fetched[0]!).searchParams.get('lon')).toBe('-73.9855');
    expect(wrapper.find('button[type="submit"]').text()).toBe('Create fence');
  });

  it.each([
    ['a failed boundary request', () => new Response('{}', { status: 500 }), 'Boundary service failed (500).'],
    ['no boundary around the place', () => new Response(JSON.stringify({ type: 'FeatureCollection', features: [] })), 'Could not calculate boundaries for this place.'],
    ['an unreachable service', () => Promise.reject(new TypeError('')), 'Unable to create the automatic fence.'],
  ])('shows %s and keeps the drawing', async (_, respond, message) => {
    mapsLoad = () => Promise.resolve(geocoderAnswering(borough));
    vi.stubGlobal('fetch', respond);
    const wrapper = await mountMap({ modelValue: [[A, B, C]] });
    await wrapper.find('input[placeholder="Type place to add auto fence"]').setValue('Manhattan');
    await wrapper.findAll('form')[0]!.trigger('submit');
    await flushPromises();
    expect(wrapper.find('[role="alert"]').text()).toBe(message);
    expect(outputs(wrapper)).toEqual([]);
    expect(wrapper.emitted('boundary-created')).toBeUndefined();
  });

  it('keeps hand drawing, hexagons and undo when the Maps script cannot load', async () => {
    const wrapper = await mountMap();
    await wrapper.find('input[placeholder="Search place to center map"]').setValue('Brooklyn');
    await wrapper.findAll('form')[1]!.trigger('submit');
    await flushPromises();
    expect(wrapper.find('[role="alert"]').text()).toBe('Google Maps could not be loaded.');
    click(A);
    await wrapper.find('button.geofence-button:not([type="submit"])').trigger('click'); // Add hexagon
    expect(outputs(wrapper).at(-1)).toHaveLength(2);
    expect(outputs(wrapper).at(-1)![1]).toHaveLength(6);
    const undo = wrapper.findAll('button').find((button) => button.text() === 'Undo point')!;
    await undo.trigger('click');
    expect(wrapper.find('[data-testid="geofence-count"]').text()).toBe('6 points · 2 rings');
  });
});
