import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHistory, createRouter, type Router } from 'vue-router';
import { strictFake } from '../../core/testing/strictFake';
import type { TenantRecord } from '../../core/tenant/tenantData';
import type { FieldDescriptor, FormState } from '../catalog/resourceTypes';
import { resourceEditorDependenciesKey, type ResourceEditorDependencies } from './editorDependencies';
import ResourceEditorView from './ResourceEditorView.vue';

let wrapper: VueWrapper | undefined;

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  vi.useRealTimers();
});

type OptionsByCollection = Record<string, TenantRecord[] | 'never'>;

interface Opened {
  router: Router;
  view: VueWrapper;
  tasks: Array<() => Promise<unknown> | unknown>;
}

async function openEditor(address: string, implemented: Partial<ResourceEditorDependencies> = {}, options: OptionsByCollection = {}): Promise<Opened> {
  const tasks: Opened['tasks'] = [];
  const dependencies = strictFake<ResourceEditorDependencies>('resource editor', {
    companyUid: () => 'company-1',
    listenToOptions: (_uid, descriptor: FieldDescriptor, onOptions) => {
      const records = options[descriptor.optionSource!.collection] ?? [];
      if (records !== 'never') onOptions(records);
      return () => undefined;
    },
    queueWorkspaceSync: (task) => {
      tasks.push(task);
      return Promise.resolve();
    },
    ...implemented,
  });
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/resources/:resourceKey', component: { template: '<p class="list">list</p>' } },
      { path: '/resources/:resourceKey/:id', component: ResourceEditorView },
    ],
  });
  await router.push(address);
  wrapper = mount(
    { template: '<RouterView />' },
    { global: { plugins: [router], provide: { [resourceEditorDependenciesKey as symbol]: dependencies } }, attachTo: document.body },
  );
  await flushPromises();
  return { router, view: wrapper, tasks };
}

const field = (view: VueWrapper, key: string) => view.find(`.editor-field[data-field="${key}"]`);
const bannerText = (view: VueWrapper) => view.find('[data-test=editor-banner]').text();

describe('ResourceEditorView', () => {
  it('creates from the defaults without loading, refuses an incomplete form and hands a complete one to the tracker', async () => {
    const saved: FormState[] = [];
    const { view, router, tasks } = await openEditor('/resources/addons/new', {
      saveResource: async (_uid, _definition, recordId, existing, form) => {
        expect([recordId, existing]).toEqual(['', null]);
        saved.push(form);
        return 'new-id';
      },
    });
    expect(view.find('h1').text()).toBe('Create add-on');
    expect(view.text()).toContain('Configure prices in Rate Generator');
    await view.find('form').trigger('submit');
    expect(bannerText(view)).toBe('Complete: Name.');
    expect(field(view, 'name').text()).toContain('Name is required.');
    expect(tasks).toHaveLength(0);

    await field(view, 'name').find('input').setValue('Child seat');
    expect(field(view, 'name').text()).not.toContain('is required');
    await view.find('form').trigger('submit');
    await flushPromises();
    expect(router.currentRoute.value.path).toBe('/resources/addons');
    expect(saved).toHaveLength(0); // the tracker runs the save, after the editor has gone
    await tasks[0]!();
    expect(saved[0]).toMatchObject({ name: 'Child seat' });
  });

  it('waits 12 seconds for options, then says so under the field and keeps it usable', async () => {
    vi.useFakeTimers();
    const { view } = await openEditor('/resources/serviceTypes/new', {}, { 'job-types': 'never', 'vehicle-types': [] });
    expect(field(view, 'jobType').find('select').text()).toContain('Loading job type…');
    vi.advanceTimersByTime(12_000);
    await flushPromises();
    expect(field(view, 'jobType').text()).toContain('Unable to load job type. Check the connection and reopen this record.');
    expect(field(view, 'jobType').find('select').attributes('disabled')).toBeUndefined();
  });

  it('offers a lost reference as a stand-by and copies the job type into a service type', async () => {
    const record = { id: 'st-1', name: 'Charter', jobType: 'job-h', vehicleType: ['vt-gone'], type: 'Hourly', hourlyMinHours: 4 };
    const { view } = await openEditor('/resources/serviceTypes/st-1', { loadResource: async () => record }, {
      'job-types': [
        { id: 'job-p', name: 'Point to point', type: 'Point to point' },
        { id: 'job-h', name: 'Hourly', type: 'Hourly' },
      ],
      'vehicle-types': [{ id: 'vt-1', type: 'Sedan' }],
    });
    expect(field(view, 'vehicleType').text()).toContain('Unavailable vehicle types (vt-gone)');
    const hours = () => (field(view, 'hourlyMinHours').find('input').element as HTMLInputElement).value;
    expect(hours()).toBe('4');
    await field(view, 'jobType').find('select').setValue('job-p');
    await flushPromises();
    expect((field(view, 'type').find('input').element as HTMLInputElement).value).toBe('Point to point');
    expect(field(view, 'hourlyMinHours').exists()).toBe(false);
    await field(view, 'jobType').find('select').setValue('job-h');
    await flushPromises();
    expect(hours()).toBe('1');
  });

  it('never shows a stored secret, names its ending and follows the gateway with the currencies', async () => {
    const record = { id: 'ma-1', name: 'Main', gateway: 'Stripe', public: 'pk_live_x', secret: 'sk_live_do_not_show', secretLast4: 'show', supportedCurrencies: ['BRL', 'USD'] };
    const { view } = await openEditor('/resources/merchantAccounts/ma-1', { loadResource: async () => record });
    expect(view.html()).not.toContain('sk_live_do_not_show');
    expect(field(view, 'secret').text()).toContain('Replace secret key');
    expect(field(view, 'secret').text()).toContain('Saved key ending in show. Leave blank to keep it.');
    expect(field(view, 'supportedCurrencies').text()).toContain('Available currencies for Stripe.');
    await field(view, 'gateway').find('select').setValue('Paypal PayFlow Pro');
    expect(field(view, 'supportedCurrencies').findAll('.picker-chip').map((chip) => chip.text())).toEqual(['USD']);
  });

  it('shows the load failure with a retry', async () => {
    let attempts = 0;
    const { view } = await openEditor('/resources/taxes/t-1', {
      loadResource: async () => {
        attempts += 1;
        if (attempts === 1) throw new Error('This tax or fee no longer exists.');
        return { id: 't-1', name: 'Airport fee', type: 'fixed', value: 5 };
      },
    });
    expect(view.text()).toContain('The tax or fee could not be loaded');
    expect(bannerText(view)).toBe('This tax or fee no longer exists.');
    expect(view.find('button[type=submit]').attributes('disabled')).toBeDefined();
    await view.find('.resource-editor__failed .button').trigger('click');
    await flushPromises();
    expect((field(view, 'name').find('input').element as HTMLInputElement).value).toBe('Airport fee');
  });

  it('deletes after confirming, and keeps the dialog with the message when the deletion fails', async () => {
    const deleted: unknown[] = [];
    let refuse = true;
    const { view, router } = await openEditor('/resources/taxes/t-1', {
      loadResource: async () => ({ id: 't-1', name: 'Airport fee', type: 'fixed', value: 5 }),
      deleteResource: async (_uid, _definition, record) => {
        if (refuse) throw new Error('Missing or insufficient permissions.');
        deleted.push(record);
        return undefined;
      },
    });
    await view.find('.resource-editor__delete').trigger('click');
    const dialog = () => document.body.querySelector('.confirmation-dialog');
    expect(dialog()?.textContent).toContain('Delete tax or fee?');
    expect(dialog()?.textContent).toContain('This permanently removes “Airport fee”. This action cannot be undone.');
    const confirm = () => (dialog()?.querySelector('.is-danger') as HTMLButtonElement).click();
    confirm();
    await flushPromises();
    expect(dialog()?.textContent).toContain('Missing or insufficient permissions.');
    expect(router.currentRoute.value.path).toBe('/resources/taxes/t-1');
    refuse = false;
    confirm();
    await flushPromises();
    expect(deleted).toEqual([expect.objectContaining({ id: 't-1' })]);
    expect(router.currentRoute.value.path).toBe('/resources/taxes');
  });
});
