/**
 * The lines of a reservation's rate table: built from an automatic fare or from manual rate
 * rows, then regrouped into taxable and non-taxable items with the bases on which the sales
 * tax, the credit-card fee and the NYC Black Car Fund are computed.
 */
import type { FareBreakdown, FareTax, ManualRateRow, ManualTaxes } from '../reservations/reservationRecord';
import { firstText, formatAmount, member, numberOrNull, numberOrZero, toCents } from './money';

export type Dash = '—';
export const DASH: Dash = '—';

export type RateLineKind = 'item' | 'section' | 'subtotal' | 'total';

export interface RateLine {
  kind: RateLineKind;
  reference: string;
  units: string | number | null;
  unitPrice: string | number | null;
  nonTaxable: number | Dash;
  taxable: number | Dash;
  /** "Net paid" and "Balance" are shown with emphasis. */
  emphasis?: boolean;
}

type Members = Record<string, unknown>;

const item = (reference: string, units: RateLine['units'], unitPrice: RateLine['unitPrice'], taxable: number, nonTaxable = 0): RateLine => ({
  kind: 'item',
  reference,
  units,
  unitPrice,
  nonTaxable,
  taxable,
});

/** An item whose whole amount sits in the taxable or in the non-taxable column. */
const itemIn = (taxable: boolean, reference: string, units: RateLine['units'], unitPrice: RateLine['unitPrice'], amount: number): RateLine =>
  taxable ? item(reference, units, unitPrice, amount) : item(reference, units, unitPrice, 0, amount);

const total = (reference: string, amount: number, emphasis = false): RateLine => ({
  kind: 'total',
  reference,
  units: DASH,
  unitPrice: DASH,
  nonTaxable: DASH,
  taxable: amount,
  ...(emphasis ? { emphasis } : {}),
});

const section = (reference: string): RateLine => ({ kind: 'section', reference, units: null, unitPrice: null, nonTaxable: 0, taxable: 0 });

const subtotal = (reference: string, amount: number): RateLine => ({
  kind: 'subtotal',
  reference,
  units: DASH,
  unitPrice: DASH,
  nonTaxable: 0,
  taxable: amount,
});

const asNumber = (value: number | Dash): number => (value === DASH ? 0 : value);

/** A line's shown total: its non-taxable plus its taxable amount. */
export function lineTotal(line: RateLine): number {
  return asNumber(line.nonTaxable) + asNumber(line.taxable);
}

const NUMBER_IN_TEXT = /\d+(?:\.\d+)?/g;

/** Absent or empty gives "—"; numbers get two decimals, also inside a text ("5%" → "5.00%"). */
export function displayRateValue(value: unknown): string {
  if (value === null || value === undefined || value === '') return DASH;
  if (typeof value === 'number') return Number.isFinite(value) ? formatAmount(value) : DASH;
  const text = String(value);
  if (text === DASH) return DASH;
  return text.replace(NUMBER_IN_TEXT, (found) => formatAmount(Number(found)));
}

function list<T = Members>(value: unknown): T[] {
  return Array.isArray(value) ? (value.filter((entry) => entry && typeof entry === 'object') as T[]) : [];
}

/** A set value: present and neither false nor null. */
const isSet = (value: unknown) => value !== undefined && value !== null && value !== false && value !== 0 && value !== '';

const isTaxable = (entry: { taxable?: unknown }) => entry.taxable !== false;

function percentageTaxes(value: unknown, percentageType: string): FareTax[] {
  return list<FareTax>(value).filter((tax) => tax.type === 'percentage' && tax.percentageType === percentageType);
}

export interface CompanyPercentages {
  saleTax?: unknown;
  creditCardFee?: unknown;
}

function percentText(value: unknown): string {
  return `${numberOrZero(value)}%`;
}

function rideLines(fare: FareBreakdown, rates: Members): RateLine[] {
  const flat = fare.activeFlatRate;
  if (flat && typeof flat === 'object') {
    const price = numberOrZero(flat.price);
    return [item(`${firstText(flat.name) || 'Flat rate'} (Flat rate)`, 1, price, price)];
  }
  if (isSet(fare.miniumRate) || isSet(fare.minimumRate)) {
    const chosen = [rates['miniumRate'], rates['minimumRate'], fare.miniumRate, fare.minimumRate].find(
      (candidate) => numberOrNull(candidate) !== null,
    );
    const amount = numberOrZero(chosen);
    return [item('Minimum rate', 1, amount, amount)];
  }
  const includedMiles = member(rates['base'], 'includedMiles');
  return list<Members>(fare.rateSpread).map((entry) => {
    const rate = numberOrZero(entry['rate']);
    const hourly = entry['hourly'] === true;
    if (entry['base'] === true) {
      const reference = hourly
        ? 'Hourly rate'
        : `Base rate${isSet(includedMiles) ? ` (first ${String(includedMiles)})` : ''}`;
      return item(reference, 1, rate, rate);
    }
    const reference = hourly ? 'Hourly duration' : firstText(fare.distanceUnit) || 'Distance';
    const units = hourly
      ? `${firstText(entry['minutesQty'], entry['milesQty'])} min`
      : (numberOrNull(entry['distanceQty']) ?? numberOrNull(entry['milesQty']));
    const unitPrice = numberOrNull(entry['ratePerDistanceUnit']) ?? numberOrNull(entry['ratePerMile']);
    return item(reference, units, unitPrice, rate);
  });
}

function adjustmentLine(entry: Members, fallbackName: string, ...names: unknown[]): RateLine {
  const percentage = entry['type'] === 'percentage';
  const amount = numberOrZero(percentage ? entry['unitValue'] : entry['value']);
  const reference = firstText(...names) || fallbackName;
  return item(reference, percentage ? `${numberOrZero(entry['value'])}%` : 1, amount, amount);
}

const EXTRAS: readonly (readonly [string, string])[] = [
  ['accessible', 'Accessible'],
  ['childSeat', 'Child seat'],
  ['meetAndGreet', 'Meet and greet'],
  ['petFriendly', 'Pet friendly'],
];

export function isGovernmentFee(tax: FareTax): boolean {
  return tax.systemDefault === true || String(tax.id ?? '').startsWith('system:');
}

const BLACK_CAR_FUND_ID = 'system:black-car-fund';

/** The lines of an automatic fare, before regrouping. */
export function automaticRateLines(fare: FareBreakdown | null | undefined, company: CompanyPercentages | null | undefined, givenTotal?: unknown): RateLine[] {
  const f: FareBreakdown = fare && typeof fare === 'object' && !Array.isArray(fare) ? fare : {};
  const rates = (f.rates ?? {}) as Members;
  const s = (f.subtotals ?? {}) as Members;
  const lines: RateLine[] = [...rideLines(f, rates)];

  const stops = Array.isArray(f.stops) ? f.stops : [];
  if (stops.length > 0) {
    lines.push(item('Stops', stops.length, numberOrNull(rates['stop']), numberOrZero(s['stops'])));
    const waitingMinutes = numberOrZero(s['waitingTimeMinutesTotal']);
    if (waitingMinutes !== 0) {
      lines.push(
        item('Total waiting time on stops', waitingMinutes, toCents(numberOrZero(rates['waitingTime']) / 60), numberOrZero(s['waitingTimePriceTotal'])),
      );
    }
  }

  for (const override of list<Members>(f.validOverrides)) lines.push(adjustmentLine(override, 'Rate override', override['name']));
  for (const promo of list<Members>(f.validPromoCodes)) lines.push(adjustmentLine(promo, 'Discount', promo['name'], promo['code']));

  const afterRide = numberOrZero(s['afterRideDetails']);
  for (const tax of percentageTaxes(s['onBaseTaxList'], 'base')) {
    const amount = toCents((numberOrZero(tax.value) * afterRide) / 100);
    lines.push(itemIn(isTaxable(tax), firstText(tax.displayName, tax.name) || 'Base tax', percentText(tax.value), null, amount));
  }

  for (const addon of list<Members>(f.addons)) {
    const quantity = numberOrZero(addon['qty'] ?? addon['quantity']);
    if (quantity <= 0) continue;
    const price = numberOrZero(addon['price']);
    lines.push(item(firstText(addon['name']) || 'Add-on', quantity, price, toCents(price * quantity)));
  }
  const extrasChosen = (f.extras ?? {}) as Members;
  const extraPrices = (rates['extras'] ?? {}) as Members;
  for (const [key, reference] of EXTRAS) {
    if (!isSet(extrasChosen[key])) continue;
    const price = numberOrZero(member(extraPrices[key], 'price'));
    lines.push(item(reference, 1, price, price));
  }

  const feeNoTaxable = numberOrZero(s['creditCardFeeUnitNoTaxable']);
  const feeTaxable = numberOrZero(s['creditCardFeeUnitTaxable']);
  lines.push(item('Credit card fee', percentText(company?.creditCardFee), `${feeNoTaxable} / ${feeTaxable}`, feeTaxable, feeNoTaxable));

  for (const tax of list<FareTax>(f.taxes ?? f.taxesAll)) {
    if (tax.type !== 'fixed') continue;
    const value = numberOrZero(tax.value);
    if (isGovernmentFee(tax)) lines.push(item(firstText(tax.displayName, tax.name) || 'System fee', 1, value, 0, value));
    else lines.push(item(firstText(tax.displayName, tax.name) || 'Fee', 1, value, value));
  }

  const saleTax = numberOrZero(s['afterSaleTaxUnit']);
  lines.push(item('Sales tax', percentText(company?.saleTax), saleTax, saleTax));

  const beforeTotalTaxes = numberOrZero(s['priceTotalNoTaxes']);
  for (const tax of percentageTaxes(s['onTotalTaxList'], 'total')) {
    const computed = (numberOrZero(tax.value) * beforeTotalTaxes) / 100;
    if (tax.id === BLACK_CAR_FUND_ID) {
      const amount = toCents(numberOrNull(s['blackCarFundAmount']) ?? computed);
      lines.push(item(firstText(tax.displayName, tax.name) || 'Black Car Fund', percentText(tax.value), null, 0, amount));
    } else {
      lines.push(itemIn(isTaxable(tax), firstText(tax.displayName, tax.name) || 'Applied-on-total tax', percentText(tax.value), null, toCents(computed)));
    }
  }

  const tip = numberOrZero(f.tip);
  if (tip !== 0) lines.push(item('Tip', 1, tip, 0, tip));

  const given = numberOrNull(givenTotal);
  lines.push(total('Total', given !== null && given !== 0 ? given : (numberOrNull(f.price) ?? numberOrZero(f.roundedPrice))));
  return lines;
}

/** A manual percentage: 0 when switched off, else its own value, else the company profile's. */
function manualPercentage(setting: { enabled?: unknown; value?: unknown } | undefined, companyValue: unknown): number {
  if (setting?.enabled === false) return 0;
  return numberOrNull(setting?.value) ?? numberOrZero(companyValue);
}

type ManualRowLike = Partial<ManualRateRow> & { name?: unknown; price?: unknown };

export function manualRowReference(row: ManualRowLike): string {
  return firstText(row.reference, row.name) || 'Manual rate';
}

/** The lines of manual rate rows with the sales tax and card fee they carry, before regrouping. */
export function manualRateLines(
  rows: readonly ManualRowLike[] | null | undefined,
  manualTaxes: ManualTaxes | null | undefined,
  company: CompanyPercentages | null | undefined,
  givenTotal?: unknown,
): RateLine[] {
  const lines: RateLine[] = [];
  let taxableSum = 0;
  let nonTaxableSum = 0;
  for (const row of list<ManualRowLike>(rows)) {
    const units = numberOrZero(row.units) || 1;
    const unitPrice = numberOrNull(row.unitPrice) ?? numberOrZero(row.price);
    const amount = toCents(units * unitPrice);
    const taxable = row.taxable === true;
    if (taxable) taxableSum += amount;
    else nonTaxableSum += amount;
    lines.push(itemIn(taxable, manualRowReference(row), units, unitPrice, amount));
  }
  const saleTaxPercent = manualPercentage(manualTaxes?.saleTax, company?.saleTax);
  const cardFeePercent = manualPercentage(manualTaxes?.creditCardFee, company?.creditCardFee);
  const saleTax = toCents((taxableSum * saleTaxPercent) / 100);
  const cardFee = toCents(((taxableSum + nonTaxableSum + saleTax) * cardFeePercent) / 100);
  if (cardFeePercent !== 0) lines.push(item('Credit card fee', `${cardFeePercent}%`, cardFee, 0, cardFee));
  if (saleTaxPercent !== 0) lines.push(item('Sales tax', `${saleTaxPercent}%`, saleTax, saleTax));
  const given = numberOrNull(givenTotal);
  lines.push(total('Total', given !== null && given !== 0 ? given : toCents(nonTaxableSum + taxableSum + saleTax + cardFee)));
  return lines;
}

/** "Net paid" and "Balance" after the total, each only when given. */
export function paidAndBalanceLines(netPaid: unknown, balance: unknown): RateLine[] {
  const lines: RateLine[] = [];
  const paid = numberOrNull(netPaid);
  const due = numberOrNull(balance);
  if (paid !== null) lines.push(total('Net paid', paid, true));
  if (due !== null) lines.push(total('Balance', due, true));
  return lines;
}

const SYSTEM_DEFAULT_SUFFIX = / \(system default\)$/;

export function withoutSystemDefault(reference: string): string {
  return reference.replace(SYSTEM_DEFAULT_SUFFIX, '');
}

function normalisedName(name: unknown): string {
  return withoutSystemDefault(String(name ?? '').trim()).trim().toLowerCase();
}

/** Name → taxable, from every tax the fare knows and every manual row. */
export function taxableNameMap(fare: FareBreakdown | null | undefined, manualRows: readonly ManualRowLike[] | null | undefined): Map<string, boolean> {
  const map = new Map<string, boolean>();
  const s = (fare?.subtotals ?? {}) as Members;
  const taxes = [...list<FareTax>(fare?.taxes ?? fare?.taxesAll), ...list<FareTax>(s['onBaseTaxList']), ...list<FareTax>(s['onTotalTaxList'])];
  for (const tax of taxes) {
    for (const name of [tax.name, tax.displayName]) {
      const key = normalisedName(name);
      if (key) map.set(key, tax.taxable !== false);
    }
  }
  for (const row of list<ManualRowLike>(manualRows)) {
    const key = normalisedName(firstText(row.reference, row.name));
    if (key) map.set(key, row.taxable !== false);
  }
  return map;
}

export interface RateBases {
  saleTaxBase?: unknown;
  creditCardFeeBase?: unknown;
  blackCarFundBase?: unknown;
}

const sum = (lines: readonly RateLine[]) => lines.reduce((total, line) => total + lineTotal(line), 0);

/** Regroups built lines into taxable and non-taxable sections with their bases. */
export function groupRateLines(lines: readonly RateLine[], taxableNames: ReadonlyMap<string, boolean>, bases: RateBases = {}): RateLine[] {
  let saleTaxLine: RateLine | null = null;
  let cardFeeLine: RateLine | null = null;
  let blackCarFundLine: RateLine | null = null;
  let tipLine: RateLine | null = null;
  const totals: RateLine[] = [];
  const taxableGroup: RateLine[] = [];
  const nonTaxableGroup: RateLine[] = [];

  for (const line of lines) {
    if (line.kind !== 'item' && line.kind !== 'total') continue;
    const key = normalisedName(line.reference);
    if (key.startsWith('sale tax') || key.startsWith('sales tax')) {
      saleTaxLine = { ...line, reference: 'Sale tax' };
    } else if (key.startsWith('credit card fee')) {
      const fee = toCents(lineTotal(line));
      cardFeeLine = { ...line, unitPrice: fee, nonTaxable: fee, taxable: 0 };
    } else if (key.includes('black car fund')) {
      blackCarFundLine = { ...line, reference: 'Black Car Fund' };
    } else if (key === 'tip') {
      tipLine = line;
    } else if (line.kind === 'total') {
      totals.push(line);
    } else {
      const known = taxableNames.get(key);
      const nonTaxable =
        known === false || (known === undefined && asNumber(line.nonTaxable) > 0 && asNumber(line.taxable) === 0);
      (nonTaxable ? nonTaxableGroup : taxableGroup).push({ ...line, reference: withoutSystemDefault(line.reference) });
    }
  }

  const taxableSum = sum(taxableGroup);
  const saleTaxBase = numberOrNull(bases.saleTaxBase) ?? taxableSum;
  const beforeCardFee = taxableSum + sum(nonTaxableGroup) + (saleTaxLine ? lineTotal(saleTaxLine) : 0);
  const cardFeeBase = numberOrNull(bases.creditCardFeeBase) ?? beforeCardFee;
  const blackCarFundBase = numberOrNull(bases.blackCarFundBase) ?? beforeCardFee + (cardFeeLine ? lineTotal(cardFeeLine) : 0);

  const output: RateLine[] = [section('Taxable items'), ...taxableGroup];
  if (saleTaxLine) output.push(subtotal('Taxable subtotal (sales tax base)', toCents(saleTaxBase)), saleTaxLine);
  output.push(section('Non-taxable items'), ...nonTaxableGroup);
  if (cardFeeLine) output.push(subtotal('Subtotal for credit-card fee', cardFeeBase), cardFeeLine);
  if (blackCarFundLine) output.push(subtotal('Subtotal before Black Car Fund', blackCarFundBase), blackCarFundLine);
  if (tipLine) output.push(tipLine);
  output.push(...totals);
  return output;
}

export interface RateTableInput {
  rateData?: FareBreakdown | null;
  autoRate?: boolean;
  manualRates?: readonly ManualRowLike[] | null;
  manualTaxes?: ManualTaxes | null;
  companyProfile?: CompanyPercentages | null;
  total?: unknown;
  netPaid?: unknown;
  balance?: unknown;
}

/** Every line the rate table shows, in order. */
export function rateTableLines(input: RateTableInput): RateLine[] {
  const automatic = input.autoRate !== false;
  const fare = input.rateData && typeof input.rateData === 'object' && !Array.isArray(input.rateData) ? input.rateData : null;
  const built = automatic
    ? automaticRateLines(fare, input.companyProfile, input.total)
    : manualRateLines(input.manualRates, input.manualTaxes, input.companyProfile, input.total);
  built.push(...paidAndBalanceLines(input.netPaid, input.balance));
  const subtotals = (fare?.subtotals ?? {}) as Members;
  const bases: RateBases = automatic
    ? { saleTaxBase: subtotals['saleTaxBase'], creditCardFeeBase: subtotals['creditCardFeeBase'], blackCarFundBase: subtotals['blackCarFundBase'] }
    : {};
  return groupRateLines(built, taxableNameMap(fare, input.manualRates), bases);
}
