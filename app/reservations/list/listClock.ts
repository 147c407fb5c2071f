/** The list's shared clock: one ref refreshed every 30 s, read only by the relative label cells. */
import { inject, ref, type InjectionKey, type Ref } from 'vue';

export const LIST_CLOCK_INTERVAL_MS = 30_000;
export const listClockKey: InjectionKey<Readonly<Ref<number>>> = Symbol('reservation-list-clock');

export function useListClock(): Readonly<Ref<number>> {
  return inject(listClockKey, ref(Date.now()));
}
