import { describe, expect, it } from 'vitest';
import {
  driversToValidate,
  enrollmentRequestBody,
  normalizedSearchQuery,
  requestAnswerBody,
  selfDescriptor,
  sharedInfoQuery,
  unlinkBody,
  validationBody,
  withdrawBody,
  type PartnerRecord,
  type SelfUser,
} from './partnerRequests';

const user: SelfUser = {
  uid: 'co-1',
  email: 'admin@tovra.local',
  activeRole: 'company-admin',
  activeSubrole: 'owner',
  claims: { code: 'TV-ABC' },
};
const now = Date.UTC(2025, 0, 5, 15, 4, 30);
const seconds = Math.floor(now / 1000);
const self = { email: 'admin@tovra.local', role: 'company-admin', subrole: 'owner', uid: 'co-1', code: 'TV-ABC', readed: false };

describe('partner request bodies', () => {
  it('describes the company by its session, with the code claim as text', () => {
    expect(selfDescriptor(user)).toEqual(self);
    expect(selfDescriptor({ ...user, claims: { code: 1003 } }, true)).toMatchObject({ code: '1003', readed: true });
    expect(selfDescriptor({ ...user, claims: {} }).code).toBe('');
  });

  it.each([
    ['active role and subrole', { activeRole: 'driver', role: 'x', activeSubrole: 'lead', code: 'COA-1' }, 'driver', 'lead'],
    ['plain role and subrole', { role: 'dispatcher', subrole: 'night', code: 'COA-1' }, 'dispatcher', 'night'],
    ['the first listed role', { roles: [{ slug: 'company-admin', subrole: { slug: 'owner' } }], code: 'COA-1' }, 'company-admin', 'owner'],
    ['nothing', { code: 'COA-1' }, '', ''],
  ])('sends an enrollment request with the receiver from %s', (_case, customClaims, role, subrole) => {
    const body = enrollmentRequestBody(user, { auth: { uid: 'u2', email: 'p@x.io', customClaims }, profiles: [{ data: { name: 'P' } }] }, now);
    expect(body).toEqual({
      receiver: { email: 'p@x.io', role, subrole, uid: 'u2', code: 'COA-1', profiles: [{ data: { name: 'P' } }] },
      sender: self,
      timestamp: seconds,
    });
  });

  it('answers, unlinks and withdraws with the record it acts on', () => {
    const record: PartnerRecord = { id: 'doc-9', uid: 'u9', email: 'd@x.io', code: 'D-9', role: 'driver', subrole: '', name: 'Dee', readed: false };
    expect(requestAnswerBody(user, record)).toEqual({ receiver: self, sender: record });
    expect(unlinkBody(user, record)).toEqual({
      executer: { ...self, docId: 'doc-9' },
      other: { uid: 'u9', email: 'd@x.io', code: 'D-9', role: 'driver' },
    });
    expect(withdrawBody(user, record, now)).toEqual({
      outgoingId: 'doc-9',
      receiver: { email: 'd@x.io', role: 'driver', subrole: '', uid: 'u9', code: 'D-9' },
      sender: self,
      timestamp: seconds,
    });
  });

  it('validates each driver once and never other roles or records without uid', () => {
    const records: PartnerRecord[] = [
      { id: '1', uid: 'a', role: 'Driver', email: 'a@x.io' },
      { id: '2', uid: 'b', role: 'dispatcher' },
      { id: '3', uid: 'a', role: 'driver', email: 'other@x.io' },
      { id: '4', role: 'driver' },
      { id: '5', uid: 'c', role: 'driver' },
    ];
    const drivers = driversToValidate(records);
    expect(drivers.map((record) => record.id)).toEqual(['1', '5']);
    expect(validationBody(user, drivers)).toEqual({
      claimer: { ...self, readed: true },
      requestedUsers: [
        { uid: 'a', email: 'a@x.io', role: 'driver' },
        { uid: 'c', email: '', role: 'driver' },
      ],
    });
  });

  it('asks for a shared profile with compact JSON texts in a fixed member order', () => {
    expect(sharedInfoQuery(user, { email: 'p@x.io', role: 'driver', uid: 'u2' })).toEqual({
      claimer: '{"uid":"co-1","role":"company-admin","email":"admin@tovra.local","code":"TV-ABC"}',
      requestedUser: '{"uid":"u2","role":"driver","email":"p@x.io"}',
    });
  });

  it.each([
    ['coa-1003', 'COA-1003'],
    ['  Someone@Example.COM ', 'someone@example.com'],
  ])('searches %j as %j', (query, sent) => {
    expect(normalizedSearchQuery(query)).toBe(sent);
  });
});
