import { createRouter, createWebHashHistory, type Router } from 'vue-router';
import { sessionState, waitForSession } from '../session/sessionStore';
import { accessGuardOutcome } from './accessGuard';
import { workspaceRoutes } from './routes';

export function createWorkspaceRouter(): Router {
  const router = createRouter({ history: createWebHashHistory(), routes: workspaceRoutes });
  router.beforeEach(async (to) => {
    await waitForSession();
    const outcome = accessGuardOutcome(
      { path: to.path, fullPath: to.fullPath, requiresAuth: to.matched.some((record) => record.meta.requiresAuth === true) },
      sessionState.user,
    );
    return outcome.allow ? true : outcome.redirect;
  });
  return router;
}
