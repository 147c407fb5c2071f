import { describe, expect, it } from 'vitest';
import { topBarHeading, type TopBarRoute } from './topBar';

const route = (overrides: Partial<TopBarRoute>): TopBarRoute => ({
  path: '/',
  resourceKey: '',
  title: '',
  section: '',
  resourceTitle: undefined,
  ...overrides,
});

describe('topBarHeading', () => {
  it.each([
    {
      name: 'reservation detail with its number',
      route: route({ path: '/reservations/abc', title: 'Reservation', section: 'Operations' }),
      context: { path: '/reservations/abc', detailLabel: '#1042' },
      expected: {
        title: 'Reservation',
        eyebrow: 'Operations',
        breadcrumb: { parentLabel: 'Reservations', parentTo: '/reservations', detailLabel: '#1042' },
      },
    },
    {
      name: 'resource editor of a known resource',
      route: route({ path: '/resources/fleet/xyz', resourceKey: 'fleet', title: 'Editor', section: 'Company', resourceTitle: 'Fleet' }),
      context: { path: '/resources/fleet/xyz', detailLabel: '#12' },
      expected: {
        title: 'Fleet',
        eyebrow: 'Company management',
        breadcrumb: { parentLabel: 'Fleet', parentTo: '/resources/fleet', detailLabel: '#12' },
      },
    },
    {
      name: 'unknown resource falls back to the route',
      route: route({ path: '/resources/a b', resourceKey: 'a b', title: 'Management', section: 'Company' }),
      context: { path: '/resources/a b', detailLabel: 'New thing' },
      expected: {
        title: 'Management',
        eyebrow: 'Company',
        breadcrumb: { parentLabel: 'Management', parentTo: '/resources/a%20b', detailLabel: 'New thing' },
      },
    },
    {
      name: 'rate detail',
      route: route({ path: '/rates/vt1', title: 'Rate detail', section: 'Rate management' }),
      context: { path: '/rates/vt1', detailLabel: 'Sedan' },
      expected: {
        title: 'Rate detail',
        eyebrow: 'Rate management',
        breadcrumb: { parentLabel: 'Rate detail', parentTo: '/rates', detailLabel: 'Sedan' },
      },
    },
    {
      name: 'context of another page is ignored',
      route: route({ path: '/reservations', title: 'Reservations', section: 'Operations' }),
      context: { path: '/reservations/abc', detailLabel: '#1042' },
      expected: { title: 'Reservations', eyebrow: 'Operations', breadcrumb: null },
    },
    {
      name: 'route without title or section',
      route: route({ path: '/nowhere' }),
      context: { path: '/nowhere', detailLabel: '' },
      expected: { title: 'Tovra Company', eyebrow: 'Company', breadcrumb: null },
    },
  ])('$name', ({ route: current, context, expected }) => {
    expect(topBarHeading(current, context)).toEqual(expected);
  });
});
