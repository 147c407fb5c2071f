/**
 * How the client panel reads a saved payment method from the company API, and which company
 * profile its payment tools act for.
 */

type Members = Record<string, unknown>;

function isObject(value: unknown): value is Members {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value).trim();
}

function firstText(...values: unknown[]): string {
  for (const value of values) if (text(value)) return text(value);
  return '';
}

export interface PaymentMethodRow {
  key: string;
  title: string;
  details: string;
  isDefault: boolean;
}

export function paymentMethodRow(method: Members, index: number): PaymentMethodRow {
  const card = isObject(method['card']) ? method['card'] : {};
  const brand = firstText(card['brand'], method['brand'], method['cardBrand'], method['type']);
  const last4 = firstText(card['last4'], method['last4'], method['cardLast4']);
  const month = firstText(card['exp_month'], method['expMonth'], method['exp_month']);
  const year = firstText(card['exp_year'], method['expYear'], method['exp_year']);
  const title = last4 ? `${brand || 'Card'} •••• ${last4}` : brand || 'Card';
  const parts: string[] = [];
  if (month && year) parts.push(`Exp ${month.padStart(2, '0')}/${year.slice(-2)}`);
  const merchant = text(method['merchant']);
  if (merchant) parts.push(merchant);
  return {
    key: firstText(method['docId'], method['id']) || `method-${index}`,
    title,
    details: parts.length > 0 ? parts.join(' • ') : 'Saved payment method',
    isDefault: method['default'] === true || method['isDefault'] === true,
  };
}

/** The client's `companyProfile` (an id or `{id}`), else the company's first profile. */
export function toolsProfileId(client: Members, profiles: readonly Members[]): string {
  const chosen = client['companyProfile'];
  const id = isObject(chosen) ? text(chosen['id']) : text(chosen);
  return id || text(profiles[0]?.['id']);
}

export function profileOptionLabel(profile: Members): string {
  return firstText(profile['name'], profile['displayName'], profile['id']);
}

export const TEST_SCENARIOS = [
  { value: 'charge_customer_fail', label: 'Charge fails later' },
  { value: 'visa', label: 'Visa success' },
  { value: 'authentication_required', label: 'Authentication required' },
] as const;

export type TestScenario = (typeof TEST_SCENARIOS)[number]['value'];
