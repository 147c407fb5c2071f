// The detail's wiring with the repository replaced by fakes that answer only what each test
// sets up: live add-on deliveries during an edit, the blocking check, the copy a save writes, and
// the undo of an inline geofence whose write fails.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, nextTick, reactive } from 'vue';
import { normaliseRates } from '../rateModel';
import type { VehicleTypeRates } from '../rateRepository';
import RateGeneratorDetailView from './RateGeneratorDetailView.vue';

const repository = vi.hoisted(() => ({
  loadVehicleTypeRates: vi.fn(),
  listenToTenantCollection: vi.fn(),
  saveVehicleTypeRates: vi.fn(),
  prepareNewGeofence: vi.fn(),
}));
vi.mock('../rateRepository', () => repository);
vi.mock('../../core/tenant/tenantData', () => ({ currentTenantUid: () => 'company-1' }));
vi.mock('vue-router', () => ({
  useRoute: () => reactive({ params: { id: 'vt1' }, path: '/rates/vt1' }),
  useRouter: () => ({ push: vi.fn() }),
}));
// The map needs WebGL; the dialog's own checks are covered with its pure module.
vi.mock('./RateGeofenceDialog.vue', () => ({
  default: defineComponent({ name: 'RateGeofenceDialog', props: ['open', 'column'], emits: ['close', 'save'], template: '<div />' }),
}));

let wrapper: VueWrapper | undefined;
let deliver: Record<string, (records: Record<string, unknown>[]) => void> = {};

function vehicleType(rates: unknown): VehicleTypeRates {
  return { id: 'vt1', type: 'Sedan', rates: normaliseRates(rates) };
}

async function open(rates: unknown): Promise<VueWrapper> {
  repository.loadVehicleTypeRates.mockResolvedValue(vehicleType(rates));
  wrapper = mount(RateGeneratorDetailView, { attachTo: document.body });
  await flushPromises();
  return wrapper;
}

async function settle(): Promise<void> {
  await flushPromises();
  await new Promise((resolve) => setTimeout(resolve, 5));
  await flushPromises();
}

beforeEach(() => {
  deliver = {};
  repository.listenToTenantCollection.mockImplementation((_uid: string, name: string, onList: (records: never[]) => void) => {
    deliver[name] = onList as (records: Record<string, unknown>[]) => void;
    return () => undefined;
  });
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  vi.resetAllMocks();
});

const complete = {
  miniumRate: 50,
  base: { price: 40, includedMiles: 5 },
  waitingTime: 30,
  stop: 10,
  addons: [{ id: 'water', name: 'Water', enabled: true, price: 5 }],
};

describe('RateGeneratorDetailView', () => {
  it('merges add-ons delivered during an edit without touching the one being edited, and blocks the save on it', async () => {
    const view = await open(complete);
    await view.find('[data-tab=addons]').trigger('click');
    const waterPrice = () => view.find('[data-addon=water] input[type=number]');
    await waterPrice().setValue('');

    deliver['add-ons']!([
      { id: 'water', name: 'Water, renamed', price: 9 },
      { id: 'wifi', name: 'Wi-Fi', price: 3 },
    ]);
    await flushPromises();
    expect(view.findAll('.addon-row strong').map((name) => name.text())).toEqual(['Water', 'Wi-Fi']);
    expect((waterPrice().element as HTMLInputElement).value).toBe('');
    expect(view.find('[data-addon=water]').text()).toContain('Price is required when enabled');

    await view.find('[data-tab=distance]').trigger('click');
    await view.findAll('button').find((button) => button.text() === 'Update rates')!.trigger('click');
    expect(view.find('[data-test=rate-detail-error]').text()).toBe('Fix 1 required field before updating rates.');
    expect(view.find('[data-test=tab-position]').text()).toBe('Add ons (4 of 5)');
    expect(repository.saveVehicleTypeRates).not.toHaveBeenCalled();
  });

  it('writes the model as it was when "Update rates" was pressed', async () => {
    repository.saveVehicleTypeRates.mockResolvedValue(undefined);
    const view = await open(complete);
    const minimum = () => view.find('.distance-base input[type=number]');
    await minimum().setValue('65');
    await view.findAll('button').find((button) => button.text() === 'Update rates')!.trigger('click');
    expect(view.text()).toContain('Sedan rates queued for synchronization.');
    await minimum().setValue('70');
    await settle();
    expect(repository.saveVehicleTypeRates).toHaveBeenCalledTimes(1);
    const [uid, saved] = repository.saveVehicleTypeRates.mock.calls[0]! as [string, VehicleTypeRates];
    expect(uid).toBe('company-1');
    expect(saved.rates.miniumRate).toBe(65);
    expect(saved.rates.addons[0]).toMatchObject({ id: 'water', price: 5 });
  });

  it('selects an inline geofence in its row at once and takes it back when the write fails', async () => {
    repository.prepareNewGeofence.mockImplementation((_uid: string, data: Record<string, unknown>) => ({
      record: { ...data, id: 'geo-new' },
      save: () => Promise.reject(new Error('The geofence was refused.')),
    }));
    const view = await open({ ...complete, flat: [{ code: 'A', name: 'B', pu: 'geo-man', do: null, price: 95 }, { code: 'C' }] });
    deliver.geofences!([{ id: 'geo-man', code: 'MAN', name: 'Manhattan' }]);
    await view.find('[data-tab=flat-rate]').trigger('click');
    const dropOff = (row: number) => view.find(`[data-flat-row="${row}"] input[aria-label="Search drop-off geofence"]`);

    await view.find('[data-flat-row="1"]').findAll('button').filter((button) => button.text().includes('New geofence'))[1]!.trigger('click');
    const dialog = view.findComponent({ name: 'RateGeofenceDialog' });
    expect(dialog.props()).toMatchObject({ open: true, column: 'do' });
    const ring = [
      { lat: 40.7, lng: -74 },
      { lat: 40.8, lng: -74 },
      { lat: 40.8, lng: -73.9 },
    ];
    dialog.vm.$emit('save', { name: 'Midtown', code: 'MID', rings: [ring], center: { lat: 40.75, lng: -73.95 }, zoom: 11 });
    await nextTick(); // the write starts on a later turn
    expect(repository.prepareNewGeofence).toHaveBeenCalledWith('company-1', expect.objectContaining({ name: 'Midtown', path: ring }));
    expect((dropOff(1).element as HTMLInputElement).value).toBe('MID | Midtown');
    expect(view.text()).toContain('Drop-off geofence queued and selected.');
    expect(dialog.props('open')).toBe(false);

    await settle();
    expect((dropOff(1).element as HTMLInputElement).value).toBe('');
    expect(view.find('[data-test=rate-detail-error]').text()).toBe('The geofence was refused.');
    expect(view.find('[data-flat-row="0"] input[aria-label="Search pickup geofence"]').element).toHaveProperty('value', 'MAN | Manhattan');
  });
});
