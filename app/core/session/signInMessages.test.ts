import { describe, expect, it } from 'vitest';
import { canSubmitSignIn, signInFailureMessage, signInRedirectTarget } from './signInMessages';

describe('signInFailureMessage', () => {
  it.each([
    ['Firebase: Error (auth/invalid-credential).', 'The email or password is incorrect.'],
    ['Firebase: Error (AUTH/WRONG-PASSWORD).', 'The email or password is incorrect.'],
    ['Firebase: Error (auth/user-not-found).', 'The email or password is incorrect.'],
    ['Firebase: Error (auth/too-many-requests).', 'Too many sign-in attempts. Wait a moment and try again.'],
    [
      'Firebase: Error (auth/multi-factor-auth-required).',
      'This account requires a second factor. MFA verification is the next authentication step for the desktop app.',
    ],
    ['Verify your email before signing in to Tovra Company.', 'Verify your email before signing in to Tovra Company.'],
    ['', 'Unable to sign in.'],
  ])('maps %j', (message, shown) => {
    expect(signInFailureMessage(new Error(message))).toBe(shown);
  });

  it('falls back when the failure is not an error at all', () => {
    expect(signInFailureMessage(undefined)).toBe('Unable to sign in.');
    expect(signInFailureMessage({ message: 42 })).toBe('Unable to sign in.');
  });
});

describe('signInRedirectTarget', () => {
  it.each([
    ['/reservations/abc', '/reservations/abc'],
    ['reservations', '/'],
    [['/reservations'], '/'],
    [undefined, '/'],
    [null, '/'],
  ])('redirect %j goes to %j', (redirect, target) => {
    expect(signInRedirectTarget(redirect)).toBe(target);
  });
});

describe('canSubmitSignIn', () => {
  it.each([
    ['admin@tovra.local', 'abc', false, true],
    ['admin@tovra.local', 'ab', false, false],
    ['admin.tovra.local', 'secret', false, false],
    ['admin@tovra.local', 'secret', true, false],
  ])('%s / %s busy=%s -> %s', (email, password, busy, allowed) => {
    expect(canSubmitSignIn(email, password, busy)).toBe(allowed);
  });
});
