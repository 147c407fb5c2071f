import { describe, expect, it } from 'vitest';
import type { ReservationRecord, StatusRecord } from '../reservationRecord';
import { createSaveController, creationPaymentRequest, type SaveFlags, type SavePorts } from './savePipeline';
import type { StepIssues } from './formValidation';

const statuses: StatusRecord[] = [
  { id: 's-confirmed', name: 'Confirmed', type: 'reservation' },
  { id: 's-cancelled', name: 'Canceled', type: 'reservation' },
];
const noIssues = (): StepIssues => ({ route: [], general: [], dispatch: [], addons: [], rates: [], people: [], payment: [] });
const loaded: ReservationRecord = { id: 'r1', readableId: 1042, reservationStatus: 's-confirmed' };

interface Scenario {
  editing?: boolean;
  issues?: Partial<StepIssues>;
  route?: 'present' | 'calculated' | string;
  quoteRowsIssue?: string;
  fareError?: string;
  cardFailure?: string;
  savedStatus?: string;
}

/** Ports that write down, in order, every call the pipeline makes. */
function harness(scenario: Scenario) {
  const calls: string[] = [];
  const background: (() => Promise<unknown>)[] = [];
  let routed = scenario.route === 'present' || scenario.route === undefined;
  const ports: SavePorts = {
    editing: scenario.editing ? { id: 'r1', readableId: '1042', loaded } : null,
    statuses,
    touchAllSteps: () => calls.push('touch'),
    validate: () => ({ ...noIssues(), ...scenario.issues }),
    goTo: (step) => calls.push(`goTo ${step}`),
    hasRoute: () => routed,
    calculateRoute: async () => {
      calls.push('route');
      if (scenario.route === 'calculated') routed = true;
      return scenario.route === 'calculated' ? null : (scenario.route ?? null);
    },
    inQuoteModeWithManualPricing: () => scenario.quoteRowsIssue !== undefined,
    regenerateQuoteRows: () => {
      calls.push('quote rows');
      return scenario.quoteRowsIssue ? [{ field: 'manualRates', message: scenario.quoteRowsIssue }] : [];
    },
    autoRate: () => scenario.quoteRowsIssue === undefined,
    ensureFare: async () => {
      calls.push('fare');
      return scenario.fareError ?? null;
    },
    collectingWithNewCard: () => true,
    createCardPaymentMethod: async () => {
      calls.push('card');
      if (scenario.cardFailure) throw new Error(scenario.cardFailure);
    },
    buildRecord: (quote) => ({ reservationStatus: scenario.savedStatus ?? 's-confirmed', quote } as ReservationRecord),
    paymentRequest: (collecting, quote) => ({ paymentData: { collect: collecting }, transaction: collecting && !quote ? { action: 'collect' } : {} }),
    repository: {
      applyReservationMutation: (record) => calls.push(`cache ${record.id}`),
      cancelReservation: async (record) => calls.push(`cancel ${record.id}`),
      updateReservation: async (id, _record, notify, options) => calls.push(`update ${id} notify=${notify}${options?.sendQuote ? ' quote' : ''}`),
      createReservation: async (body) => calls.push(`create collect=${body.collect} quote=${body.sendQuote} ${JSON.stringify(body.transaction)}`),
    },
    queueSync: (task, options) => {
      calls.push(`sync "${options.label}"`);
      background.push(task);
    },
    navigate: (path, replace) => calls.push(`${replace ? 'replace' : 'open'} ${path}`),
  };
    // The sync tracker runs the write after the view has moved on.
  const runBackground = async () => {
    for (const task of background.splice(0)) await task();
  };
  return { calls, controller: createSaveController(ports), runBackground };
}

const save: SaveFlags = { collect: false, quote: false, notify: false };

describe('the save pipeline', () => {
  it.each<[string, Scenario, SaveFlags, string | null, string[]]>([
    [
      'issues stop it at the first step that has one',
      { issues: { general: [{ field: 'a', message: 'Company is required.' }], people: [{ field: 'b', message: 'Add at least one passenger.' }] } },
      save,
      '2 issues must be corrected. Company is required.',
      ['touch', 'goTo general'],
    ],
    ['a route that cannot be calculated goes to step 1 with its error', { route: 'Address not found: Nowhere' }, save, 'Address not found: Nowhere', ['touch', 'route', 'goTo route']],
    ['no route and no error', { route: '' }, save, 'The route could not be calculated.', ['touch', 'route', 'goTo route']],
    ['a fare that cannot be made goes to step 5', { route: 'calculated', fareError: 'Unable to calculate rate.' }, save, 'Unable to calculate rate.', ['touch', 'route', 'fare', 'goTo rates']],
    [
      'a quote with an empty generated price goes to step 5',
      { quoteRowsIssue: 'Manual rate 2 requires a numeric unit price.' },
      { ...save, quote: true },
      'Manual rate 2 requires a numeric unit price.',
      ['touch', 'quote rows', 'goTo rates'],
    ],
    ['a card that cannot be created goes to step 7', { cardFailure: 'Your card number is incomplete.' }, { ...save, collect: true }, 'Your card number is incomplete.', ['touch', 'fare', 'card', 'goTo payment']],
    [
      'save & collect creates the card, then the reservation in the background, and returns to the list',
      {},
      { ...save, collect: true },
      null,
      ['touch', 'fare', 'card', 'sync "New reservation"', 'replace /reservations', 'create collect=true quote=false {"action":"collect"}'],
    ],
    [
      'a quote never collects',
      { quoteRowsIssue: '' },
      { collect: true, quote: true, notify: false },
      null,
      ['touch', 'quote rows', 'sync "New reservation"', 'replace /reservations', 'create collect=false quote=true {}'],
    ],
    [
      'an edit reaches the cached lists before the server, then opens the reservation',
      { editing: true },
      { ...save, notify: true },
      null,
      ['touch', 'fare', 'cache r1', 'sync "Reservation 1042"', 'open /reservations/r1', 'update r1 notify=true'],
    ],
    ['a quote on an edit notifies and sends the quote', { editing: true }, { ...save, quote: true }, null, ['touch', 'fare', 'cache r1', 'sync "Reservation 1042"', 'open /reservations/r1', 'update r1 notify=true quote']],
    [
      'cancelling through the status cancels first, then updates without notifications',
      { editing: true, savedStatus: 's-cancelled' },
      { ...save, notify: true },
      null,
      ['touch', 'fare', 'cache r1', 'sync "Reservation 1042"', 'open /reservations/r1', 'cancel r1', 'update r1 notify=false'],
    ],
  ])('%s', async (_name, scenario, flags, message, expectedCalls) => {
    const { calls, controller, runBackground } = harness(scenario);
    const outcome = await controller.save(flags);
    await runBackground();
    expect(outcome).toEqual(message === null ? { ok: true } : { ok: false, message });
    expect(calls).toEqual(expectedCalls);
    expect(controller.isSaving()).toBe(false);
  });

  it('is not re-entered while a save runs', async () => {
    const { calls, controller } = harness({ route: 'calculated' });
    const first = controller.save(save);
    expect(await controller.save(save)).toEqual({ ok: false, ignored: true });
    await first;
    expect(calls.filter((call) => call === 'touch')).toHaveLength(1);
    expect((await controller.save(save)).ok).toBe(true);
  });
});

describe('payment members of a new reservation', () => {
  const merchants = [
    { id: 'ma-stripe', name: 'Stripe', gateway: 'Stripe', public: 'pk_1' },
    { id: 'ma-paypal', name: 'PayPal', gateway: 'paypal' },
  ];
  const base = {
    paymentMethod: 'credit-card' as const,
    merchantId: 'ma-stripe',
    paymentMethodId: 'pm_saved',
    collectAmount: '120.456',
    check: { companyName: '', address: '', routing: '', account: '' },
    invoice: { companyName: 'Acme', address: '1 Road', ein: '12-3', email: 'ap@acme.test' },
  };

  it.each([
    ['a saved card collected through Stripe', base, true, false, { collect: true, merchantAccount: 'ma-stripe', gateway: 'Stripe', paymentMethodId: 'pm_saved', cash: { paidAmount: 120.46 } }, { action: 'collect', amount: 120.46, currency: 'USD', type: 'stripe', paymentMethod: 'credit-card', paymentMethodId: 'pm_saved' }],
    ['a new card is not a payment method yet; not collecting sends no transaction', { ...base, paymentMethodId: 'new' }, false, false, { collect: false, paymentMethodId: null }, {}],
    ['PayPal gives a paypal card transaction', { ...base, merchantId: 'ma-paypal' }, true, false, { gateway: 'paypal' }, { type: 'paypal' }],
    ['an invoice carries its fields', { ...base, paymentMethod: 'invoice' as const }, true, false, { paymentMethod: 'invoice', invoice: base.invoice }, { type: 'invoice', companyName: 'Acme', ein: '12-3' }],
    ['a quote sends no transaction', base, true, true, { collect: true }, {}],
  ])('%s', (_name, state, collecting, quote, paymentData, transaction) => {
    const request = creationPaymentRequest(state, merchants, 'USD', collecting, quote);
    expect(request.paymentData).toMatchObject(paymentData);
    if (Object.keys(transaction).length === 0) expect(request.transaction).toEqual({});
    else expect(request.transaction).toMatchObject(transaction);
  });
});
