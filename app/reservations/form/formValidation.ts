/**
 * The form's steps and the rules each form step checks. A rule yields an issue naming its
 * field, so the view can show the message under the field and count the issues on the tab.
 */
import { finiteNumber } from '../reservationDerived';
import { NEW_CLIENT_ID, textOf, type FormSelections, type ReservationFormState } from './formState';

export const FORM_STEPS = [
  { key: 'route', label: 'Date & location', caption: 'Route', heading: 'Date, time, location and service', description: 'Set the operating profile, route, vehicle, flight information, promo codes, and geofences.' },
  { key: 'general', label: 'General', caption: 'Capacity & notes', heading: 'General reservation information', description: 'Passenger and luggage capacity, notes, and trip extras.' },
  { key: 'dispatch', label: 'Dispatchment info', caption: 'Assignment', heading: 'Dispatchment information', description: 'Dispatcher, publication timing, statuses, driver assignment, and driver compensation.' },
  { key: 'addons', label: 'Addons', caption: 'Optional services', heading: 'Add-ons', description: 'Choose quantities for all add-ons available to the selected vehicle.' },
  { key: 'rates', label: 'Rates and taxes', caption: 'Pricing', heading: 'Rates, taxes, and fees', description: 'Calculate the live company rate or compose every manual charge.' },
  { key: 'people', label: 'Passenger', caption: 'Client & riders', heading: 'Client and passengers', description: 'Choose or create the client, then attach registered and guest passengers.' },
  { key: 'payment', label: 'Payment method', caption: 'Collection', heading: 'Payment information', description: 'Choose the merchant, payment method, and collection amount.' },
] as const;

export const ACTIVITY_TABS = [
  { key: 'emails', label: 'Emails', caption: 'Delivery history', heading: 'Emails', description: 'Preview update notifications and review the reservation email delivery history.', icon: 'email' },
  { key: 'job-logs', label: 'Job logs', caption: 'Trip activity', heading: 'Job logs', description: 'Review driver trip status events, timestamps, and reported locations.', icon: 'history' },
] as const;

export type FormStepKey = (typeof FORM_STEPS)[number]['key'];
export type ActivityTabKey = (typeof ACTIVITY_TABS)[number]['key'];
export type TabKey = FormStepKey | ActivityTabKey;

export interface Issue {
  field: string;
  message: string;
}

export type StepIssues = Record<FormStepKey, Issue[]>;

export interface EmailCheck {
  blocked: boolean;
  message: string;
}

export interface ValidationContext {
  selections: FormSelections;
  /** Why the date and time give no pickup instant (Part of the lookups), or "" when they do. */
  pickupProblem: string;
  timeZoneValid: boolean;
  emailCheck: EmailCheck;
  editing: boolean;
  collecting: boolean;
  sendingQuote: boolean;
  /** The client e-mail a quote would go to. */
  clientEmail: string;
  /** When false, step 1 leaves the flight rules out (the route calculation checks step 1 so). */
  flightRules?: boolean;
}

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function isValidEmail(value: unknown): boolean {
  return EMAIL.test(textOf(value).trim());
}

function blank(value: unknown): boolean {
  return textOf(value).trim() === '';
}

function rangeIssue(value: unknown, minimum: number, capacity: unknown, required: string): string {
  if (blank(value) || finiteNumber(value) === null) return required;
  const number = finiteNumber(value)!;
  const known = capacity !== undefined;
  const maximum = known ? (finiteNumber(capacity) ?? 0) : Infinity;
  if (number < minimum || number > maximum) return `Number must be between ${minimum} and ${known ? maximum : 'the vehicle capacity'}.`;
  return '';
}

function routeIssues(state: ReservationFormState, context: ValidationContext): Issue[] {
  const issues: Issue[] = [];
  const { selections } = context;
  if (context.pickupProblem) issues.push({ field: 'dateTime', message: context.pickupProblem });
  if (blank(state.pickup)) issues.push({ field: 'pickup', message: 'Pickup is required.' });
  if (blank(state.dropoff)) issues.push({ field: 'dropoff', message: 'Drop-off is required.' });
  if (!selections.serviceType || !selections.job) issues.push({ field: 'serviceType', message: 'Job type is required.' });
  if (!selections.vehicleType) issues.push({ field: 'vehicleType', message: 'Vehicle type is required.' });
  if (context.flightRules !== false && selections.airport) {
    if (blank(state.flightAirline) || (blank(state.flightIata) && blank(state.flightIcao))) {
      issues.push({ field: 'flightAirline', message: 'Flight airline is required.' });
    }
    if (blank(state.flightNumber)) issues.push({ field: 'flightNumber', message: 'Flight number is required.' });
    else if (state.flightPack?.['noMatch'] === true) issues.push({ field: 'flightNumber', message: 'The flight could not be matched.' });
  }
  return issues;
}

function generalIssues(state: ReservationFormState, context: ValidationContext): Issue[] {
  const issues: Issue[] = [];
  const { selections } = context;
  if (!selections.companyProfile) issues.push({ field: 'companyProfile', message: 'Company is required.' });
  else if (!context.timeZoneValid) issues.push({ field: 'companyProfile', message: 'The company profile needs a valid timezone.' });
  const vehicle = selections.vehicleType;
  const passengers = rangeIssue(state.passengerQty, 1, vehicle && 'passengers' in vehicle ? vehicle['passengers'] : undefined, 'Passenger quantity is required.');
  if (passengers) issues.push({ field: 'passengerQty', message: passengers });
  const luggage = rangeIssue(state.luggageQty, 0, vehicle && 'luggage' in vehicle ? vehicle['luggage'] : undefined, 'Luggage quantity is required.');
  if (luggage) issues.push({ field: 'luggageQty', message: luggage });
  return issues;
}

/** The manual rows' rules, also used before a quote is sent. */
export function manualRateIssues(state: Pick<ReservationFormState, 'manualRates'>): Issue[] {
  if (state.manualRates.length === 0) return [{ field: 'manualRates', message: 'Add at least one manual rate row.' }];
  const issues: Issue[] = [];
  state.manualRates.forEach((row, index) => {
    const n = index + 1;
    if (blank(row.reference)) issues.push({ field: `manualRate-${row.key}`, message: `Manual rate ${n} requires a reference.` });
    if (!((finiteNumber(row.units) ?? 0) > 0)) issues.push({ field: `manualRate-${row.key}`, message: `Manual rate ${n} requires units greater than zero.` });
    if (blank(row.unitPrice) || finiteNumber(row.unitPrice) === null) issues.push({ field: `manualRate-${row.key}`, message: `Manual rate ${n} requires a numeric unit price.` });
  });
  return issues;
}

function peopleIssues(state: ReservationFormState, context: ValidationContext): Issue[] {
  const issues: Issue[] = [];
  if (state.clientId === NEW_CLIENT_ID) {
    const client = state.newClient;
    const unnamed = client.type === 'corporate' ? blank(client.name) : blank(client.firstName) || blank(client.lastName);
    if (unnamed) issues.push({ field: 'newClientName', message: 'Complete the new client name.' });
    if (blank(client.email)) issues.push({ field: 'newClientEmail', message: 'Client email is required.' });
    else if (!isValidEmail(client.email)) issues.push({ field: 'newClientEmail', message: 'Enter a valid client email.' });
    else if (context.emailCheck.blocked) issues.push({ field: 'newClientEmail', message: context.emailCheck.message || 'The client email cannot be used.' });
    if (blank(client.phone)) issues.push({ field: 'newClientPhone', message: 'Client phone is required.' });
  }
  if (state.passengers.length === 0) issues.push({ field: 'passengers', message: 'Add at least one passenger.' });
  else if (state.passengers.some((passenger) => !blank(passenger['email']) && !isValidEmail(passenger['email']))) {
    issues.push({ field: 'passengers', message: 'Review the passenger email addresses.' });
  }
  if (context.sendingQuote && !isValidEmail(context.clientEmail)) {
    issues.push({ field: 'clientId', message: 'Select a client with a valid email before sending the quote.' });
  }
  return issues;
}

function paymentIssues(state: ReservationFormState, context: ValidationContext): Issue[] {
  if (context.sendingQuote || (context.editing && !context.collecting)) return [];
  const issues: Issue[] = [];
  const method = state.paymentMethod;
  if (!method) return [{ field: 'paymentMethod', message: 'Payment method is required.' }];
  if (method === 'credit-card' && !context.selections.merchantAccount) {
    issues.push({ field: 'merchantId', message: 'Merchant account is required for credit-card payment.' });
  }
  if (context.collecting) {
    if (!((finiteNumber(state.collectAmount) ?? 0) > 0)) issues.push({ field: 'collectAmount', message: 'Enter an amount to collect.' });
    if (method === 'credit-card' && blank(state.paymentMethodId)) issues.push({ field: 'paymentMethodId', message: 'Choose a saved card or enter a new card.' });
  }
  if (method === 'check') {
    if (blank(state.check.companyName)) issues.push({ field: 'checkCompanyName', message: 'Company name is required.' });
    if (blank(state.check.address)) issues.push({ field: 'checkAddress', message: 'Address is required.' });
    if (blank(state.check.routing)) issues.push({ field: 'checkRouting', message: 'Routing number is required.' });
    if (blank(state.check.account)) issues.push({ field: 'checkAccount', message: 'Account number is required.' });
  }
  if (method === 'invoice') {
    if (blank(state.invoice.companyName)) issues.push({ field: 'invoiceCompanyName', message: 'Company name is required.' });
    if (blank(state.invoice.address)) issues.push({ field: 'invoiceAddress', message: 'Address is required.' });
    if (blank(state.invoice.ein)) issues.push({ field: 'invoiceEin', message: 'EIN is required.' });
    if (!isValidEmail(state.invoice.email)) issues.push({ field: 'invoiceEmail', message: 'A valid billing email is required.' });
  }
  return issues;
}

export function validateSteps(state: ReservationFormState, context: ValidationContext): StepIssues {
  return {
    route: routeIssues(state, context),
    general: generalIssues(state, context),
    dispatch: blank(state.reservationStatus) ? [{ field: 'reservationStatus', message: 'Reservation status is required.' }] : [],
    addons: [],
    rates: state.autoRate ? [] : manualRateIssues(state),
    people: peopleIssues(state, context),
    payment: paymentIssues(state, context),
  };
}

/** The first form step with an issue, and the banner text of a blocked save. */
export function firstBlockingStep(issues: StepIssues): { step: FormStepKey; message: string } | null {
  const all = FORM_STEPS.flatMap((step) => issues[step.key]);
  const first = FORM_STEPS.find((step) => issues[step.key].length > 0);
  if (!first) return null;
  const count = all.length;
  return { step: first.key, message: `${count} ${count === 1 ? 'issue' : 'issues'} must be corrected. ${all[0]!.message}` };
}

/** What a tab of a form step shows beside its label. */
export function tabBadge(touched: boolean, issues: readonly Issue[]): { kind: 'untouched' } | { kind: 'complete' } | { kind: 'issues'; text: string; count: number } {
  if (!touched) return { kind: 'untouched' };
  if (issues.length === 0) return { kind: 'complete' };
  return { kind: 'issues', count: issues.length, text: `${issues.length} ${issues.length === 1 ? 'issue' : 'issues'}` };
}

/** The client e-mail a quote is sent to. */
export function quoteClientEmail(state: ReservationFormState, chosenClient: Record<string, unknown> | null, loadedClient: unknown): string {
  if (state.clientId === NEW_CLIENT_ID) return state.newClient.email.trim();
  return textOf(chosenClient?.['email']).trim() || textOf((loadedClient as Record<string, unknown> | null)?.['email']).trim();
}

/** Why a quote cannot be sent yet, with the step to go to, or null when it can. */
export function quoteBlocker(state: ReservationFormState, clientEmail: string, price: number): { message: string; step: FormStepKey } | null {
  const rowsValid = state.autoRate ? true : manualRateIssues(state).length === 0;
  const pricedRows = state.autoRate ? price > 0 : rowsValid;
  if (!isValidEmail(clientEmail)) return { message: 'Select a client with a valid email before sending the quote.', step: rowsValid ? 'people' : 'rates' };
  if (!pricedRows) {
    return { message: state.autoRate ? 'Complete the calculated rate before sending the quote.' : 'Fill every generated unit price before sending the quote.', step: 'rates' };
  }
  return null;
}
