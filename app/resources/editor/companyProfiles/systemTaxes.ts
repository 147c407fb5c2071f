// Whether a company profile falls under the system (TLC) taxes, and the fixed summary shown
// instead of the sales-tax field. The charges themselves are applied by the server.

export const SYSTEM_SALE_TAX = 8.875;

function plain(value: unknown): Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

/**
 * The marketplace operator's own account, a profile with an approved and enabled TLC base
 * claim, or one whose commercial-partner application is approved, enabled and funded.
 */
export function systemTaxEligible(accountEmail: string | null | undefined, operatorEmail: string | null | undefined, record: Record<string, unknown> | null): boolean {
  const email = (accountEmail ?? '').trim().toLowerCase();
  const operator = (operatorEmail ?? '').trim().toLowerCase();
  if (email !== '' && email === operator) return true;
  const claim = plain(record?.['tlcBaseClaim']);
  if (claim['status'] === 'approved' && claim['dispatchEligible'] === true && claim['dispatchEnabled'] === true) return true;
  const partner = plain(record?.['commercialPartner']);
  return partner['status'] === 'approved' && partner['dispatchEligible'] === true && partner['dispatchEnabled'] === true && partner['paymentStatus'] === 'funded';
}

export interface SystemTaxLine {
  name: string;
  amount: string;
  detail: string;
}

export const SYSTEM_TAX_NOTE = 'System default TLC tax · Enabled';

export const SYSTEM_PERCENT_TAXES: readonly SystemTaxLine[] = [
  { name: 'Sales tax', amount: '8.875%', detail: 'of taxable total' },
  { name: 'Black Car Fund', amount: '2.25%', detail: 'of base rate · non-taxable · charged at the end' },
];

export const SYSTEM_FIXED_FEES: readonly SystemTaxLine[] = [
  { name: 'NYS Congestion Surcharge (south of 96th St)', amount: '$2.75', detail: 'fixed · non-taxable' },
  { name: 'MTA CRZ Surcharge', amount: '$0.75', detail: 'fixed · non-taxable' },
  { name: 'La Guardia Airport Port Authority Fee', amount: '$3.50', detail: 'fixed · non-taxable' },
  { name: 'JFK Airport Port Authority Fee', amount: '$3.50', detail: 'fixed · non-taxable' },
  { name: 'Newark Liberty International Airport Port Authority Fee', amount: '$3.50', detail: 'fixed · non-taxable' },
];

export const SYSTEM_FEES_HEADING = 'TLC system taxes and fees';
export const SYSTEM_FEES_NOTE = 'System defaults · Enabled · Applied once when pickup, drop-off, a stop, or the route enters either MTA fence';
