/**
 * The flight summary and the route preview are their own features that the list loads on first
 * use (the route preview brings the map library). The flight cell shows the plain code when
 * this build does not carry the flight summary.
 */
import { defineAsyncComponent, type Component } from 'vue';

type Loader = () => Promise<{ default: Component }>;

const flight = import.meta.glob<{ default: Component }>('../flight/ReservationFlightInfo.vue');

function lazy(loaders: Record<string, Loader>): Component | null {
  const loader = Object.values(loaders)[0];
  return loader ? defineAsyncComponent(loader) : null;
}

export const lazyFlightInfo = lazy(flight);
export const RoutePreview = defineAsyncComponent(() => import('../route/RoutePreviewModal.vue'));
