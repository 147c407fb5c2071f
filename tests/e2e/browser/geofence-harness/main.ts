// A page with the geofence map on the real loaders, served by a local cloud in browser tests and
// benchmarks. Query: ?readOnly shows the preview; ?points=N starts with one N-point fence around
// Manhattan; ?append turns on append boundaries; ?standin=<script query> adds a Maps script with
// that stand-in scenario first (the loader then waits for it).
import { createApp, defineComponent, h, ref } from 'vue';
import type { GeoJSONSource, Map as VectorMap } from 'maplibre-gl';
import '../../../../assets/styles/workspace.css';
import RateGeofenceMap from '../../../../app/rates/geofence/RateGeofenceMap.vue';
import type { BoundaryCreatedEvent } from '../../../../app/rates/geofence/boundaryFence';
import type { FenceRing, MapCenter } from '../../../../app/rates/geofence/fenceRings';

const params = new URLSearchParams(window.location.search);
const scenario = params.get('standin');
if (scenario !== null) {
  const script = document.createElement('script');
  script.async = true;
  script.src = `/maps/api/js?key=${encodeURIComponent(import.meta.env.VITE_MAPS_BROWSER_KEY ?? '')}&libraries=places&v=weekly&loading=async&${scenario}`;
  document.head.appendChild(script);
}

function circle(count: number): FenceRing {
  return Array.from({ length: count }, (_, index) => {
    const angle = (index / count) * 2 * Math.PI;
    return { lat: 40.76 + Math.sin(angle) * 0.05, lng: -73.97 + Math.cos(angle) * 0.066 };
  });
}

const pointsWanted = Number(params.get('points') ?? 0);
const value = ref<unknown>(pointsWanted > 0 ? [circle(pointsWanted)] : []);
const center = ref<MapCenter>(pointsWanted > 0 ? { lat: 40.76, lng: -73.97 } : { lat: 40.73, lng: -73.95 });
const zoom = ref(pointsWanted > 0 ? 12 : 11);
const state = { outputs: [] as FenceRing[][], boundaries: [] as BoundaryCreatedEvent[], centers: [] as MapCenter[] };
const mapView = ref<{ getMap(): VectorMap | null } | null>(null);

const Harness = defineComponent(() => () =>
  h('main', { style: 'max-width: 980px; margin: 24px auto; padding: 20px; background: var(--surface-strong); border-radius: 8px' }, [
    h(RateGeofenceMap, {
      ref: mapView,
      modelValue: value.value,
      center: center.value,
      zoom: zoom.value,
      readOnly: params.has('readOnly'),
      appendBoundaries: params.has('append'),
      'onUpdate:modelValue': (rings: FenceRing[]) => {
        state.outputs.push(rings);
        value.value = rings;
      },
      'onUpdate:center': (next: MapCenter) => {
        state.centers.push(next);
        center.value = next;
      },
      'onUpdate:zoom': (next: number) => (zoom.value = next),
      'onBoundary-created': (event: BoundaryCreatedEvent) => state.boundaries.push(event),
    }),
  ]),
);

createApp(Harness).mount('#app');

function map(): VectorMap {
  const current = mapView.value?.getMap();
  if (!current) throw new Error('The map is not there yet.');
  return current;
}

const frames: number[] = [];
let recording = false;
function record(time: number) {
  if (!recording) return;
  frames.push(time);
  requestAnimationFrame(record);
}

(window as unknown as Record<string, unknown>).geofenceHarness = {
  state,
  /** An outside change of the value (as a parent would make). */
  setValue(rings: unknown) {
    value.value = rings;
  },
  value: () => value.value,
  /** Where a point is on the page, in CSS pixels. */
  pixel(lat: number, lng: number) {
    const box = map().getContainer().getBoundingClientRect();
    const point = map().project([lng, lat]);
    return { x: box.left + point.x, y: box.top + point.y };
  },
  sourceData() {
    return (map().getSource('rate-fence') as GeoJSONSource).getData();
  },
  layers: () => ['rate-fence-fill', 'rate-fence-line'].map((id) => map().getLayer(id)?.type ?? null),
  zoom: () => map().getZoom(),
  startFrames() {
    frames.length = 0;
    recording = true;
    requestAnimationFrame(record);
  },
  stopFrames(): number[] {
    recording = false;
    return frames.slice(1).map((time, index) => time - frames[index]!);
  },
};
document.body.dataset.ready = 'true';
