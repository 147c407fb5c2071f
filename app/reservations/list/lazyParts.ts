/**
 * The flight summary and the route preview are their own features; the list loads them on
 * first use, and shows a plain fallback when this build does not carry them.
 */
import { defineAsyncComponent, type Component } from 'vue';

type Loader = () => Promise<{ default: Component }>;

const flight = import.meta.glob<{ default: Component }>('../flight/ReservationFlightInfo.vue');
const route = import.meta.glob<{ default: Component }>('../route/RoutePreviewModal.vue');

function lazy(loaders: Record<string, Loader>): Component | null {
  const loader = Object.values(loaders)[0];
  return loader ? defineAsyncComponent(loader) : null;
}

export const lazyFlightInfo = lazy(flight);
export const lazyRoutePreview = lazy(route);
