/** Money texts of the income figures ("en-US"). A refused currency code gets a plain fallback. */

function tryFormat(options: Intl.NumberFormatOptions, amount: number): string | null {
  try {
    return new Intl.NumberFormat('en-US', { style: 'currency', ...options }).format(amount);
  } catch {
    return null;
  }
}

/** $1,234.50 */
export function formatMoney(amount: number, currency: string): string {
  return tryFormat({ currency }, amount) ?? `${currency} ${amount.toFixed(2)}`;
}

/** $1.2K */
export function formatMoneyCompact(amount: number, currency: string): string {
  return (
    tryFormat({ currency, notation: 'compact', minimumFractionDigits: 0, maximumFractionDigits: 1 }, amount) ?? amount.toFixed(0)
  );
}

/** $1,235 */
export function formatMoneyWhole(amount: number, currency: string): string {
  return (
    tryFormat({ currency, minimumFractionDigits: 0, maximumFractionDigits: 0 }, amount) ??
    `${currency} ${amount.toFixed(2)}`
  );
}
