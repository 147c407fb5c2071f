import { createApp } from 'vue';
import NotificationBell from './activity/NotificationBell.vue';
import App from './App.vue';
import { initFirebase } from './core/firebase';
import { createWorkspaceRouter } from './core/router/workspaceRouter';
import { firebaseSessionPort } from './core/session/firebaseSessionPort';
import { startSession } from './core/session/sessionStore';
import { topBarBellKey } from './core/shell/topBarBell';

// Startup order matters: the SDK first, then the session listener (its readiness gate holds
// every navigation), then the router and the root view.
const { auth } = initFirebase();
startSession(firebaseSessionPort(auth));
// The map view's worker is pointed at its bundled script by the map loader when a map view first loads.
createApp(App).provide(topBarBellKey, NotificationBell).use(createWorkspaceRouter()).mount('#app');
