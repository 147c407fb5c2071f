// Every address of the workspace, written once as data. Views load on demand the first time
// their route is entered.
import type { RouteComponent, RouteRecordRaw } from 'vue-router';

declare module 'vue-router' {
  interface RouteMeta {
    title?: string;
    section?: string;
    requiresAuth?: boolean;
  }
}

type LazyView = () => Promise<RouteComponent>;

const placeholderView: LazyView = () => import('../PlaceholderView.vue');

/** A view whose feature has not landed in the desktop workspace yet: an honest panel, not a broken page. */
function notBuiltYet(title: string, path: string, section: string, name?: string): RouteRecordRaw {
  return {
    path,
    ...(name ? { name } : {}),
    component: placeholderView,
    props: { title, text: `The ${title.toLowerCase()} view is not built yet in the desktop workspace.`, pending: true },
    meta: { title, section },
  };
}

export const workspaceRoutes: RouteRecordRaw[] = [
  { path: '/login', name: 'login', component: () => import('../session/LoginView.vue'), meta: { title: 'Sign in' } },
  {
    path: '/access-denied',
    name: 'access-denied',
    component: () => import('../session/AccessDeniedView.vue'),
    meta: { title: 'Access denied' },
  },
  {
    path: '/',
    component: () => import('../shell/DesktopShell.vue'),
    meta: { requiresAuth: true },
    children: [
      {
        path: '',
        component: () => import('../../dashboard/DashboardView.vue'),
        meta: { title: 'Dashboard', section: 'Overview' },
      },
      {
        path: 'reservations',
        component: () => import('../../reservations/list/ReservationsView.vue'),
        meta: { title: 'Reservations', section: 'Operations' },
      },
      {
        path: 'reservations/new',
        component: () => import('../../reservations/form/ReservationFormView.vue'),
        meta: { title: 'New reservation', section: 'Operations' },
      },
      {
        path: 'reservations/:id/edit',
        component: () => import('../../reservations/form/ReservationFormView.vue'),
        meta: { title: 'Edit reservation', section: 'Operations' },
      },
      {
        path: 'reservations/:id',
        component: () => import('../../reservations/detail/ReservationDetailView.vue'),
        meta: { title: 'Reservation', section: 'Operations' },
      },
      {
        path: 'partners/commercial-program',
        component: () => import('../../partners/commercial/CommercialPartnerView.vue'),
        meta: { title: 'Commercial Partner Program', section: 'Partners' },
      },
      {
        path: 'partners/audit-center',
        component: () => import('../../partners/auditCenter/PartnerAuditCenterView.vue'),
        meta: { title: 'Audit center', section: 'Partners' },
      },
      {
        path: 'partners/:role/:uid/:email',
        name: 'partner-profile',
        component: () => import('../../partners/PartnerProfileView.vue'),
        meta: { title: 'Partner profile', section: 'Partners' },
      },
      {
        path: 'partners',
        name: 'partners',
        component: () => import('../../partners/PartnersView.vue'),
        meta: { title: 'Partners', section: 'Partners' },
      },
      {
        path: 'trips',
        component: placeholderView,
        props: { title: 'Trips', text: 'Dispatch and trip operations will be ported here.' },
        meta: { title: 'Trips', section: 'Operations' },
      },
      {
        path: 'rates',
        component: () => import('../../rates/RateGeneratorListView.vue'),
        meta: { title: 'Rate generator', section: 'Rate management' },
      },
      {
        path: 'rates/:id',
        component: () => import('../../rates/detail/RateGeneratorDetailView.vue'),
        meta: { title: 'Rate detail', section: 'Rate management' },
      },
      { path: 'increases-decreases', redirect: '/resources/overrides' },
      { path: 'geofences', redirect: '/resources/geofences' },
      {
        path: 'resources/:resourceKey',
        component: () => import('../../resources/list/ResourceListView.vue'),
        props: true,
        meta: { title: 'Management', section: 'Company' },
      },
      {
        path: 'resources/:resourceKey/:id',
        component: () => import('../../resources/editor/ResourceEditorView.vue'),
        meta: { title: 'Editor', section: 'Company' },
      },
      {
        path: 'people',
        component: placeholderView,
        props: { title: 'Drivers and dispatchers', text: 'Company team management will be ported here.' },
        meta: { title: 'Drivers and dispatchers', section: 'Company' },
      },
      {
        path: 'income',
        name: 'income',
        component: () => import('../../finance/IncomeView.vue'),
        meta: { title: 'Income', section: 'Company' },
      },
      {
        path: 'notifications',
        component: () => import('../../activity/NotificationsView.vue'),
        meta: { title: 'Notifications', section: 'Company activity' },
      },
      {
        path: 'reports',
        name: 'reports',
        component: () => import('../../reports/ReportsView.vue'),
        meta: { title: 'Reports', section: 'Company' },
      },
      {
        path: 'docs-library',
        component: () => import('../../docsLibrary/DocsLibraryView.vue'),
        meta: { title: 'Docs library', section: 'Company' },
      },
    ],
  },
];
