import { afterEach, describe, expect, it } from 'vitest';
import { defineComponent, h } from 'vue';
import { mount, type VueWrapper } from '@vue/test-utils';
import type { ReservationRecord } from '../reservationRecord';
import ReservationFlightInfo from './ReservationFlightInfo.vue';

const scheduled: ReservationRecord = {
  id: 'res-7',
  readableId: 7,
  jobType: { name: 'From Airport' },
  flightPack: {
    iata: 'UA',
    number: '88',
    diverted: true,
    destinationAirport: { iata: 'EWR', name: 'Newark Liberty', tz: 'America/New_York' },
    divertedDestinationAirport: { iata: 'PHL', name: 'Philadelphia', tz: 'America/New_York' },
    schedule: { scheduled_in: Date.UTC(2025, 2, 5, 19, 30) / 1000, baggage_claim: '5' },
  },
};

let wrapper: VueWrapper | undefined;
afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  document.body.innerHTML = '';
});

// The list's row: counts clicks that reach it.
function mountInRow(reservation: ReservationRecord, compact: boolean) {
  const rowClicks: string[] = [];
  const Row = defineComponent(() => () =>
    h('div', { class: 'row', onClick: () => rowClicks.push('click'), onKeydown: () => rowClicks.push('key') }, [
      h(ReservationFlightInfo, { reservation, compact }),
    ]),
  );
  wrapper = mount(Row, { attachTo: document.body });
  return { wrapper, rowClicks };
}

describe('ReservationFlightInfo', () => {
  it('opens the details without the row seeing the click, and closes from the backdrop', async () => {
    const { wrapper, rowClicks } = mountInRow(scheduled, true);
    const button = wrapper.get('button[aria-label="View flight details for UA 88"]');
    expect(button.text()).toContain('Scheduled arrival');
    expect(button.text()).toContain('PHL');
    expect(button.text()).toContain('Mar 5, 2025, 2:30 PM');
    await button.trigger('click');
    await button.trigger('keydown', { key: 'Enter' });
    expect(rowClicks).toEqual([]);

    const dialog = document.body.querySelector<HTMLElement>('[data-testid="flight-details"]')!;
    expect(dialog.textContent).toContain('Reservation #7');
    expect(dialog.textContent).toContain('Diverted arrival');
    expect(dialog.querySelector('[data-testid="flight-original-arrival"]')?.textContent).toContain('EWR');
    dialog.querySelector<HTMLElement>('.flight-dialog')!.click();
    await wrapper.vm.$nextTick();
    expect(document.body.querySelector('[data-testid="flight-details"]')).not.toBeNull();
    dialog.click();
    await wrapper.vm.$nextTick();
    expect(document.body.querySelector('[data-testid="flight-details"]')).toBeNull();
    expect(rowClicks).toEqual([]);
  });

  it.each([
    [{ flightIata: 'B6', flightNumber: '12', flightPack: { noMatch: true as const } }, 'B6 12Schedule unavailable'],
    [{}, 'No flight'],
  ])('without a schedule shows %j as text', (reservation, expected) => {
    const { wrapper } = mountInRow(reservation, false);
    expect(wrapper.find('button').exists()).toBe(false);
    expect(wrapper.get('[data-testid="flight-info"]').text().replace(/\s+/g, '')).toBe(expected.replace(/\s+/g, ''));
  });
});
