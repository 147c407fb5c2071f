import { describe, expect, it } from 'vitest';
import { sessionUserFromClaims } from './sessionUser';

const account = {
  uid: 'account-uid',
  email: 'account@tovra.local',
  displayName: 'Account Name',
  phoneNumber: '+15550100',
  emailVerified: true,
};

describe('sessionUserFromClaims', () => {
  it('prefers claims over the account object and falls back field by field', () => {
    const fromClaims = sessionUserFromClaims(account, {
      user_id: 'claim-uid',
      email: 'claim@tovra.local',
      name: 'Claim Name',
      phone_number: 5550199,
      activeRole: 'company-admin',
      role: 'driver',
      activeSubrole: '',
      subrole: 'owner',
      ownerUid: 'owner-1',
      roles: ['driver', 'company-admin'],
      code: 'TV-1',
    });
    expect(fromClaims).toMatchObject({
      uid: 'claim-uid',
      email: 'claim@tovra.local',
      displayName: 'Claim Name',
      phoneNumber: '5550199',
      activeRole: 'company-admin',
      activeSubrole: 'owner',
      ownerUid: 'owner-1',
      ownerEmail: '',
      roles: ['driver', 'company-admin'],
    });
    expect(fromClaims.claims.code).toBe('TV-1');

    const fromAccount = sessionUserFromClaims(account, { name: '', role: 'company-admin' });
    expect(fromAccount).toMatchObject({
      uid: 'account-uid',
      email: 'account@tovra.local',
      displayName: 'Account Name',
      activeRole: 'company-admin',
      activeSubrole: '',
    });
    expect(fromAccount.roles).toBeUndefined();
  });

  it.each([
    { claim: false, accountFlag: true, expected: false },
    { claim: true, accountFlag: false, expected: true },
    { claim: undefined, accountFlag: true, expected: true },
    { claim: undefined, accountFlag: false, expected: false },
  ])('email_verified claim $claim with account flag $accountFlag gives $expected', ({ claim, accountFlag, expected }) => {
    const claims = claim === undefined ? {} : { email_verified: claim };
    expect(sessionUserFromClaims({ ...account, emailVerified: accountFlag }, claims).emailVerified).toBe(expected);
  });

  it('leaves every text empty when neither claims nor account carry it', () => {
    const user = sessionUserFromClaims({ uid: '', email: null, displayName: null, phoneNumber: null, emailVerified: false }, {});
    expect([user.uid, user.email, user.displayName, user.phoneNumber, user.activeRole]).toEqual(['', '', '', '', '']);
  });
});
