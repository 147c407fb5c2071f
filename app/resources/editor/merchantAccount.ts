/**
 * Merchant accounts in the editor: which settlement currencies a gateway supports, and the
 * stored secret, which the editor only ever knows by its presence and its last four characters.
 */

const STRIPE_CURRENCIES = [
  'AUD', 'BRL', 'CAD', 'CHF', 'CZK', 'DKK', 'EUR', 'GBP', 'HKD', 'HUF', 'INR',
  'JPY', 'MXN', 'MYR', 'NOK', 'NZD', 'PLN', 'SEK', 'SGD', 'THB', 'USD',
] as const;
const PAYFLOW_CURRENCIES = ['AUD', 'CAD', 'EUR', 'GBP', 'JPY', 'USD'] as const;

export const FALLBACK_CURRENCY = 'USD';

export function currenciesForGateway(gateway: unknown): readonly string[] {
  if (gateway === 'Stripe') return STRIPE_CURRENCIES;
  if (gateway === 'Paypal PayFlow Pro') return PAYFLOW_CURRENCIES;
  return [FALLBACK_CURRENCY];
}

/** Upper-case codes from a list or comma-separated text; trimmed, empty items dropped. */
export function currencyCodes(value: unknown): string[] {
  const items: unknown[] = Array.isArray(value) ? value : typeof value === 'string' ? value.split(',') : [];
  return items
    .map((item) => (item === null || item === undefined ? '' : String(item)).trim().toUpperCase())
    .filter((item) => item !== '');
}

/** The form value of a stored `supportedCurrencies`: USD alone when nothing is stored. */
export function currenciesFromRecord(value: unknown): string[] {
  const codes = currencyCodes(value);
  return codes.length > 0 ? codes : [FALLBACK_CURRENCY];
}

/** After a gateway change: the chosen codes it supports, once each; USD alone when none is left. */
export function currenciesAfterGatewayChange(chosen: unknown, gateway: unknown): string[] {
  const supported = currenciesForGateway(gateway);
  const kept = [...new Set(currencyCodes(chosen))].filter((code) => supported.includes(code));
  return kept.length > 0 ? kept : [FALLBACK_CURRENCY];
}

function truthy(value: unknown): boolean {
  return Boolean(value);
}

function member(record: Record<string, unknown>, ...path: string[]): unknown {
  let cursor: unknown = record;
  for (const segment of path) {
    if (cursor === null || typeof cursor !== 'object') return undefined;
    cursor = (cursor as Record<string, unknown>)[segment];
  }
  return cursor;
}

/** Whether the loaded account already has a secret on the server. */
export function hasStoredSecret(record: Record<string, unknown> | null | undefined): boolean {
  if (!record) return false;
  return [
    record['hasSecret'],
    record['secretRef'],
    record['secretName'],
    record['secretLast4'],
    member(record, 'secretMetadata', 'last4'),
    member(record, 'widgetValidation', 'hasSecret'),
    record['secret'],
  ].some(truthy);
}

/** The last characters of the stored secret as the server reported them; "" when unknown. */
export function storedSecretEnding(record: Record<string, unknown> | null | undefined): string {
  if (!record) return '';
  for (const candidate of [record['secretLast4'], member(record, 'secretMetadata', 'last4'), member(record, 'widgetValidation', 'secretLast4')]) {
    if (candidate !== undefined && candidate !== null && String(candidate).trim() !== '') return String(candidate).trim();
  }
  return '';
}

/**
 * The form value of the secret field when a record is opened: always empty. Whatever a record
 * carries under `secret` (older accounts stored it in the clear) is never put back on screen.
 */
export const SECRET_FORM_VALUE = '';
