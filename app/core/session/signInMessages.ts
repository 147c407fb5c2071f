const incorrectCredentials = 'The email or password is incorrect.';

const knownFailures: Array<{ markers: string[]; shown: string }> = [
  { markers: ['auth/invalid-credential', 'auth/wrong-password', 'auth/user-not-found'], shown: incorrectCredentials },
  { markers: ['auth/too-many-requests'], shown: 'Too many sign-in attempts. Wait a moment and try again.' },
  {
    markers: ['multi-factor-auth-required'],
    shown: 'This account requires a second factor. MFA verification is the next authentication step for the desktop app.',
  },
];

export function failureMessageText(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (failure && typeof failure === 'object' && 'message' in failure) {
    const message = (failure as { message: unknown }).message;
    return typeof message === 'string' ? message : '';
  }
  return '';
}

/** What the sign-in view shows for a failed sign-in or password-reset request. */
export function signInFailureMessage(failure: unknown): string {
  const message = failureMessageText(failure);
  const lowered = message.toLowerCase();
  const known = knownFailures.find(({ markers }) => markers.some((marker) => lowered.includes(marker)));
  if (known) return known.shown;
  return message || 'Unable to sign in.';
}

/** Only an in-app path may be a post-sign-in target; anything else goes to the dashboard. */
export function signInRedirectTarget(redirect: unknown): string {
  return typeof redirect === 'string' && redirect.startsWith('/') ? redirect : '/';
}

export function canSubmitSignIn(email: string, password: string, busy: boolean): boolean {
  return !busy && email.includes('@') && password.length >= 3;
}
