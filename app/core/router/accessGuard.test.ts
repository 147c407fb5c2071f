import { describe, expect, it } from 'vitest';
import { createMemoryHistory, createRouter } from 'vue-router';
import { sessionUserFromClaims, type SessionUser } from '../session/sessionUser';
import { accessGuardOutcome } from './accessGuard';
import { workspaceRoutes } from './routes';

const userWithRole = (role: string): SessionUser =>
  sessionUserFromClaims({ uid: 'u1', email: 'a@b.c', displayName: null, phoneNumber: null, emailVerified: true }, { activeRole: role });

const admin = userWithRole('company-admin');
const driver = userWithRole('driver');

describe('accessGuardOutcome', () => {
  it.each([
    { target: '/reservations/abc', requiresAuth: true, user: null, outcome: { allow: false, redirect: { path: '/login', query: { redirect: '/reservations/abc?tab=1' } } } },
    { target: '/', requiresAuth: true, user: driver, outcome: { allow: false, redirect: { path: '/access-denied' } } },
    { target: '/', requiresAuth: true, user: admin, outcome: { allow: true } },
    { target: '/login', requiresAuth: false, user: admin, outcome: { allow: false, redirect: { path: '/' } } },
    { target: '/login', requiresAuth: false, user: driver, outcome: { allow: false, redirect: { path: '/access-denied' } } },
    { target: '/login', requiresAuth: false, user: null, outcome: { allow: true } },
    { target: '/access-denied', requiresAuth: false, user: null, outcome: { allow: true } },
    { target: '/access-denied', requiresAuth: false, user: admin, outcome: { allow: true } },
  ])('$target for $user.activeRole', ({ target, requiresAuth, user, outcome }) => {
    const fullPath = target === '/reservations/abc' ? `${target}?tab=1` : target;
    expect(accessGuardOutcome({ path: target, fullPath, requiresAuth }, user)).toEqual(outcome);
  });
});

// Pushing a route loads its view on demand, which can take seconds on a busy machine.
describe('route table', { timeout: 30_000 }, () => {
  const router = createRouter({ history: createMemoryHistory(), routes: workspaceRoutes });

  it.each([
    ['/reservations/new', 'New reservation', {}],
    ['/reservations/new/edit', 'Edit reservation', { id: 'new' }],
    ['/reservations/abc', 'Reservation', { id: 'abc' }],
    ['/partners/audit-center', 'Audit center', {}],
    ['/partners/driver/u9/d%40x.com', 'Partner profile', { role: 'driver', uid: 'u9', email: 'd@x.com' }],
    ['/resources/fleet/xyz', 'Editor', { resourceKey: 'fleet', id: 'xyz' }],
  ])('%s shows %s', (path, title, params) => {
    const resolved = router.resolve(path);
    expect(resolved.meta).toMatchObject({ title, requiresAuth: true });
    expect(resolved.params).toEqual(params);
  });

  it.each([
    ['/geofences', '/resources/geofences'],
    ['/increases-decreases', '/resources/overrides'],
  ])('%s redirects to %s, which the guard then sees', async (from, to) => {
    await router.push(from);
    expect(router.currentRoute.value.path).toBe(to);
    expect(router.currentRoute.value.meta.requiresAuth).toBe(true);
  });
});
