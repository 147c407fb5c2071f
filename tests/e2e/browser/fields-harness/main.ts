// A page with the three shared fields on the real Maps loader, served by a local cloud in
// browser tests. Query: ?standin=<script query> adds a Maps script with that stand-in scenario
// before the fields load (the loader then waits for it); ?theme=dark switches the theme.
import { createApp, defineComponent, h, reactive } from 'vue';
import '../../../../assets/styles/workspace.css';
import GooglePlaceField from '../../../../app/core/fields/GooglePlaceField.vue';
import MaterialDateRangePicker from '../../../../app/core/fields/MaterialDateRangePicker.vue';
import MaterialDateTimePicker from '../../../../app/core/fields/MaterialDateTimePicker.vue';
import { loadGoogleMaps, loadPlacesLibrary } from '../../../../app/core/maps/googleMapsLoader';
import type { PlaceRecord } from '../../../../app/core/fields/placeSuggestions';

const params = new URLSearchParams(window.location.search);
const scenario = params.get('standin');
if (scenario !== null) {
  const script = document.createElement('script');
  script.async = true;
  // A scenario may name its own libraries (e.g. none, as a page that loads Maps without places).
  const libraries = /(^|&)libraries=/.test(scenario) ? '' : '&libraries=places';
  script.src = `/maps/api/js?key=${encodeURIComponent(import.meta.env.VITE_MAPS_BROWSER_KEY ?? '')}${libraries}&v=weekly&loading=async&${scenario}`;
  document.head.appendChild(script);
}
if (params.get('theme') === 'dark') document.documentElement.classList.add('theme-dark');

const state = reactive({
  date: '2024-05-14',
  time: '15:05',
  from: '2024-05-01',
  to: '2024-05-10',
  place: params.get('place') ?? '',
  record: null as PlaceRecord | null,
  notices: [] as string[],
});

const Harness = defineComponent(() => () =>
  h('main', { style: 'max-width: 560px; margin: 24px; padding: 18px; display: grid; gap: 18px; background: var(--surface-strong); border: 1px solid var(--line); border-radius: 8px;' }, [
    h(MaterialDateTimePicker, {
      date: state.date,
      time: state.time,
      timeZone: 'America/New_York',
      clearable: true,
      'onUpdate:date': (value: string) => (state.date = value),
      'onUpdate:time': (value: string) => (state.time = value),
      onChange: () => state.notices.push('date-time change'),
    }),
    h(MaterialDateRangePicker, {
      from: state.from,
      to: state.to,
      'onUpdate:from': (value: string) => (state.from = value),
      'onUpdate:to': (value: string) => (state.to = value),
      onChange: () => state.notices.push('range change'),
      onComplete: () => state.notices.push('range complete'),
    }),
    h(GooglePlaceField, {
      modelValue: state.place,
      label: 'Pickup',
      required: true,
      'onUpdate:modelValue': (value: string) => (state.place = value),
      onDirty: () => state.notices.push('place dirty'),
      onSelect: (record: PlaceRecord) => (state.record = record),
    }),
    h('pre', { id: 'state', style: 'margin: 0; font-size: 11px; color: var(--muted); white-space: pre-wrap;' }, JSON.stringify({ ...state, notices: state.notices.length }, null, 1)),
  ]),
);

createApp(Harness).mount('#app');
Object.assign(window, { fieldsHarness: { state, loadGoogleMaps, loadPlacesLibrary } });
document.body.dataset.ready = 'true';
