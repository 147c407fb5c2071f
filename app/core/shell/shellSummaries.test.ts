import { beforeEach, describe, expect, it } from 'vitest';
import { sessionUserFromClaims } from '../session/sessionUser';
import { accountInitials, accountRoleText, shownAccountName, uniqueUserCode } from './accountSummary';
import { clearPageContext, pageContext, setPageContext } from './pageContext';
import { syncIndicatorView } from './syncIndicator';

const user = (claims: Record<string, unknown>, displayName: string | null = null) =>
  sessionUserFromClaims({ uid: 'u1', email: 'a@b.c', displayName, phoneNumber: null, emailVerified: true }, claims);

describe('account summary', () => {
  it.each([
    [user({}, 'Ada Lovelace King'), 'Northline Cars', 'Ada Lovelace King', 'AL'],
    [user({}), 'northline cars', 'northline cars', 'NC'],
    [user({}), '', 'Company administrator', 'CA'],
    [null, '', 'Company administrator', 'CA'],
  ])('shows %#', (sessionUser, profileName, shown, initials) => {
    const name = shownAccountName(sessionUser, profileName);
    expect(name).toBe(shown);
    expect(accountInitials(name)).toBe(initials);
  });

  it.each([
    [{ activeRole: 'company-admin', activeSubrole: 'owner' }, 'owner company-admin'],
    [{ role: 'company-admin' }, 'company-admin'],
    [{}, 'company-admin'],
  ])('role text for %j is %s', (claims, text) => {
    expect(accountRoleText(user(claims))).toBe(text);
  });

  it.each([
    ['DOC-7', { code: 'CLAIM-1' }, 'DOC-7'],
    [undefined, { code: 'CLAIM-1' }, 'CLAIM-1'],
    ['', {}, ''],
  ])('user code from document %j and claims %j', (documentCode, claims, code) => {
    expect(uniqueUserCode(documentCode, user(claims))).toBe(code);
  });
});

describe('sync indicator', () => {
  it.each([
    [{ resourcesLoading: false, phase: 'idle', pending: 0, lastError: '' }, null],
    [{ resourcesLoading: true, phase: 'idle', pending: 0, lastError: '' }, { label: 'Syncing', enabled: false }],
    [{ resourcesLoading: false, phase: 'syncing', pending: 2, lastError: '' }, { label: 'Syncing 2', tooltip: 'Syncing 2', enabled: false }],
    [
      { resourcesLoading: false, phase: 'error', pending: 0, lastError: 'Unable to save the reservation.' },
      { icon: 'sync_problem', label: 'Sync failed', tooltip: 'Unable to save the reservation. Click to dismiss.', enabled: true },
    ],
    [
      { resourcesLoading: false, phase: 'error', pending: 0, lastError: '' },
      { tooltip: 'Workspace synchronization failed. Click to dismiss.' },
    ],
    [{ resourcesLoading: false, phase: 'synced', pending: 0, lastError: '' }, { icon: 'cloud_done', label: 'Synced', enabled: true }],
  ] as const)('%j', (input, expected) => {
    const view = syncIndicatorView(input);
    if (expected === null) expect(view).toBeNull();
    else expect(view).toMatchObject(expected);
  });
});

describe('page context', () => {
  beforeEach(() => clearPageContext());

  it('is cleared by its own page only', () => {
    setPageContext('/reservations/abc', '#1042');
    clearPageContext('/reservations/xyz');
    expect(pageContext).toEqual({ path: '/reservations/abc', detailLabel: '#1042' });
    clearPageContext('/reservations/abc');
    expect(pageContext).toEqual({ path: '', detailLabel: '' });
  });
});
