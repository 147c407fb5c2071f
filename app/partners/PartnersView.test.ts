// The partners view over a fake relationship module: lists delivered live, the confirmation and
// the strictly sequential bulk unlink, and tab clicks marking records read.
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHistory, createRouter } from 'vue-router';
import type { PartnerRecord } from './partnerRequests';

type Deliver = (records: PartnerRecord[]) => void;
const fakes = vi.hoisted(() => ({
  deliver: {} as Record<string, Deliver>,
  unlinkPartner: vi.fn(),
  markRelationshipsRead: vi.fn(),
  validateSharedDrivers: vi.fn(),
}));
vi.mock('./partnerRelationships', () => ({
  listenToPartnerRelationships: (_uid: string, collection: string, onList: Deliver) => {
    fakes.deliver[collection] = onList;
    return () => undefined;
  },
  markRelationshipsRead: fakes.markRelationshipsRead,
  unlinkPartner: fakes.unlinkPartner,
  validateSharedDrivers: fakes.validateSharedDrivers,
}));
vi.mock('../core/session/sessionStore', () => ({
  sessionState: { user: { uid: 'co-1', email: 'admin@tovra.local', activeRole: 'company-admin', activeSubrole: '', claims: {} } },
}));

import PartnersView from './PartnersView.vue';

const linked: PartnerRecord[] = [
  { id: 'a', uid: 'a', name: 'Ana', lastname: 'Ruiz', role: 'dispatcher', readed: false },
  { id: 'b', uid: 'b', name: 'Bo', lastname: 'Kim', role: 'dispatcher', readed: true },
];

async function mountView() {
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)', component: { template: '<p />' } }] });
  fakes.validateSharedDrivers.mockResolvedValue(new Map());
  const wrapper = mount(PartnersView, { global: { plugins: [router] }, attachTo: document.body });
  fakes.deliver['incoming-user-requests']!([{ id: 'i', uid: 'i', name: 'Ivy', readed: false }]);
  fakes.deliver['linked-users']!(linked);
  fakes.deliver['outgoing-user-requests']!([]);
  await flushPromises();
  return wrapper;
}

afterEach(() => {
  vi.clearAllMocks();
  document.body.innerHTML = '';
});

describe('partners view', () => {
  it('unlinks the selected partners one after another after one confirmation', async () => {
    fakes.markRelationshipsRead.mockResolvedValue(undefined);
    const wrapper = await mountView();
    expect(wrapper.get('[data-test=partners-count-linked]').text()).toContain('2');
    // No read marks on opening; every tab click marks that tab's list.
    expect(fakes.markRelationshipsRead).not.toHaveBeenCalled();
    await wrapper.findAll('[role=tab]')[1]!.trigger('click');
    expect(fakes.markRelationshipsRead).toHaveBeenCalledWith('co-1', 'linked-users', linked);

    await wrapper.get('thead input[type=checkbox]').setValue(true);
    await wrapper.get('button.partner-danger-fill').trigger('click');
    expect(document.body.textContent).toContain('Unlink 2 selected items?');

    const pending: Array<() => void> = [];
    fakes.unlinkPartner.mockImplementation(() => new Promise<void>((resolve) => pending.push(resolve)));
    (document.querySelector('.confirmation-button.is-danger') as HTMLButtonElement).click();
    await flushPromises();
    expect(fakes.unlinkPartner).toHaveBeenCalledTimes(1);
    expect(fakes.unlinkPartner.mock.calls[0]![1].id).toBe('a');
    pending[0]!();
    await flushPromises();
    expect(fakes.unlinkPartner).toHaveBeenCalledTimes(2);
    expect(fakes.unlinkPartner.mock.calls[1]![1].id).toBe('b');
    pending[1]!();
    await flushPromises();
    expect(wrapper.text()).toContain('Partner unlinked.');
    expect(wrapper.find('button.partner-danger-fill').exists()).toBe(false);
  });

  it('shows a failed action in the banner and leaves the lists alone', async () => {
    const wrapper = await mountView();
    await wrapper.findAll('[role=tab]')[1]!.trigger('click');
    fakes.unlinkPartner.mockRejectedValue(new Error('This partner is no longer linked to your account.'));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await wrapper.findAll('[data-test=partner-row]')[0]!.find('button.partner-danger').trigger('click');
    expect(document.body.textContent).toContain('Unlink Ana Ruiz? Both accounts will lose this relationship.');
    (document.querySelector('.confirmation-button.is-danger') as HTMLButtonElement).click();
    await flushPromises();
    expect(wrapper.get('[role=alert]').text()).toContain('This partner is no longer linked to your account.');
    expect(wrapper.findAll('[data-test=partner-row]')).toHaveLength(2);
  });
});
