// Named points of the start-up, written to the page's performance timeline so a benchmark (or
// the inspector) can read how long each step took after the process started.
export type StartupStep = 'entry-run' | 'auth-loaded' | 'session-ready' | 'sign-in-ready' | 'shell-ready';

export function markStartup(step: StartupStep): void {
  const name = `tovra:${step}`;
  if (typeof performance?.mark !== 'function' || performance.getEntriesByName(name).length > 0) return;
  performance.mark(name);
}
