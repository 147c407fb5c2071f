// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { nextTick } from 'vue';
import type { TransactionRecord } from '../reservations/reservationRecord';
import ReservationPaymentHistory from './ReservationPaymentHistory.vue';

const cardPayment = (id: string, refunds: number[]): TransactionRecord => ({
  id,
  action: 'collect',
  type: 'stripe',
  paymentMethod: 'credit-card',
  amount: 100,
  status: 'SUCCESS',
  refunds,
});

const button = (text: string) =>
  [...document.body.querySelectorAll('button')].find((candidate) => candidate.textContent?.trim().startsWith(text)) as HTMLButtonElement;

afterEach(() => {
  document.body.innerHTML = '';
});

describe('ReservationPaymentHistory', () => {
  it('refuses a partial refund above the remainder and raises the accepted amount in cents', async () => {
    const wrapper = mount(ReservationPaymentHistory, {
      props: { transactions: [cardPayment('TR-1', [80])], total: 100, paid: 100, refunded: 80, balance: 80 },
      attachTo: document.body,
    });
    (document.body.querySelector('[aria-label="Refund transaction"]') as HTMLButtonElement).click();
    await nextTick();
    button('Partial refund').click();
    await nextTick();
    const field = document.body.querySelector('input[name="refundAmount"]') as HTMLInputElement;
    field.value = '30';
    field.dispatchEvent(new Event('input'));
    await nextTick();
    expect(button('Refund 30.00')).toBeTruthy();
    field.form!.dispatchEvent(new Event('submit'));
    await nextTick();
    expect(document.body.textContent).toContain('Enter an amount between 0.01 and 20.00 USD.');
    field.value = '12.345';
    field.dispatchEvent(new Event('input'));
    await nextTick();
    field.form!.dispatchEvent(new Event('submit'));
    await nextTick();
    expect(wrapper.emitted('refund')).toEqual([[cardPayment('TR-1', [80]), 12.35]]);
    wrapper.unmount();
  });

  it('"Refund excess" opens the refund of the payment whose remainder covers the credit', async () => {
    const wrapper = mount(ReservationPaymentHistory, {
      props: { transactions: [cardPayment('TR-1', [90]), cardPayment('TR-2', [60])], total: 25, paid: 200, refunded: 150, balance: -25 },
      attachTo: document.body,
    });
    expect(document.body.textContent).toContain('25.00 USD can be refunded to the client.');
    button('Refund excess').click();
    await nextTick();
    const dialog = document.body.querySelector('form[role="dialog"]')!;
    expect(dialog.textContent).toContain('TR-2');
    expect((dialog.querySelector('input[name="refundAmount"]') as HTMLInputElement).value).toBe('25');
    wrapper.unmount();
  });
});
