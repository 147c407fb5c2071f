import { describe, expect, it } from 'vitest';
import { systemTaxEligible } from './systemTaxes';

const enabled = { status: 'approved', dispatchEligible: true, dispatchEnabled: true };

describe('system tax eligibility', () => {
  it.each([
    ['the operator account (case and spaces aside)', ' Operator@Tovra.local ', null, true],
    ['another account with a plain profile', 'admin@tovra.local', {}, false],
    ['an approved and enabled TLC base claim', 'admin@tovra.local', { tlcBaseClaim: enabled }, true],
    ['a TLC base claim not enabled', 'admin@tovra.local', { tlcBaseClaim: { ...enabled, dispatchEnabled: false } }, false],
    ['a pending TLC base claim', 'admin@tovra.local', { tlcBaseClaim: { ...enabled, status: 'pending' } }, false],
    ['a funded commercial partner', 'admin@tovra.local', { commercialPartner: { ...enabled, paymentStatus: 'funded' } }, true],
    ['an unfunded commercial partner', 'admin@tovra.local', { commercialPartner: { ...enabled, paymentStatus: 'pending' } }, false],
    ['no e-mail against a blank operator setting', '', null, false],
  ] as const)('%s', (_, email, record, eligible) => {
    const operator = email === '' ? '' : 'operator@tovra.local';
    expect(systemTaxEligible(email, operator, record as Record<string, unknown> | null)).toBe(eligible);
  });
});
