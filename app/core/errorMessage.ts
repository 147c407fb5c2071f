// The one way a failure becomes a text a person reads: the error's own message when it has one,
// else the caller's fallback for what failed.
export function errorMessage(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}
