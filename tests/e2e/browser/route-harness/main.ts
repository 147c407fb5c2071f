// A page with the route preview and the flight summary on the real loaders, served by a local
// cloud in browser tests and benchmarks. Query: ?standin=<script query> adds a Maps script with
// that stand-in scenario first (the loader then waits for it); ?view=flight shows the flight
// summaries in a list row and as a card; ?theme=dark switches the theme; ?fallbackStyle answers a
// missing /styles/liberty with a small style inside the page (for the desktop host).
import { createApp, defineComponent, h, reactive, ref } from 'vue';
import '../../../../assets/styles/workspace.css';
import '@fontsource/material-icons';
import ReservationFlightInfo from '../../../../app/reservations/flight/ReservationFlightInfo.vue';
import RoutePreviewModal from '../../../../app/reservations/route/RoutePreviewModal.vue';
import type { RouteSummary } from '../../../../app/reservations/route/routePositions';
import type { ReservationRecord } from '../../../../app/reservations/reservationRecord';
import type { GeoJSONSource } from 'maplibre-gl';
import { installFallbackStyleInPage } from './fallbackStyle';

const params = new URLSearchParams(window.location.search);
const scenario = params.get('standin');
if (scenario !== null) {
  const script = document.createElement('script');
  script.async = true;
  script.src = `/maps/api/js?key=${encodeURIComponent(import.meta.env.VITE_MAPS_BROWSER_KEY ?? '')}&libraries=places&v=weekly&loading=async&${scenario}`;
  document.head.appendChild(script);
}
if (params.get('fallbackStyle') !== null) installFallbackStyleInPage();
if (params.get('theme') === 'dark') document.documentElement.classList.add('theme-dark');

const place = (formatted_address: string, lat: number, lng: number) => ({ formatted_address, coordinates: { lat, lng } });

export const trips: Record<string, ReservationRecord> = {
  // A stop known only by its address: Directions places it.
  airport: {
    id: 'trip-airport',
    readableId: 1201,
    pu: place('John F. Kennedy International Airport, Queens, NY 11430, USA', 40.6413, -73.7781),
    waypoints: [{ formatted_address: 'Penn Station', coordinates: { lat: null, lng: null } }],
    do: place('Times Square, Manhattan, NY 10036, USA', 40.758, -73.9855),
  },
  // A stored path, and a stop placed by its location member.
  stored: {
    id: 'trip-stored',
    readableId: 1202,
    pu: place('Newark Liberty International Airport', 40.6895, -74.1745),
    waypoints: [{ formatted_address: 'Hoboken Terminal, 1 Hudson Pl, Hoboken', location: { lat: 40.735, lng: -74.0275 } }],
    do: place('The Plaza, 768 5th Ave, New York', 40.7645, -73.9744),
    path: [
      { lat: 40.6895, lng: -74.1745 },
      { lat: 40.72, lng: -74.08 },
      { lat: 40.74, lng: -74.02 },
      { lat: 40.7645, lng: -73.9744 },
    ],
    distanceMeters: 24140,
  },
  // No positions for the ends: no line, nothing asked.
  unplaced: { id: 'trip-unplaced', readableId: 1203, pu: { formatted_address: 'Somewhere' }, do: { formatted_address: 'Elsewhere' } },
};

const flights: Record<string, ReservationRecord> = {
  diverted: {
    id: 'flight-diverted',
    readableId: 2301,
    jobType: { name: 'From Airport' },
    flightPack: {
      iata: 'UA',
      icao: 'UAL',
      number: '1523',
      diverted: true,
      originAirport: { icao: 'KORD', iata: 'ORD', name: "O'Hare International", city: 'Chicago', country: 'US', tz: 'America/Chicago' },
      destinationAirport: { icao: 'KEWR', iata: 'EWR', name: 'Newark Liberty International', city: 'Newark', country: 'US', tz: 'America/New_York' },
      divertedDestinationAirport: { icao: 'KPHL', iata: 'PHL', name: 'Philadelphia International', city: 'Philadelphia', country: 'US', tz: 'America/New_York' },
      schedule: {
        scheduled_out: Date.UTC(2025, 2, 5, 19, 30) / 1000,
        scheduled_in: Date.UTC(2025, 2, 5, 21, 55) / 1000,
        terminal_origin: '1',
        gate_origin: 'C18',
        terminal_destination: 'C',
        gate_destination: 'C71',
        baggage_claim: '4',
      },
      live: { actual_off: Date.UTC(2025, 2, 5, 19, 42) / 1000, status: 'Diverted' },
      divertedLive: { estimated_on: Date.UTC(2025, 2, 5, 22, 20) / 1000 },
    },
  },
  departure: {
    id: 'flight-departure',
    readableId: 2302,
    jobType: { name: 'To Airport' },
    flightPack: {
      iata: 'B6',
      number: '615',
      schedule: {
        scheduled_out: Date.UTC(2025, 2, 6, 13, 0) / 1000,
        scheduled_in: Date.UTC(2025, 2, 6, 19, 10) / 1000,
        origin: { code_icao: 'KJFK', code_iata: 'JFK', name: 'John F. Kennedy International', city: 'New York', country: 'US', timezone: 'America/New_York' },
        destination: { code_icao: 'KLAX', code_iata: 'LAX', name: 'Los Angeles International', city: 'Los Angeles', country: 'US', timezone: 'America/Los_Angeles' },
      },
    },
  },
  unmatched: { id: 'flight-unmatched', readableId: 2303, flightIata: 'DL', flightNumber: '88', flightPack: { noMatch: true, number: '88', iata: 'DL' } },
};

interface SummaryEntry {
  at: number;
  summary: RouteSummary;
}

const state = reactive({
  open: false,
  reservation: trips.airport as ReservationRecord,
  openedAt: 0,
  /** When the map's style had loaded and the route layer was in place. */
  readyAt: 0,
  summaries: [] as SummaryEntry[],
  rowClicks: 0,
});
const preview = ref<InstanceType<typeof RoutePreviewModal> | null>(null);

function map() {
  const found = preview.value?.getMap();
  if (!found) throw new Error('The route map is not open.');
  return found;
}

const harness = {
  state,
  trips,
  open(name: string) {
    const trip = trips[name];
    if (!trip) throw new Error(`No trip ${name}`);
    state.summaries = [];
    state.reservation = trip;
    state.readyAt = 0;
    state.openedAt = performance.now();
    const watcher = new MutationObserver(() => {
      if (!document.querySelector('[data-testid="route-map"][data-map-state="ready"]')) return;
      state.readyAt = performance.now();
      watcher.disconnect();
    });
    watcher.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-map-state'] });
    state.open = true;
  },
  close() {
    state.open = false;
  },
  /** Replaces the open reservation, as a live change would. */
  change(reservation: ReservationRecord) {
    state.reservation = reservation;
  },
  async routeData(): Promise<unknown> {
    return map().getSource<GeoJSONSource>('reservation-route')?.getData();
  },
  layerPaint(): Record<string, unknown> {
    const current = map();
    return {
      color: current.getPaintProperty('reservation-route-line', 'line-color'),
      width: current.getPaintProperty('reservation-route-line', 'line-width'),
      opacity: current.getPaintProperty('reservation-route-line', 'line-opacity'),
    };
  },
  /** How many features of the route line and of the whole style the map has drawn on screen. */
  renderedFeatures(): { route: number; all: number } {
    const current = map();
    return {
      route: current.queryRenderedFeatures({ layers: ['reservation-route-line'] }).length,
      all: current.queryRenderedFeatures().length,
    };
  },
  /** Distinct colours in the map's drawing buffer, copied inside a render while it is valid. */
  canvasColours(): Promise<number> {
    const current = map();
    return new Promise((resolve) => {
      current.once('render', () => {
        const copy = document.createElement('canvas');
        copy.width = 200;
        copy.height = 120;
        const context = copy.getContext('2d')!;
        context.drawImage(current.getCanvas(), 0, 0, copy.width, copy.height);
        const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
        const colours = new Set<number>();
        for (let index = 0; index < pixels.length; index += 4) {
          colours.add((pixels[index]! << 16) | (pixels[index + 1]! << 8) | pixels[index + 2]!);
        }
        resolve(colours.size);
      });
      current.triggerRepaint();
    });
  },
  markers(): { label: string; lngLat: number[] }[] {
    return Array.from(document.querySelectorAll<HTMLElement>('[data-route-marker]')).map((element) => ({
      label: element.dataset.routeMarker ?? '',
      lngLat: (element.dataset.lngLat ?? '').split(',').map(Number),
    }));
  },
};

const RouteView = defineComponent(() => () =>
  h('main', { style: 'padding: 24px;' }, [
    h('p', { style: 'color: var(--muted)' }, 'Route harness'),
    h(RoutePreviewModal, {
      ref: preview,
      reservation: state.reservation,
      open: state.open,
      onClose: () => (state.open = false),
      onSummary: (summary: RouteSummary) => state.summaries.push({ at: performance.now(), summary }),
    }),
  ]),
);

const FlightView = defineComponent(() => () =>
  h('main', { style: 'max-width: 920px; margin: 24px; display: grid; gap: 18px;' }, [
    h('table', { class: 'panel', style: 'border-collapse: collapse; width: 100%; font-size: 13px;' }, [
      h('thead', [h('tr', ['Reservation', 'Flight schedule', 'Pickup'].map((title) => h('th', { style: 'text-align: left; padding: 8px 12px; color: var(--muted);' }, title)))]),
      h(
        'tbody',
        Object.values(flights).map((reservation) =>
          h('tr', { 'data-row': reservation.id, style: 'border-top: 1px solid var(--line); cursor: pointer;', onClick: () => (state.rowClicks += 1) }, [
            h('td', { style: 'padding: 8px 12px;' }, `#${String(reservation.readableId)}`),
            h('td', { style: 'padding: 8px 12px; width: 240px; max-width: 240px;' }, [h(ReservationFlightInfo, { reservation, compact: true })]),
            h('td', { style: 'padding: 8px 12px;' }, 'Mar 5, 2025'),
          ]),
        ),
      ),
    ]),
    h('section', { class: 'panel', style: 'padding: 16px; display: grid; gap: 12px; max-width: 420px;' }, [
      h(ReservationFlightInfo, { reservation: flights.diverted!, compact: false }),
      h(ReservationFlightInfo, { reservation: flights.unmatched!, compact: false }),
    ]),
    h('pre', { id: 'row-clicks' }, String(state.rowClicks)),
  ]),
);

const app = createApp(params.get('view') === 'flight' ? FlightView : RouteView);
app.mount('#app');
Object.assign(window, { routeHarness: harness });
document.body.dataset.ready = 'true';
