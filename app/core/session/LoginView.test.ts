import { flushPromises, mount } from '@vue/test-utils';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHistory, createRouter } from 'vue-router';
import { strictFake } from '../testing/strictFake';
import type { SessionAuthPort } from './sessionStore';
import type { SessionAccount } from './sessionUser';

const admin = strictFake<SessionAccount>('admin account', {
  uid: 'company-1',
  email: 'admin@tovra.local',
  displayName: null,
  phoneNumber: null,
  emailVerified: true,
  getIdTokenResult: async () => ({ claims: { role: 'company-admin' } }),
});

async function mountLogin(port: Partial<SessionAuthPort>, at: string) {
  vi.resetModules();
  const session = await import('./sessionStore');
  session.startSession(
    strictFake<SessionAuthPort>('auth', {
      onAuthStateChanged: (next) => {
        next(null);
        return () => undefined;
      },
      ...port,
    }),
  );
  const { default: LoginView } = await import('./LoginView.vue');
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/login', component: LoginView },
      { path: '/:rest(.*)*', component: { template: '<p>workspace</p>' } },
    ],
  });
  await router.push(at);
  const wrapper = mount({ template: '<RouterView />' }, { global: { plugins: [router] } });
  await flushPromises();
  return { wrapper, router };
}

// Each test imports a fresh session and view; a cold import can take seconds on a busy machine.
describe('LoginView', { timeout: 30_000 }, () => {
  beforeEach(() => vi.restoreAllMocks());

  it('asks for the e-mail first and sends no reset request without one', async () => {
    const { wrapper } = await mountLogin({}, '/login');
    await wrapper.find('button.button--link').trigger('click');
    await flushPromises();
    expect(wrapper.find('[data-test=login-error]').text()).toBe('Enter your email address first.');
  });

  it('keeps "Sign in" disabled for a two-character password', async () => {
    const { wrapper } = await mountLogin({}, '/login');
    await wrapper.find('input[name=email]').setValue('admin@tovra.local');
    await wrapper.find('input[name=password]').setValue('ab');
    expect(wrapper.find('button[type=submit]').attributes('disabled')).toBeDefined();
    await wrapper.find('input[name=password]').setValue('abc');
    expect(wrapper.find('button[type=submit]').attributes('disabled')).toBeUndefined();
  });

  it.each([
    ['/login?redirect=/reservations/abc', '/reservations/abc'],
    ['/login?redirect=reservations', '/'],
  ])('continues from %s to %s after signing in', async (at, target) => {
    const { wrapper, router } = await mountLogin({ signInWithEmailAndPassword: async () => admin }, at);
    await wrapper.find('input[name=email]').setValue('admin@tovra.local');
    await wrapper.find('input[name=password]').setValue('secret');
    await wrapper.find('form').trigger('submit');
    await flushPromises();
    expect(router.currentRoute.value.fullPath).toBe(target);
  });

  it('shows the reset confirmation after a reset request for the trimmed address', async () => {
    const requested: string[] = [];
    const { wrapper } = await mountLogin({ sendPasswordResetEmail: async (email) => void requested.push(email) }, '/login');
    await wrapper.find('input[name=email]').setValue('  Admin@Tovra.local ');
    await wrapper.find('button.button--link').trigger('click');
    await flushPromises();
    expect(requested).toEqual(['admin@tovra.local']);
    expect(wrapper.text()).toContain('Password reset email sent. Check your inbox.');
  });
});
