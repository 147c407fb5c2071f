import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHistory, createRouter, type Router } from 'vue-router';
import { strictFake } from '../../core/testing/strictFake';
import { resetWorkspaceSync } from '../../core/tenant/syncTracker';
import type { ListRecord } from './resourceList';
import { resourceListDependenciesKey, type ResourceListDependencies } from './resourceListDependencies';
import ResourceListView from './ResourceListView.vue';

let wrapper: VueWrapper | undefined;

beforeEach(() => {
  // The tracker logs every failed write; these tests fail writes on purpose.
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.restoreAllMocks();
  wrapper?.unmount();
  wrapper = undefined;
  resetWorkspaceSync();
  vi.useRealTimers();
});

interface Listing {
  deliver: (records: ListRecord[]) => void;
  router: Router;
  wrapper: VueWrapper;
}

async function mountList(resourceKey: string, implemented: Partial<ResourceListDependencies> = {}): Promise<Listing> {
  let deliver: (records: ListRecord[]) => void = () => undefined;
  const dependencies = strictFake<ResourceListDependencies>('resource list', {
    companyUid: () => 'company-1',
    listenToResources: (_uid, _definition, onRecords) => {
      deliver = onRecords as (records: ListRecord[]) => void;
      return () => undefined;
    },
    ...implemented,
  });
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/resources/:resourceKey', component: ResourceListView, props: true },
      { path: '/resources/:resourceKey/:id', component: { template: '<p class="editor">editor</p>' } },
    ],
  });
  await router.push(`/resources/${resourceKey}`);
  wrapper = mount(
    { template: '<RouterView />' },
    { global: { plugins: [router], provide: { [resourceListDependenciesKey as symbol]: dependencies } }, attachTo: document.body },
  );
  await flushPromises();
  return { deliver: (records) => deliver(records), router, wrapper };
}

const labels = (view: VueWrapper) => view.findAll('.resource-row__label').map((label) => label.text());

describe('ResourceListView', () => {
  // A failed option subscription leaves the options empty: the chip must not wait for ever.
  it.each<[string, Partial<ResourceListDependencies>]>([
    ['reports a failure', { listenToOptions: (_uid, _field, _onOptions, onError) => (onError(new Error('denied')), () => undefined) }],
    ['throws', { listenToOptions: () => { throw new Error('denied'); } }],
  ])('shows "Unknown job type" when the job-type subscription %s', async (_name, failing) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { deliver, wrapper: view } = await mountList('serviceTypes', failing);
    deliver([{ id: 's1', name: 'Airport', jobType: 'j-missing' }]);
    await flushPromises();
    expect(view.text()).toContain('Unknown job type');
    expect(view.text()).not.toContain('Loading job type…');
  });

  it('renders nothing for an unknown kind', async () => {
    const { wrapper: view } = await mountList('spaceships');
    expect(view.find('.resource-list').exists()).toBe(false);
  });

  it('searches after the debounce, from page 1, through members that are not shown', async () => {
    vi.useFakeTimers();
    const { deliver, wrapper: view } = await mountList('clients');
    expect(view.find('[aria-busy="true"]').exists()).toBe(true);
    deliver(
      Array.from({ length: 23 }, (_, index) => ({
        id: `c${index + 1}`,
        firstName: `Client ${index + 1}`,
        notes: index === 21 ? 'prefers the blue sedan' : '',
      })),
    );
    await flushPromises();
    await view.find('button[aria-label="Next page"]').trigger('click');
    await view.find('button[aria-label="Next page"]').trigger('click');
    expect(view.find('.paginator-range').text()).toBe('Showing 21–23 of 23');
    expect(view.find('.resource-row__handle').exists()).toBe(false);

    await view.find('input[type=search]').setValue('BLUE sedan');
    await vi.advanceTimersByTimeAsync(449);
    expect(labels(view)).toEqual(['Client 21', 'Client 22', 'Client 23']);
    await vi.advanceTimersByTimeAsync(1);
    expect(labels(view)).toEqual(['Client 22']);
    expect(view.find('.paginator-range').text()).toBe('Showing 1–1 of 1');

    await view.find('input[type=search]').setValue('nobody');
    await vi.advanceTimersByTimeAsync(450);
    expect(view.find('.resource-list__empty h2').text()).toBe('No clients yet');
    expect(view.find('.resource-list__empty button').text()).toBe('Create client');
  });

  it('shows a switch change at once, then rolls it back with the message when the write fails', async () => {
    vi.useFakeTimers();
    let failWrite: (failure: Error) => void = () => undefined;
    const writes: unknown[][] = [];
    const { deliver, wrapper: view } = await mountList('taxes', {
      setResourceEnabled: (...args) => {
        writes.push(args.slice(2));
        return new Promise((_, reject) => (failWrite = reject));
      },
    });
    deliver([{ id: 't1', name: 'Airport fee', enabled: false, type: 'fixed', value: 5 }]);
    await flushPromises();
    const toggle = () => view.get('button[role=switch]');
    expect(toggle().attributes('aria-label')).toBe('Enable Airport fee');

    await toggle().trigger('click');
    expect(toggle().text()).toBe('Enabled');
    expect(toggle().attributes('aria-label')).toBe('Disable Airport fee');
    expect(view.find('.editor').exists()).toBe(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(writes).toEqual([['t1', true]]);

    failWrite(new Error('No document to update: taxes/t1'));
    await vi.advanceTimersByTimeAsync(0);
    await flushPromises();
    expect(toggle().text()).toBe('Disabled');
    expect(view.get('[data-test=list-error]').text()).toBe('No document to update: taxes/t1');
  });

  it('saves a dragged order through the tracker and restores the old order when the save fails', async () => {
    vi.useFakeTimers();
    const saved: string[][] = [];
    const { deliver, wrapper: view } = await mountList('vehicleTypes', {
      saveManualOrder: async (_uid, _definition, records) => {
        saved.push(records.map((record) => `${String(record.id)}:${String((record as ListRecord)['order'])}`));
        throw new Error('');
      },
    });
    deliver(['Sedan', 'SUV', 'Van'].map((type, index) => ({ id: type.toLowerCase(), type, order: index + 1 })));
    await flushPromises();
    const row = (id: string) => view.get(`[data-record-id="${id}"]`);

    await row('sedan').trigger('dragstart');
    await row('sedan').trigger('drop');
    await row('suv').trigger('dragstart');
    await row('van').trigger('dragenter');
    expect(labels(view)).toEqual(['Sedan', 'Van', 'SUV']);
    await row('suv').trigger('dragend');
    await row('suv').trigger('click');
    await vi.advanceTimersByTimeAsync(0);
    await flushPromises();

    expect(saved).toEqual([['sedan:1', 'van:2', 'suv:3']]);
    expect(view.find('.editor').exists()).toBe(false);
    expect(labels(view)).toEqual(['Sedan', 'SUV', 'Van']);
    expect(view.get('[data-test=list-error]').text()).toBe('Unable to save the new order.');
  });
});
