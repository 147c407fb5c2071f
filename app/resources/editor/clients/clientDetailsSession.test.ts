import { describe, expect, it, vi } from 'vitest';
import { ClientDetailsSession, type ClientDetailsDependencies } from './clientDetailsSession';

const client = { type: 'individual', firstName: 'Ann', lastName: 'Lee', email: 'ann@example.com', phone: '1' };
const storedDefault = { id: 'p0', firstName: 'Ann', lastName: 'Lee', email: 'ann@example.com', phone: '1', default: true };

function fakes(overrides: Partial<ClientDetailsDependencies> = {}) {
  const refuse = (name: string) => () => Promise.reject(new Error(`unexpected ${name}`));
  return {
    companyUid: () => 'company 1',
    loadPassengers: vi.fn(refuse('loadPassengers')),
    loadCompanyResources: vi.fn(() => Promise.reject(new Error('store down'))), // ignored by the panel
    companyProfiles: () => [{ id: 'profile-1' }],
    loadPaymentMethods: vi.fn(refuse('loadPaymentMethods')),
    post: vi.fn(refuse('post')),
    queueWorkspaceSync: vi.fn(refuse('queueWorkspaceSync')),
    ...overrides,
  } satisfies ClientDetailsDependencies;
}

async function settled(session: ClientDetailsSession) {
  await vi.waitFor(() => expect(session.state.loading || session.state.methodsLoading).toBe(false));
  return session;
}

describe('client details session', () => {
  it('sends the default passenger with the client, and reports it removed once the client turns corporate', async () => {
    const dependencies = fakes({
      loadPassengers: vi.fn(() => Promise.resolve([storedDefault])),
      loadPaymentMethods: vi.fn(() => Promise.resolve([])),
    });
    const session = await settled(new ClientDetailsSession('c1', client, dependencies));
    session.followClient({ ...client, email: 'new@example.com' });
    const form: Record<string, unknown> = {};
    await session.beforeSave(form);
    expect(form['__passengers']).toEqual([expect.objectContaining({ id: 'p0', email: 'new@example.com', default: true })]);
    expect(form['__removedPassengers']).toEqual([]);

    session.followClient({ ...client, type: 'corporate' });
    await session.beforeSave(form);
    expect(form['__passengers']).toEqual([]);
    expect(form['__removedPassengers']).toEqual([expect.objectContaining({ id: 'p0' })]);
  });

  it.each([
    ['with its message', new Error('rules refused'), 'rules refused'],
    ['with the fixed sentence', new Error(''), 'Unable to load passengers.'],
  ])('a failed passenger load blocks saving %s', async (_case, failure, message) => {
    const session = await settled(new ClientDetailsSession('c1', client, fakes({ loadPassengers: vi.fn(() => Promise.reject(failure)) })));
    expect(session.state.error).toBe(message);
    expect(session.blocksSave()).toBe(true);
  });

  it('a failed payment-method load empties the list with its message, without blocking the save', async () => {
    const session = await settled(
      new ClientDetailsSession('c1', client, fakes({ loadPassengers: vi.fn(() => Promise.resolve([])), loadPaymentMethods: vi.fn(() => Promise.reject(new Error(''))) })),
    );
    expect(session.state.methods).toEqual([]);
    expect(session.state.methodsError).toBe('Unable to load payment methods for this client.');
    expect(session.blocksSave()).toBe(false);
  });

  it('syncs the Stripe customer cards for the client profile, shows the note and reloads', async () => {
    const post = vi.fn((_path: string, _body: Record<string, unknown>) => Promise.resolve({ note: 'Nothing to import.' }));
    const loadPaymentMethods = vi.fn(() => Promise.resolve([{ id: 'pm1' }]));
    const session = await settled(
      new ClientDetailsSession('c1', { ...client, companyProfile: { id: 'profile-2' } }, fakes({ loadPassengers: vi.fn(() => Promise.resolve([])), loadPaymentMethods, post })),
    );
    expect(session.state.profileId).toBe('profile-2');
    await session.syncCustomerCards();
    expect(post).toHaveBeenCalledWith('widget/company%201/profile-2/sync-payment-methods', { targetUserId: 'c1', customerEmail: 'ann@example.com', setAsDefault: true });
    expect(session.state.result).toEqual({ kind: 'success', text: 'Nothing to import.' });
    expect(loadPaymentMethods).toHaveBeenCalledTimes(2);
  });

  it('hands the test card to the tracker and shows its outcome', async () => {
    let outcome: 'ok' | 'fail' = 'ok';
    const queueWorkspaceSync: ClientDetailsDependencies['queueWorkspaceSync'] = vi.fn(async (task, options = {}) => {
      expect(options).toMatchObject({ label: 'Client payment method', failureMessage: 'The test payment method could not be saved.' });
      try {
        await options.onSuccess?.(await task());
      } catch (failure) {
        await options.onError?.(failure, 'The test payment method could not be saved.');
      }
    });
    const post = vi.fn(() => (outcome === 'ok' ? Promise.resolve({}) : Promise.reject(new Error(''))));
    const session = await settled(
      new ClientDetailsSession('c1', { ...client, email: '' }, fakes({ loadPassengers: vi.fn(() => Promise.resolve([])), loadPaymentMethods: vi.fn(() => Promise.resolve([])), post, queueWorkspaceSync })),
    );
    session.state.scenario = 'visa';
    session.saveTestCard();
    await vi.waitFor(() => expect(session.state.result).toEqual({ kind: 'success', text: 'Stripe test card saved.' }));
    expect(post).toHaveBeenCalledWith('widget/company%201/profile-1/save-test-payment-method', { targetUserId: 'c1', customerEmail: null, scenario: 'visa', setAsDefault: true });
    outcome = 'fail';
    session.saveTestCard();
    await vi.waitFor(() => expect(session.state.result).toEqual({ kind: 'error', text: 'The test payment method could not be saved.' }));
  });

  it('a new client loads no passengers and no cards, and starts with its default passenger', async () => {
    const dependencies = fakes();
    const session = await settled(new ClientDetailsSession('', null, dependencies));
    session.followClient(client);
    expect(session.state.passengers).toEqual([expect.objectContaining({ firstName: 'Ann', default: true })]);
    expect(session.canUseTools()).toBe(false);
  });
});
