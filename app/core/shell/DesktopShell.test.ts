import { flushPromises, mount } from '@vue/test-utils';
import { defineComponent, h, type Component } from 'vue';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHistory, createRouter } from 'vue-router';
import { strictFake } from '../testing/strictFake';
import type { SessionAuthPort } from '../session/sessionStore';
import type { SessionAccount } from '../session/sessionUser';
import type { ShellResourceSource } from './shellResources';

// The shell reads the account document's code through Firestore; here the read answers without
// the SDK, whose cold evaluation per test made the suite slow enough to time out on a busy machine.
vi.mock('../tenant/tenantData', () => ({ tenantAccountDocument: () => ({ path: 'users/company-1' }) }));
vi.mock('firebase/firestore', () => ({ getDoc: async () => ({ get: (field: string) => (field === 'code' ? 'TC-1042' : undefined) }) }));

const account = strictFake<SessionAccount>('account', {
  uid: 'company-1',
  email: 'admin@tovra.local',
  displayName: null,
  phoneNumber: null,
  emailVerified: true,
  getIdTokenResult: async () => ({ claims: { role: 'company-admin' } }),
});

async function mountShell(at: string, bell?: Component) {
  vi.resetModules();
  const session = await import('../session/sessionStore');
  session.startSession(
    strictFake<SessionAuthPort>('auth', {
      onAuthStateChanged: (next) => {
        next(account);
        return () => undefined;
      },
    }),
  );
  await session.waitForSession();
  // The shell only needs titles and a loading flag here; the real store would reach the network.
  const { connectShellResources } = await import('./shellResources');
  connectShellResources(
    strictFake<ShellResourceSource>('company resources', {
      resourceTitle: () => undefined,
      resourceNavigationEntry: (key) => (key === 'fleet' ? { label: 'Fleet', to: '/resources/fleet', icon: 'commute' } : undefined),
      isLoading: () => false,
      firstCompanyProfileName: () => '',
      load: async () => undefined,
    }),
  );
  const { default: DesktopShell } = await import('./DesktopShell.vue');
  const tracker = await import('../tenant/syncTracker');
  const pageContext = await import('./pageContext');
  const stub = { template: '<p>view</p>' };
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      {
        path: '/',
        component: DesktopShell,
        children: [
          { path: 'reservations/:id', component: stub, meta: { title: 'Reservation', section: 'Operations' } },
          { path: 'rates', component: stub, meta: { title: 'Rate generator', section: 'Rate management' } },
        ],
      },
    ],
  });
  await router.push(at);
  const { topBarBellKey } = await import('./topBarBell');
  const provide = bell ? { [topBarBellKey as symbol]: bell } : {};
  const wrapper = mount({ template: '<RouterView />' }, { global: { plugins: [router], provide }, attachTo: document.body });
  await flushPromises();
  return { wrapper, tracker, pageContext };
}

afterEach(() => {
  localStorage.clear();
  document.documentElement.className = '';
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

describe('DesktopShell', { timeout: 30_000 }, () => {
  it('starts light, stores the theme at mount and persists the collapsed sidebar', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { wrapper } = await mountShell('/rates');
    expect(localStorage.getItem('tovra-company-theme')).toBe('light');
    expect(document.documentElement.classList.contains('theme-dark')).toBe(false);
    expect(wrapper.find('.account-summary').text()).toContain('Company administrator');
    expect(wrapper.find('.avatar').text()).toBe('CA');
    const preferences = wrapper.findAll('.nav-group').find((group) => group.find('.nav-group__label').text() === 'Preferences');
    expect(preferences?.findAll('.nav-entry').map((entry) => [entry.text(), entry.attributes('href')])).toEqual([['commuteFleet', '/resources/fleet']]);
    await wrapper.find('[data-test=account-summary]').trigger('click');
    expect(wrapper.find('.account-panel').text()).toContain('TC-1042');
    await wrapper.find('[data-test=account-summary]').trigger('click');

    await wrapper.find('[data-test=sidebar-toggle]').trigger('click');
    expect(localStorage.getItem('tovra-company-sidebar-collapsed')).toBe('true');
    expect(wrapper.find('[data-test=sidebar-toggle]').attributes('aria-label')).toBe('Expand menu');
    expect(wrapper.find('.desktop-shell').classes()).toContain('desktop-shell--enlarged');
    wrapper.unmount();
  });

  it('shows the breadcrumb of the page context and the pending writes', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { wrapper, tracker, pageContext } = await mountShell('/reservations/abc');
    pageContext.setPageContext('/reservations/abc', '#1042');
    const never = () => new Promise<void>(() => undefined);
    void tracker.queueWorkspaceSync(never);
    void tracker.queueWorkspaceSync(never);
    await flushPromises();

    const breadcrumb = wrapper.find('.topbar__breadcrumb');
    expect(breadcrumb.find('a').text()).toBe('Reservations');
    expect(breadcrumb.find('a').attributes('href')).toBe('/reservations');
    expect(breadcrumb.find('strong').text()).toBe('#1042');
    const indicator = wrapper.find('[data-test=sync-indicator]');
    expect(indicator.text()).toBe('Syncing 2');
    expect(indicator.attributes('disabled')).toBeDefined();
    expect(wrapper.find('#topbar-view-actions').exists()).toBe(true);
    wrapper.unmount();
  });

  it('shows the bell the application hands it, with the signed-in company uid, and no bell otherwise', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const bell = defineComponent({
      props: { tenantUid: { type: String, required: true } },
      setup: (props) => () => h('button', { 'data-test': 'bell' }, props.tenantUid),
    });
    const withBell = await mountShell('/rates', bell);
    expect(withBell.wrapper.find('[data-slot=notification-bell] [data-test=bell]').text()).toBe('company-1');
    withBell.wrapper.unmount();

    const withoutBell = await mountShell('/rates');
    expect(withoutBell.wrapper.find('[data-slot=notification-bell]').element.children).toHaveLength(0);
    withoutBell.wrapper.unmount();
  });
});
