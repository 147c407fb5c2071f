// The running workspace's live driver store, bound to the session, the company API and Firestore.
import { sessionState, waitForSession } from '../core/session/sessionStore';
import { fetchLiveDriverLocations, watchLinkedUserChanges } from './dashboardRepository';
import { createLiveDriverStore } from './liveDriverStore';

const store = createLiveDriverStore({
  waitForSession,
  currentUser: () => {
    const user = sessionState.user;
    return user ? { uid: user.uid, email: user.email } : null;
  },
  fetchLocations: fetchLiveDriverLocations,
  watchLinkedUsers: watchLinkedUserChanges,
  setInterval: (run, ms) => setInterval(run, ms),
  clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  now: () => Date.now(),
});

export const liveDriverState = store.state;
export const loadLiveDriverLocations = store.loadLiveDriverLocations;

// A function declaration, so the session's reset list can name it before this module has run.
export function resetLiveDriverLocations(): void {
  store.reset();
}
