// The root wiring: a change of account resets the feature stores, and the shell reads titles
// from the resource catalog once wired.
import { describe, expect, it, vi } from 'vitest';

const resets = vi.hoisted(() => ({ companyResources: vi.fn(), reservations: vi.fn(), notifications: vi.fn() }));
vi.mock('../activity/notificationStore', () => ({ resetNotifications: resets.notifications }));
vi.mock('../reservations/reservationRepository', () => ({ resetReservationRepository: resets.reservations }));
vi.mock('../resources/store/companyResourcesStore', () => ({
  companyResources: { loading: true, companyProfiles: [{ id: 'p1', name: 'Tovra Limousine' }] },
  loadCompanyResources: () => Promise.resolve(),
  resetCompanyResources: resets.companyResources,
}));

describe('wireWorkspace', () => {
  it('registers the feature resets with the session and connects the shell once', async () => {
    const { resetStoresForNewSession } = await import('../core/session/storeResets');
    const { shellResourceSource } = await import('../core/shell/shellResources');
    const { wireWorkspace } = await import('./wireWorkspace');
    expect(shellResourceSource.value.resourceTitle('taxes')).toBeUndefined();
    wireWorkspace();
    wireWorkspace();
    resetStoresForNewSession();
    expect(resets.companyResources).toHaveBeenCalledOnce();
    expect(resets.reservations).toHaveBeenCalledOnce();
    expect(resets.notifications).toHaveBeenCalledOnce();
    expect(shellResourceSource.value.resourceTitle('taxes')).toBe('Taxes and fees');
    expect(shellResourceSource.value.isLoading()).toBe(true);
    expect(shellResourceSource.value.firstCompanyProfileName()).toBe('Tovra Limousine');
  });
});
