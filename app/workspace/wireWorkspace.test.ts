// The root wiring: a change of account resets the feature stores, the shell reads titles from
// the resource catalog once wired, and the features load only for a signed-in view.
import { createApp } from 'vue';
import { createMemoryHistory, createRouter } from 'vue-router';
import { describe, expect, it, vi } from 'vitest';

const resets = vi.hoisted(() => ({ companyResources: vi.fn(), reservations: vi.fn(), notifications: vi.fn() }));
vi.mock('../activity/notificationStore', () => ({ resetNotifications: resets.notifications }));
vi.mock('../reservations/reservationRepository', () => ({ resetReservationRepository: resets.reservations }));
vi.mock('../resources/store/companyResourcesStore', () => ({
  companyResources: { loading: true, companyProfiles: [{ id: 'p1', name: 'Tovra Limousine' }] },
  loadCompanyResources: () => Promise.resolve(),
  resetCompanyResources: resets.companyResources,
}));

describe('workspace features', () => {
  it('register the feature resets with the session and connect the shell once', async () => {
    const { resetStoresForNewSession } = await import('../core/session/storeResets');
    const { shellResourceSource } = await import('../core/shell/shellResources');
    const { connectWorkspaceFeatures } = await import('./workspaceFeatures');
    expect(shellResourceSource.value.resourceTitle('taxes')).toBeUndefined();
    connectWorkspaceFeatures();
    connectWorkspaceFeatures();
    resetStoresForNewSession();
    expect(resets.companyResources).toHaveBeenCalledOnce();
    expect(resets.reservations).toHaveBeenCalledOnce();
    expect(resets.notifications).toHaveBeenCalledOnce();
    expect(shellResourceSource.value.resourceTitle('taxes')).toBe('Taxes and fees');
    expect(shellResourceSource.value.isLoading()).toBe(true);
    expect(shellResourceSource.value.firstCompanyProfileName()).toBe('Tovra Limousine');
  });
});

describe('wireWorkspace', () => {
  it('loads the features before a signed-in view and not for the sign-in view', async () => {
    vi.resetModules();
    const { shellResourceSource } = await import('../core/shell/shellResources');
    const { wireWorkspace } = await import('./wireWorkspace');
    const view = { template: '<p>view</p>' };
    const router = createRouter({
      history: createMemoryHistory(),
      routes: [
        { path: '/login', component: view },
        { path: '/', component: view, meta: { requiresAuth: true } },
      ],
    });
    wireWorkspace(createApp({ template: '<RouterView />' }), router);
    await router.push('/login');
    expect(shellResourceSource.value.resourceTitle('taxes')).toBeUndefined();
    await router.push('/');
    expect(shellResourceSource.value.resourceTitle('taxes')).toBe('Taxes and fees');
  });
});
