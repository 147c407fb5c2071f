import {
  onAuthStateChanged,
  sendPasswordResetEmail,
  signInWithEmailAndPassword,
  signOut,
  type Auth,
} from 'firebase/auth';
import type { SessionAuthPort } from './sessionStore';

export function firebaseSessionPort(auth: Auth): SessionAuthPort {
  return {
    onAuthStateChanged: (next, error) => onAuthStateChanged(auth, next, error),
    signInWithEmailAndPassword: async (email, password) => (await signInWithEmailAndPassword(auth, email, password)).user,
    signOut: () => signOut(auth),
    sendPasswordResetEmail: (email) => sendPasswordResetEmail(auth, email),
  };
}
