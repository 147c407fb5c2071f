// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { normaliseMerchantAccounts } from './paymentCollection';

const repository = vi.hoisted(() => ({
  listClientPaymentMethods: vi.fn(),
  submitPayment: vi.fn(),
}));
const cardEntry = vi.hoisted(() => ({
  createCardEntry: vi.fn(),
  created: [] as { createPaymentMethod: ReturnType<typeof vi.fn>; destroy: ReturnType<typeof vi.fn>; update: ReturnType<typeof vi.fn> }[],
}));

vi.mock('../reservations/reservationRepository', () => repository);
vi.mock('./cardEntry', () => ({ createCardEntry: cardEntry.createCardEntry }));
vi.mock('../core/tenant/tenantData', () => ({ requireTenantUid: () => 'company-1' }));
vi.mock('../core/session/sessionStore', () => ({ sessionState: { user: { uid: 'company-1', email: 'admin@tovra.test' } } }));

const { default: ReservationPaymentStep } = await import('./ReservationPaymentStep.vue');

const merchants = normaliseMerchantAccounts([
  { id: 'stripe-1', name: 'Main', gateway: 'stripe', public: 'pk_test_1' },
  { id: 'paypal-1', name: 'Backup', gateway: 'paypal' },
]);

async function run(work: () => Promise<string>) {
  try {
    await work();
  } catch {
    // The host shows the message; the test only looks at what was sent.
  }
}

function mountStep(merchantId: string) {
  return mount(ReservationPaymentStep, {
    props: {
      reservation: { id: 'r1', readableId: 1042 },
      currency: 'USD',
      price: 100,
      netPaid: 0,
      balance: 100,
      merchantAccounts: merchants,
      initialMerchantId: merchantId,
      clientId: 'client-1',
      run,
    },
    attachTo: document.body,
  });
}

beforeEach(() => {
  vi.clearAllMocks();
  cardEntry.created.length = 0;
  repository.listClientPaymentMethods.mockResolvedValue([]);
  cardEntry.createCardEntry.mockImplementation(async () => {
    const entry = { createPaymentMethod: vi.fn().mockResolvedValue('pm_new_1'), destroy: vi.fn(), update: vi.fn() };
    cardEntry.created.push(entry);
    return entry;
  });
});

describe('ReservationPaymentStep', () => {
  it('a client without saved cards gets the card entry; a retry after a declined charge reuses the created payment method', async () => {
    repository.submitPayment.mockRejectedValueOnce(new Error('Your card was declined.')).mockResolvedValueOnce({});
    const wrapper = mountStep('stripe-1');
    await flushPromises();
    expect(cardEntry.createCardEntry).toHaveBeenCalledTimes(1);
    expect(cardEntry.createCardEntry.mock.calls[0]![0]).toBe('pk_test_1');

    const submit = wrapper.findAll('button').find((button) => button.text() === 'Submit payment')!;
    await submit.trigger('click');
    await flushPromises();
    await submit.trigger('click');
    await flushPromises();

    expect(cardEntry.created[0]!.createPaymentMethod).toHaveBeenCalledTimes(1);
    const sent = repository.submitPayment.mock.calls.map(([body]) => (body as { transaction: { paymentMethodId: string } }).transaction.paymentMethodId);
    expect(sent).toEqual(['pm_new_1', 'pm_new_1']);
    // After the successful payment the entry is gone.
    expect(cardEntry.created[0]!.destroy).toHaveBeenCalled();
    wrapper.unmount();
  });

  it('a PayPal account never mounts a card element and says why', async () => {
    const wrapper = mountStep('paypal-1');
    await flushPromises();
    expect(cardEntry.createCardEntry).not.toHaveBeenCalled();
    expect(wrapper.find('[data-testid="card-entry-notice"]').text()).toBe('New cards can only be entered with a Stripe merchant account.');
    wrapper.unmount();
  });

  it('switching to cash destroys the card entry and records cash without a payment method', async () => {
    repository.submitPayment.mockResolvedValue({});
    const wrapper = mountStep('stripe-1');
    await flushPromises();
    await wrapper.find('select[name="paymentMethod"]').setValue('cash');
    await flushPromises();
    expect(cardEntry.created[0]!.destroy).toHaveBeenCalled();
    await wrapper.findAll('button').find((button) => button.text() === 'Submit payment')!.trigger('click');
    await flushPromises();
    expect(repository.submitPayment.mock.calls[0]![0]).toMatchObject({
      resId: 'r1',
      merchantId: 'stripe-1',
      transaction: { amount: 100, type: 'cash', paymentMethod: 'cash', paymentMethodId: null },
      paymentData: { gateway: '', paidAmount: 100, cash: { paidAmount: 100 } },
      sendNotifications: false,
    });
    wrapper.unmount();
  });
});
