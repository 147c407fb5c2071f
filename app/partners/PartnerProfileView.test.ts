// The profile view's answers: a shared profile with documents embedded, nothing shared, and a
// failure that can be retried.
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHistory, createRouter } from 'vue-router';

const fakes = vi.hoisted(() => ({ loadSharedPartnerInfo: vi.fn() }));
vi.mock('./partnerRelationships', () => ({ loadSharedPartnerInfo: fakes.loadSharedPartnerInfo }));
vi.mock('../core/session/sessionStore', () => ({
  sessionState: { user: { uid: 'co-1', email: 'admin@tovra.local', activeRole: 'company-admin', activeSubrole: '', claims: {} } },
}));

import PartnerProfileView from './PartnerProfileView.vue';

async function mountProfile() {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/partners', name: 'partners', component: { template: '<p />' } },
      { path: '/partners/:role/:uid/:email', name: 'partner-profile', component: PartnerProfileView },
    ],
  });
  await router.push('/partners/driver/u-7/sofia%40x.io');
  const wrapper = mount(PartnerProfileView, { global: { plugins: [router] }, attachTo: document.body });
  await flushPromises();
  return wrapper;
}

afterEach(() => {
  fakes.loadSharedPartnerInfo.mockReset();
  document.body.innerHTML = '';
});

describe('partner profile view', () => {
  it('asks for the route partner and embeds its documents under their sections', async () => {
    fakes.loadSharedPartnerInfo.mockResolvedValue({
      code: 'TV-7',
      general: { name: 'Sofia', lastname: 'Marin', phone: '+1 917' },
      dmv: { number: 'D1', driverLicensePicture: 'front.jpg', storage: 'https://files.example/dmv?alt=media' },
      tlc: { number: 'T1', storage: 'https://files.example/tlc.pdf?token=2' },
      fleet: [],
    });
    const wrapper = await mountProfile();
    expect(fakes.loadSharedPartnerInfo).toHaveBeenCalledWith(expect.objectContaining({ uid: 'co-1' }), 'u-7', 'driver', 'sofia@x.io');
    expect(wrapper.get('h2').text()).toBe('Sofia Marin');
    expect(wrapper.findAll('.partner-profile__step').map((step) => step.text())).toEqual([
      '01ContactProfile details',
      '02DMV licenseDocuments and details',
      '03TLC licenseDocuments and details',
      '04Vehicles0 records',
    ]);
    const dmv = wrapper.get('#partner-section-dmv');
    expect(dmv.text()).not.toContain('https://files.example');
    expect(dmv.get('img').attributes()).toMatchObject({ src: 'https://files.example/dmv?alt=media', alt: 'front.jpg', loading: 'lazy' });
    const tlc = wrapper.get('#partner-section-tlc');
    expect(tlc.get('iframe').attributes('src')).toBe('https://files.example/tlc.pdf?token=2');
    expect(tlc.text()).toContain('PDF document');
    expect(tlc.get('a').attributes()).toMatchObject({ href: 'https://files.example/tlc.pdf?token=2', target: '_blank' });
    expect(wrapper.get('#partner-section-fleet').text()).toContain('No information shared.');
  });

  it('says when nothing is shared, and retries after a failure', async () => {
    fakes.loadSharedPartnerInfo.mockResolvedValueOnce(null);
    const empty = await mountProfile();
    expect(empty.text()).toContain('Profile unavailable');
    empty.unmount();

    fakes.loadSharedPartnerInfo.mockRejectedValueOnce(new Error('')).mockResolvedValueOnce({ general: { displayName: 'S. Marin' } });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const failed = await mountProfile();
    expect(failed.get('[role=alert]').text()).toContain('The partner profile could not be loaded.');
    await failed.get('[role=alert] button').trigger('click');
    await flushPromises();
    expect(failed.get('h2').text()).toBe('S. Marin');
  });
});
