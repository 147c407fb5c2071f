import { describe, expect, it } from 'vitest';
import { currenciesAfterGatewayChange, currenciesFromRecord, hasStoredSecret, storedSecretEnding } from './merchantAccount';

describe('merchant currencies by gateway', () => {
  it.each([
    [['BRL', 'USD'], 'Paypal PayFlow Pro', ['USD']],
    [['BRL'], 'Paypal PayFlow Pro', ['USD']],
    [['eur', 'GBP', 'EUR', 'BRL'], 'Paypal PayFlow Pro', ['EUR', 'GBP']],
    [['JPY', 'THB'], 'Stripe', ['JPY', 'THB']],
    [['EUR', 'CAD'], 'Square', ['USD']],
    ['cad, jpy', 'Paypal PayFlow Pro', ['CAD', 'JPY']],
  ])('%j after switching to %s', (chosen, gateway, expected) => {
    expect(currenciesAfterGatewayChange(chosen, gateway)).toEqual(expected);
  });

  it('reads stored currencies as upper-case codes, USD when none', () => {
    expect(currenciesFromRecord(' usd, eur ,,')).toEqual(['USD', 'EUR']);
    expect(currenciesFromRecord([])).toEqual(['USD']);
    expect(currenciesFromRecord(undefined)).toEqual(['USD']);
  });
});

describe('stored secret', () => {
  it.each([
    [{ hasSecret: true }, true, ''],
    [{ secretLast4: '4242' }, true, '4242'],
    [{ secretMetadata: { last4: '9999' } }, true, '9999'],
    [{ widgetValidation: { hasSecret: true, secretLast4: '1234' } }, true, '1234'],
    [{ secretRef: 'projects/x/secrets/y' }, true, ''],
    [{ secret: 'sk_live_old' }, true, ''],
    [{ hasSecret: false, secret: '' }, false, ''],
    [null, false, ''],
  ])('%j', (record, stored, ending) => {
    expect(hasStoredSecret(record)).toBe(stored);
    expect(storedSecretEnding(record)).toBe(ending);
  });
});
