// The one way into the card-entry library: loads its script once from a configurable address
// (the local cloud's stand-in in the local profile), creates the card element and turns it into
// a payment method. Card numbers stay inside the library's own frame; only the payment method id
// leaves this module.
import { isLocalProfile, resolveLocalCloudUrl } from '../core/cloudProfile';
import { hostBridge } from '../core/host';
import type { CardElementStyle } from './paymentCollection';

export const STRIPE_INIT_FAILED = 'Stripe could not be initialized.';
export const NO_PAYMENT_METHOD = 'Stripe did not return a payment method.';

interface CardChangeEvent {
  error?: { message?: string };
  complete?: boolean;
  empty?: boolean;
}
interface StripeCardElement {
  mount(target: HTMLElement): void;
  on(event: 'change', handler: (event: CardChangeEvent) => void): void;
  update(options: { style: CardElementStyle }): void;
  destroy(): void;
}
interface StripeInstance {
  elements(): { create(kind: 'card', options: { style: CardElementStyle }): StripeCardElement };
  createPaymentMethod(request: { type: 'card'; card: StripeCardElement; billing_details: Record<string, unknown> }): Promise<{
    paymentMethod?: { id?: string };
    error?: { message?: string };
  }>;
}
type StripeFactory = (publishableKey: string) => StripeInstance;

declare global {
  interface Window {
    Stripe?: StripeFactory;
  }
}

export function configuredStripeJsBase(): string {
  const env = import.meta.env;
  if (isLocalProfile({ profile: env.VITE_PROFILE ?? 'local' })) {
    return resolveLocalCloudUrl(window.location, hostBridge()?.localCloud, env.VITE_LOCAL_CLOUD_URL ?? 'http://127.0.0.1:5001');
  }
  return env.VITE_STRIPE_JS_BASE_URL?.trim() || 'https://js.stripe.com';
}

let loading: Promise<StripeFactory> | null = null;

function loadStripeScript(): Promise<StripeFactory> {
  if (window.Stripe) return Promise.resolve(window.Stripe);
  if (!loading) {
    loading = new Promise<StripeFactory>((resolve, reject) => {
      const script = document.createElement('script');
      script.src = `${configuredStripeJsBase().replace(/\/+$/, '')}/v3/`;
      script.async = true;
      script.addEventListener('load', () => (window.Stripe ? resolve(window.Stripe) : reject(new Error(STRIPE_INIT_FAILED))), { once: true });
      script.addEventListener('error', () => reject(new Error(STRIPE_INIT_FAILED)), { once: true });
      document.head.appendChild(script);
    }).catch((failure: unknown) => {
      loading = null;
      throw failure;
    });
  }
  return loading;
}

export interface CardEntry {
  update(style: CardElementStyle): void;
  createPaymentMethod(billingDetails: Record<string, unknown>): Promise<string>;
  destroy(): void;
}

/** Loads the library with the merchant's key and mounts a card element into the target. */
export async function createCardEntry(
  publishableKey: string,
  style: CardElementStyle,
  target: HTMLElement,
  onMessage: (message: string) => void,
): Promise<CardEntry> {
  let stripe: StripeInstance;
  try {
    const factory = await loadStripeScript();
    stripe = factory(publishableKey);
  } catch {
    throw new Error(STRIPE_INIT_FAILED);
  }
  const card = stripe.elements().create('card', { style });
  card.mount(target);
  card.on('change', (event) => onMessage(event.error?.message ?? ''));
  let destroyed = false;
  return {
    update: (next) => {
      if (!destroyed) card.update({ style: next });
    },
    async createPaymentMethod(billingDetails) {
      const answer = await stripe.createPaymentMethod({ type: 'card', card, billing_details: billingDetails });
      if (answer.error) throw new Error(answer.error.message || NO_PAYMENT_METHOD);
      if (!answer.paymentMethod?.id) throw new Error(NO_PAYMENT_METHOD);
      return answer.paymentMethod.id;
    },
    destroy: () => {
      if (destroyed) return;
      destroyed = true;
      card.destroy();
    },
  };
}
