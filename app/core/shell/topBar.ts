import type { PageContext } from './pageContext';

export interface TopBarRoute {
  path: string;
  resourceKey: string;
  title: string;
  section: string;
  /** The resource definition's title when the route names a known resource. */
  resourceTitle: string | undefined;
}

export interface Breadcrumb {
  parentLabel: string;
  parentTo: string;
  detailLabel: string;
}

export interface TopBarHeading {
  title: string;
  eyebrow: string;
  breadcrumb: Breadcrumb | null;
}

function breadcrumbParent(route: TopBarRoute, title: string): Pick<Breadcrumb, 'parentLabel' | 'parentTo'> {
  const inReservations = route.path.startsWith('/reservations/');
  const parentLabel = inReservations ? 'Reservations' : title;
  if (route.resourceKey) return { parentLabel, parentTo: `/resources/${encodeURIComponent(route.resourceKey)}` };
  if (inReservations) return { parentLabel, parentTo: '/reservations' };
  if (route.path.startsWith('/rates/')) return { parentLabel, parentTo: '/rates' };
  return { parentLabel, parentTo: '/' };
}

export function topBarHeading(route: TopBarRoute, context: Readonly<PageContext>): TopBarHeading {
  const knownResource = Boolean(route.resourceKey && route.resourceTitle);
  const title = (knownResource ? route.resourceTitle : undefined) || route.title || 'Tovra Company';
  const eyebrow = knownResource ? 'Company management' : route.section || 'Company';
  const breadcrumb =
    context.path === route.path && context.detailLabel
      ? { ...breadcrumbParent(route, title), detailLabel: context.detailLabel }
      : null;
  return { title, eyebrow, breadcrumb };
}
