import { describe, expect, it } from 'vitest';
import { emptyResources, formSelections, initialFormState, NEW_CLIENT_ID, type FormResources, type ReservationFormState } from './formState';
import { firstBlockingStep, quoteBlocker, tabBadge, validateSteps, type FormStepKey, type ValidationContext } from './formValidation';

const resources: FormResources = {
  ...emptyResources(),
  companyProfiles: [{ id: 'cp', name: 'Crown', timeZone: 'America/New_York', default: true }],
  serviceTypes: [
    { id: 'st-airport', name: 'To airport', jobType: 'WKvPZgD64U1JISyKjTi6' },
    { id: 'st-point', name: 'Point to point', type: 'Transfer' },
  ],
  vehicleTypes: [{ id: 'sedan', name: 'Sedan', passengers: 4, luggage: 3 }],
  merchantAccounts: [{ id: 'ma', name: 'Stripe', gateway: 'stripe', default: true }],
};

function filled(): ReservationFormState {
  return {
    ...initialFormState(resources),
    serviceTypeId: 'st-point',
    vehicleTypeId: 'sedan',
    date: '2026-12-20',
    time: '09:00',
    pickup: 'A',
    dropoff: 'B',
    passengerQty: 2,
    reservationStatus: 'confirmed',
    clientId: 'client-1',
    passengers: [{ key: 'passenger-1', firstName: 'Ada', email: 'ada@example.com' }],
  };
}

function issuesOf(change: Partial<ReservationFormState>, context: Partial<ValidationContext> = {}) {
  const state = { ...filled(), ...change };
  return validateSteps(state, {
    selections: formSelections(state, resources, null),
    pickupProblem: '',
    timeZoneValid: true,
    emailCheck: { blocked: false, message: '' },
    editing: false,
    collecting: false,
    sendingQuote: false,
    clientEmail: 'ada@example.com',
    ...context,
  });
}

describe('step rules', () => {
  it('a complete new reservation has no issues', () => {
    expect(Object.values(issuesOf({})).flat()).toEqual([]);
  });

  it.each<[string, Partial<ReservationFormState>, Partial<ValidationContext>, FormStepKey, string[]]>([
    ['an airport job needs an airline with a code and a flight number', { serviceTypeId: 'st-airport', flightAirline: 'American Airlines' }, {}, 'route', ['Flight airline is required.', 'Flight number is required.']],
    ['an unmatched flight', { serviceTypeId: 'st-airport', flightAirline: 'AA', flightIata: 'AA', flightNumber: '100', flightPack: { noMatch: true } }, {}, 'route', ['The flight could not be matched.']],
    ['flight rules left out for the route calculation', { serviceTypeId: 'st-airport' }, { flightRules: false }, 'route', []],
    ['the pickup time message and the missing places', { pickup: ' ', dropoff: '' }, { pickupProblem: 'The selected pickup time does not exist in America/New_York because of a clock change.' }, 'route', ['The selected pickup time does not exist in America/New_York because of a clock change.', 'Pickup is required.', 'Drop-off is required.']],
    ['passengers above the vehicle capacity', { passengerQty: 5 }, {}, 'general', ['Number must be between 1 and 4.']],
    ['luggage missing, and a bad time zone', { luggageQty: '' }, { timeZoneValid: false }, 'general', ['The company profile needs a valid timezone.', 'Luggage quantity is required.']],
    ['a first manual row with units 0', { autoRate: false, manualRates: [{ key: 'rate-1', reference: 'Ride', units: 0, unitPrice: 10, taxable: false }] }, {}, 'rates', ['Manual rate 1 requires units greater than zero.']],
    ['a manual row without price', { autoRate: false, manualRates: [{ key: 'rate-1', reference: '', units: 1, unitPrice: '', taxable: false }] }, {}, 'rates', ['Manual rate 1 requires a reference.', 'Manual rate 1 requires a numeric unit price.']],
    ['a new client blocked by the e-mail check', { clientId: NEW_CLIENT_ID, newClient: { type: 'individual', name: '', firstName: 'Ada', lastName: '', email: 'ada@example.com', phone: '', additionalPhone: '' } }, { emailCheck: { blocked: true, message: 'This user exists but does not have a compatible client role.' } }, 'people', ['Complete the new client name.', 'This user exists but does not have a compatible client role.', 'Client phone is required.']],
    ['a passenger with a malformed e-mail', { passengers: [{ key: 'guest-1', email: 'ada@example' }] }, {}, 'people', ['Review the passenger email addresses.']],
    ['a quote needs a client e-mail', {}, { sendingQuote: true, clientEmail: '' }, 'people', ['Select a client with a valid email before sending the quote.']],
    ['a card payment needs a merchant', { merchantId: '' }, {}, 'payment', ['Merchant account is required for credit-card payment.']],
    ['collecting needs an amount and a card choice', { collectAmount: 0 }, { collecting: true }, 'payment', ['Enter an amount to collect.', 'Choose a saved card or enter a new card.']],
    ['an invoice needs its fields', { paymentMethod: 'invoice' }, {}, 'payment', ['Company name is required.', 'Address is required.', 'EIN is required.', 'A valid billing email is required.']],
    ['an edit that does not collect skips the payment rules', { paymentMethod: 'invoice' }, { editing: true }, 'payment', []],
  ])('%s', (_name, change, context, step, messages) => {
    const issues = issuesOf(change, context);
    expect(issues[step].map((issue) => issue.message)).toEqual(messages);
  });

  it('the save banner counts every issue and names the first', () => {
    const issues = issuesOf({ pickup: '', reservationStatus: '' });
    expect(firstBlockingStep(issues)).toEqual({ step: 'route', message: '2 issues must be corrected. Pickup is required.' });
    expect(firstBlockingStep(issuesOf({ reservationStatus: '' }))?.message).toBe('1 issue must be corrected. Reservation status is required.');
  });

  it('tab badges', () => {
    expect(tabBadge(false, [{ field: 'a', message: 'x' }])).toEqual({ kind: 'untouched' });
    expect(tabBadge(true, [])).toEqual({ kind: 'complete' });
    expect(tabBadge(true, [{ field: 'a', message: 'x' }, { field: 'b', message: 'y' }])).toMatchObject({ text: '2 issues', count: 2 });
  });
});

describe('whether a quote can be sent', () => {
  const row = { key: 'quote-rate-1', reference: 'Ride', units: 1, unitPrice: 150, taxable: false, requested: true as const, requestedKey: 'ride' };
  it.each([
    ['no client e-mail, rows fine', { autoRate: false, manualRates: [row] }, '', 0, { step: 'people', message: 'Select a client with a valid email before sending the quote.' }],
    ['no client e-mail and an empty price', { autoRate: false, manualRates: [{ ...row, unitPrice: null }] }, '', 0, { step: 'rates', message: 'Select a client with a valid email before sending the quote.' }],
    ['an empty generated price', { autoRate: false, manualRates: [{ ...row, unitPrice: null }] }, 'a@b.co', 0, { step: 'rates', message: 'Fill every generated unit price before sending the quote.' }],
    ['an automatic fare of 0', { autoRate: true }, 'a@b.co', 0, { step: 'rates', message: 'Complete the calculated rate before sending the quote.' }],
    ['ready', { autoRate: false, manualRates: [row] }, 'a@b.co', 150, null],
  ])('%s', (_name, change, email, price, expected) => {
    expect(quoteBlocker({ ...filled(), ...change }, email, price)).toEqual(expected);
  });
});
