import { describe, expect, it } from 'vitest';
import {
  cardBrandName,
  cardEntryNotice,
  cardEntryWanted,
  cardElementStyle,
  chooseSavedCard,
  collectPaymentData,
  collectTransaction,
  deletedTransactionId,
  detailSubmitBlocked,
  formRefundCheck,
  historyTransactions,
  normaliseMerchantAccounts,
  normaliseSavedCards,
  savedCardCaption,
  type CollectChoice,
} from './paymentCollection';

const [stripe, paypal, keyless] = normaliseMerchantAccounts([
  { id: 'm1', name: 'Main', gateway: 'Stripe', public: 'pk_test_1', supportedCurrencies: ['usd'] },
  { uid: 'm2', name: 'Backup', gateway: 'paypal' },
  { id: 'm3', gateway: 'stripe' },
]);

describe('saved cards', () => {
  const cards = normaliseSavedCards([
    { merchantPaymentMethodId: 'pm_a', card: { brand: 'american_express', last4: '0005', exp_month: 3, exp_year: 2027 } },
    { paymentMethodId: 'pm_b', brand: 'visa', last4: '4242', expMonth: 12, expYear: 2030, isDefault: true },
    { docId: 'doc_c', cardBrand: 'x' },
    { brand: 'visa' },
  ]);

  it('reads every shape and drops cards without an id', () => {
    expect(cards.map((card) => card.id)).toEqual(['pm_a', 'pm_b', 'doc_c']);
    expect(`${cardBrandName(cards[0]!.brand)} ${savedCardCaption(cards[0]!)}`).toBe('Amex •••• 0005 · 03/27');
    expect(savedCardCaption(cards[2]!)).toBe('••••');
  });

  it.each([
    ['diners_club', 'Diners'],
    ['unionpay', 'UnionPay'],
    ['cartes_bancaires', 'Cartes Bancaires'],
    ['', 'Card'],
  ])('brand %s is %s', (brand, name) => expect(cardBrandName(brand)).toBe(name));

  it.each([
    { current: 'pm_a', expected: 'pm_a' },
    { current: 'pm_gone', expected: 'pm_b' },
    { current: '', expected: 'pm_b' },
  ])('keeps $current when listed, else the default', ({ current, expected }) => expect(chooseSavedCard(current, cards)).toBe(expected));

  it('without cards the choice is a new card', () => expect(chooseSavedCard('pm_a', [])).toBe('new'));
});

describe('card entry', () => {
  const wanted = { panelShown: true, method: 'credit-card' as const, cardChoice: 'new', merchant: stripe! };
  it.each([
    { name: 'all conditions hold', change: {}, expected: true },
    { name: 'panel hidden', change: { panelShown: false }, expected: false },
    { name: 'cash', change: { method: 'cash' }, expected: false },
    { name: 'saved card chosen', change: { cardChoice: 'pm_a' }, expected: false },
    { name: 'paypal merchant', change: { merchant: paypal }, expected: false },
    { name: 'stripe merchant without key', change: { merchant: keyless }, expected: false },
    { name: 'no merchant', change: { merchant: null }, expected: false },
  ])('$name', ({ change, expected }) => expect(cardEntryWanted({ ...wanted, ...change } as never)).toBe(expected));

  it('says why it is missing', () => {
    expect([cardEntryNotice(null), cardEntryNotice(paypal!), cardEntryNotice(stripe!)]).toEqual([
      'Choose a merchant account to enter a new card.',
      'New cards can only be entered with a Stripe merchant account.',
      '',
    ]);
  });

  it('follows the theme and the host', () => {
    expect(cardElementStyle(true, 'detail')).toMatchObject({ base: { color: '#edf1f3', iconColor: '#83b5df', fontSize: '16px' }, invalid: { color: '#ffb4ab' } });
    expect(cardElementStyle(false, 'form')).toMatchObject({ base: { color: '#28313a', fontSize: '14px', '::placeholder': { color: '#9aa3aa' } } });
  });
});

const choice = (change: Partial<CollectChoice>): CollectChoice => ({
  host: 'detail',
  amount: 50,
  currency: 'USD',
  method: 'credit-card',
  merchant: stripe!,
  cardChoice: 'pm_b',
  check: { companyName: '', address: '', routing: '', account: '' },
  invoice: { companyName: 'Acme', address: '1 Main St', ein: '12-3', email: 'ap@acme.test' },
  ...change,
});

describe('collect bodies', () => {
  it.each([
    {
      name: 'detail card',
      choice: choice({}),
      transaction: { amount: 50, currency: 'USD', action: 'collect', type: 'stripe', paymentMethod: 'credit-card', paymentMethodId: 'pm_b' },
      data: { merchantAccount: 'm1', gateway: 'Stripe', paymentMethodId: 'pm_b', paidAmount: 50, cash: { paidAmount: 50 } },
    },
    {
      name: 'detail invoice carries its fields and no gateway',
      choice: choice({ method: 'invoice' }),
      transaction: { type: 'invoice', paymentMethodId: null, companyName: 'Acme', ein: '12-3', email: 'ap@acme.test' },
      data: { gateway: '', paymentMethodId: null, paidAmount: 50 },
    },
    {
      name: 'form card with a paypal account',
      choice: choice({ host: 'form', merchant: paypal! }),
      transaction: { type: 'paypal', paymentMethodId: 'pm_b' },
      data: { merchantAccount: 'm2', gateway: 'paypal' },
    },
    {
      name: 'form cash has no payment method id',
      choice: choice({ host: 'form', method: 'cash' }),
      transaction: { type: 'cash', paymentMethod: 'cash' },
      data: { gateway: 'Stripe', paymentMethodId: null },
    },
  ])('$name', ({ choice: given, transaction, data }) => {
    expect(collectTransaction(given)).toMatchObject(transaction);
    expect(collectPaymentData(given)).toMatchObject({ collect: true, ...data });
  });

  it('the form sends no payment method id for manual methods and no paidAmount', () => {
    const given = choice({ host: 'form', method: 'cash' });
    expect(collectTransaction(given)).not.toHaveProperty('paymentMethodId');
    expect(collectPaymentData(given)).not.toHaveProperty('paidAmount');
  });

  it.each([
    { change: {}, busy: false, blocked: false },
    { change: {}, busy: true, blocked: true },
    { change: { amount: 0 }, busy: false, blocked: true },
    { change: { merchant: null }, busy: false, blocked: true },
    { change: { cardChoice: '' }, busy: false, blocked: true },
    { change: { method: 'cash', merchant: null }, busy: false, blocked: false },
  ])('submit blocked=$blocked for $change', ({ change, busy, blocked }) => expect(detailSubmitBlocked(choice(change as never), busy)).toBe(blocked));
});

describe('positions', () => {
  it('the third transaction after a deleted second is TR-2 in the form and TR-3 in the detail', () => {
    const transactions = [{ amount: 1 }, { amount: 2, deleted: true }, { amount: 3, paymentMethod: 'cash' }];
    for (const [host, expected] of [['form', 'TR-2'], ['detail', 'TR-3']] as const) {
      const listed = historyTransactions(transactions, host);
      const third = listed.find((t) => t.amount === 3)!;
      expect(deletedTransactionId(third, listed.indexOf(third))).toBe(expected);
    }
    expect(deletedTransactionId({ id: 'TR-9' }, 0)).toBe('TR-9');
  });

  it('the form refuses refunds above the paid amount less its refunds', () => {
    expect(formRefundCheck({ amount: 100, refunds: [80] }, 30, 'USD')).toEqual({ error: 'Refund amount must be between 0.01 and 20.00 USD.' });
    expect(formRefundCheck({ amount: 100, refundAmount: 10, currency: 'EUR' }, 0, 'USD')).toEqual({ error: 'Refund amount must be between 0.01 and 90.00 EUR.' });
    expect(formRefundCheck({ paidAmount: 100 }, 100, 'USD')).toEqual({ maximum: 100 });
  });
});
