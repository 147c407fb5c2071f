import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHistory, createRouter, type Router } from 'vue-router';
import { ApiError } from '../../core/api/apiError';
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

  it('deletes a tax without typing, and keeps the modal with the message when the deletion fails', async () => {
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
    await flushPromises();
    const modal = () => document.body.querySelector('[data-testid=delete-confirmation]');
    expect(modal()?.querySelector('h2')?.textContent).toBe('Delete tax or fee?');
    expect(modal()?.textContent).toContain('This permanently removes “Airport fee”. This action cannot be undone.');
    expect(modal()?.querySelector('input')).toBeNull();
    expect(modal()?.querySelector('.delete-modal__details')).toBeNull();
    expect(document.activeElement?.getAttribute('role')).toBe('alertdialog');
    const confirm = () => (modal()?.querySelector('.delete-modal__confirm') as HTMLButtonElement).click();
    confirm();
    await flushPromises();
    expect(modal()?.querySelector('[role=alert]')?.textContent).toContain('Missing or insufficient permissions.');
    expect(router.currentRoute.value.path).toBe('/resources/taxes/t-1');
    refuse = false;
    confirm();
    await flushPromises();
    expect(deleted).toEqual([expect.objectContaining({ id: 't-1' })]);
    expect(router.currentRoute.value.path).toBe('/resources/taxes');
  });

  it('locks the modal and the editor buttons while a deletion runs', async () => {
    let finish: () => void = () => undefined;
    const { view, router } = await openEditor('/resources/taxes/t-1', {
      loadResource: async () => ({ id: 't-1', name: 'Airport fee', type: 'fixed', value: 5 }),
      deleteResource: () => new Promise((resolve) => (finish = () => resolve(undefined))),
    });
    await view.find('.resource-editor__delete').trigger('click');
    await flushPromises();
    const modal = () => document.body.querySelector('[data-testid=delete-confirmation]');
    (modal()?.querySelector('.delete-modal__confirm') as HTMLButtonElement).click();
    await flushPromises();
    expect(modal()?.querySelector('.delete-modal__confirm')?.textContent).toContain('Deleting…');
    for (const selector of ['.resource-editor__delete', 'button[type=submit]', '.resource-editor__actions button.button--quiet']) {
      expect(view.find(selector).attributes('disabled'), selector).toBeDefined();
    }
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    (modal() as HTMLElement).click();
    for (const label of ['Close', 'Cancel']) {
      const button = [...modal()!.querySelectorAll('button')].find((candidate) => (candidate.getAttribute('aria-label') ?? candidate.textContent?.trim()) === label)!;
      expect(button.disabled, label).toBe(true);
    }
    await flushPromises();
    expect(modal()).not.toBeNull();
    finish();
    await flushPromises();
    expect(router.currentRoute.value.path).toBe('/resources/taxes');
  });

  it('deletes a company profile only after its preflight, and shows blockers the server answers with', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const confirmations: unknown[] = [];
    let refusal: unknown = new ApiError('This company profile cannot be deleted yet.', 409, {
      message: 'This company profile cannot be deleted yet.',
      blockers: [{ message: 'This company profile is an approved commercial partner.' }],
    });
    const { view, router } = await openEditor('/resources/companyProfiles/p-1', {
      loadResource: async () => ({ id: 'p-1', name: 'Downtown Limo' }),
      previewCompanyProfileDeletion: async () => ({
        canDelete: true,
        companyProfileName: 'Downtown Limo',
        blockers: [],
        impact: { ownerReservations: 3, selectedResources: { serviceTypes: 2, vehicleTypes: 1, merchantAccounts: 1 }, areas: 2, websiteDomain: 'limo.example' },
      }),
      deleteResource: async (_uid, _definition, _record, options) => {
        confirmations.push(options?.confirmationName);
        if (refusal) throw refusal;
        return undefined;
      },
      flushUpdate: async () => {
        throw new Error('offline');
      },
    });
    await view.find('.resource-editor__delete').trigger('click');
    await flushPromises();
    const modal = () => document.body.querySelector('[data-testid=delete-confirmation]')!;
    const confirmButton = () => modal().querySelector('.delete-modal__confirm') as HTMLButtonElement;
    expect(modal().querySelector('h2')?.textContent).toBe('Permanently delete company profile?');
    expect(modal().querySelector('[data-test=delete-preserved]')?.textContent).toContain('3 owner reservations and their saved company-profile snapshots');
    expect(modal().querySelector('[data-test=delete-removed]')?.textContent).toContain('2 covered-area records');
    expect(modal().querySelector('[data-test=delete-domain]')?.textContent?.trim()).toBe(
      'Domain access for limo.example will be removed only when no other company profile uses it.',
    );
    const input = modal().querySelector('input') as HTMLInputElement;
    expect(document.activeElement).toBe(input);
    expect(confirmButton().disabled).toBe(true);
    input.value = ' Downtown Limo ';
    input.dispatchEvent(new Event('input'));
    await flushPromises();
    confirmButton().click();
    await flushPromises();
    expect(confirmations).toEqual(['Downtown Limo']);
    expect(modal().querySelector('[data-test=delete-preserved]')).toBeNull();
    expect(modal().querySelector('[data-test=delete-blockers]')?.textContent).toContain('Deletion blocked');
    expect(modal().querySelector('[data-test=delete-blockers]')?.textContent).toContain('This company profile is an approved commercial partner.');
    expect(modal().querySelector('[role=alert]')?.textContent).toContain('This company profile cannot be deleted yet.');
    expect(modal().querySelector('input')).toBeNull();
    expect(confirmButton().disabled).toBe(true);

    // Reopening runs the preflight again; a failed refresh after the deletion only warns.
    refusal = undefined;
    (modal().querySelector('.button--quiet') as HTMLButtonElement).click();
    await flushPromises();
    await view.find('.resource-editor__delete').trigger('click');
    await flushPromises();
    const again = modal().querySelector('input') as HTMLInputElement;
    again.value = 'Downtown Limo';
    again.dispatchEvent(new Event('input'));
    await flushPromises();
    confirmButton().click();
    await flushPromises();
    expect(router.currentRoute.value.path).toBe('/resources/companyProfiles');
    expect(warn).toHaveBeenCalledWith('company profile was deleted, but propagated user data could not be refreshed', expect.any(Error));
  });

  it.each([
    [new Error('Permission denied.'), 'Permission denied.'],
    ['not an error', 'Unable to inspect connected company-profile records.'],
  ])('keeps confirming disabled when the preflight fails with %s', async (failure, message) => {
    const { view } = await openEditor('/resources/companyProfiles/p-1', {
      loadResource: async () => ({ id: 'p-1', name: 'Downtown Limo' }),
      previewCompanyProfileDeletion: async () => {
        throw failure;
      },
    });
    await view.find('.resource-editor__delete').trigger('click');
    await flushPromises();
    const modal = document.body.querySelector('[data-testid=delete-confirmation]')!;
    expect(modal.querySelector('[role=alert]')?.textContent).toContain(message);
    expect(modal.querySelector('input')).toBeNull();
    expect((modal.querySelector('.delete-modal__confirm') as HTMLButtonElement).disabled).toBe(true);
  });
});
