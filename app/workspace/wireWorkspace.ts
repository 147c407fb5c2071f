// The application's root wiring. Core modules never import a feature; this is where the two
// meet. It stays small because it is part of the entry chunk: the features themselves
// (workspaceFeatures.ts) load before the first signed-in view, and the bell loads with the shell.
import { defineAsyncComponent, type App } from 'vue';
import type { Router } from 'vue-router';
import { topBarBellKey } from '../core/shell/topBarBell';

let featuresLoading: Promise<void> | null = null;

/** One shared load of the signed-in workspace's features. */
export function loadWorkspaceFeatures(): Promise<void> {
  featuresLoading ??= import('./workspaceFeatures').then((features) => features.connectWorkspaceFeatures());
  return featuresLoading;
}

export function wireWorkspace(app: App, router: Router): void {
  app.provide(topBarBellKey, defineAsyncComponent(() => import('../activity/NotificationBell.vue')));
  // After the access guard: only a signed-in view needs the features, the sign-in view does not.
  router.beforeEach(async (to) => {
    if (to.matched.some((record) => record.meta.requiresAuth === true)) await loadWorkspaceFeatures();
    return true;
  });
}
