/**
 * Operator mode: the signed-in account is the marketplace operator's own (the operator review
 * address, a build setting). It only changes what the studio reads and offers; the company API
 * decides whether the account may read the operator endpoints.
 */
export function operatorReviewAddress(): string {
  return (import.meta.env.VITE_OPERATOR_REVIEW_EMAIL ?? '').trim().toLowerCase();
}

export function isOperatorAccount(email: string | null | undefined, reviewAddress = operatorReviewAddress()): boolean {
  const signedIn = (email ?? '').trim().toLowerCase();
  return signedIn !== '' && reviewAddress !== '' && signedIn === reviewAddress;
}
