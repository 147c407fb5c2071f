import { describe, expect, it } from 'vitest';
import { otherAccounts, searchRelation, searchResultLine, searchResultName } from './partnerMatching';

const result = { auth: { uid: 'u1', email: 'Pat@X.io', displayName: '', customClaims: { role: 'company-admin', code: 'COA-1003' } } };

describe('search results against the relationship lists', () => {
  it.each([
    ['linked by uid wins over an incoming request', { linked: [{ id: 'a', uid: 'u1' }], outgoing: [], incoming: [{ id: 'b', uid: 'u1' }] }, 'linked'],
    ['linked by e-mail in any case', { linked: [{ id: 'a', email: 'pat@x.io' }], outgoing: [], incoming: [] }, 'linked'],
    ['a request sent', { linked: [], outgoing: [{ id: 'a', uid: 'u1' }], incoming: [{ id: 'b', uid: 'u1' }] }, 'sent'],
    ['an incoming request', { linked: [{ id: 'a', uid: 'u2', email: '' }], outgoing: [], incoming: [{ id: 'b', email: 'PAT@x.io' }] }, 'incoming'],
    ['nothing related', { linked: [{ id: 'a', uid: 'u2' }], outgoing: [], incoming: [] }, 'none'],
  ])('%s', (_case, lists, relation) => {
    expect(searchRelation(result, lists)).toBe(relation);
  });

  it('drops the company itself and accounts without uid', () => {
    expect(otherAccounts([result, { auth: { uid: 'self' } }, { auth: {} }], 'self')).toEqual([result]);
    expect(otherAccounts([{ auth: { uid: 'self' } }], 'self')).toEqual([]);
  });

  it('names a result card', () => {
    expect(searchResultName({ ...result, profiles: [{ data: { name: 'Hudson Crown' } }] })).toBe('Hudson Crown');
    expect(searchResultName(result)).toBe('Pat@X.io');
    expect(searchResultName({})).toBe('Partner');
    expect(searchResultLine(result)).toBe('Company Admin · COA-1003');
  });
});
