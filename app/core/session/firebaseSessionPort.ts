// The session's port bound to Firebase Auth. main.ts loads this module with a dynamic import
// once the boot screen is up, so the Auth SDK is parsed after the first paint.
import {
  onAuthStateChanged,
  sendPasswordResetEmail,
  signInWithEmailAndPassword,
  signOut,
} from 'firebase/auth';
import { firebaseAuth } from '../firebaseApp';
import type { SessionAuthPort } from './sessionStore';

export function firebaseSessionPort(): SessionAuthPort {
  const auth = firebaseAuth();
  return {
    onAuthStateChanged: (next, error) => onAuthStateChanged(auth, next, error),
    signInWithEmailAndPassword: async (email, password) => (await signInWithEmailAndPassword(auth, email, password)).user,
    signOut: () => signOut(auth),
    sendPasswordResetEmail: (email) => sendPasswordResetEmail(auth, email),
  };
}
