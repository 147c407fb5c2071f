import { createApp } from 'vue';
import App from './App.vue';
import { createWorkspaceRouter } from './core/router/workspaceRouter';
import { startSessionFrom } from './core/session/sessionStore';
import { markStartup } from './core/startupMarks';
import { wireWorkspace } from './workspace/wireWorkspace';

// The boot screen is painted from index.html. The entry holds Vue, the router and the
// session's readiness gate only: the Auth SDK loads next (its first state releases the gate that
// holds every navigation), Firestore and Storage with the first view that reads data.
markStartup('entry-run');
const router = createWorkspaceRouter();
const app = createApp(App);
wireWorkspace(app, router);
app.use(router);
void startSessionFrom(() =>
  import('./core/session/firebaseSessionPort').then(({ firebaseSessionPort }) => {
    markStartup('auth-loaded');
    return firebaseSessionPort();
  }),
);
// Mounted once the first view is ready, so the boot screen of index.html stays until then; the
// map view's worker is pointed at its bundled script by the map loader when a map view first loads.
void router.isReady().finally(() => app.mount('#app'));
