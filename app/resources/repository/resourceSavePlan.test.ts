import { describe, expect, it } from 'vitest';
import { resourceCatalog } from '../catalog/catalog';
import { communityMemberChanges, memberKey, TOO_MANY_MEMBER_CHANGES } from './communityMembers';
import { planResourceSave, saveNeedsNumbering, savedIdFromResponse, type SaveContext } from './resourceSavePlan';

const context: SaveContext = { companyUid: 'u1', nowMilliseconds: 1_700_000_000_000, random: () => 0.5 };
const client = { type: 'individual', firstName: 'Ada', lastName: 'L', name: '', email: 'a@x.com', phone: '1', additionalPhone: '' };

describe('planResourceSave', () => {
  it('sends a new individual client with one default passenger, a corporate one with none', () => {
    const plan = planResourceSave(resourceCatalog.clients, '', null, client, context);
    expect(plan).toMatchObject({ kind: 'api', method: 'post', path: 'clients', id: '' });
    expect(plan.kind === 'api' && plan.body).toEqual({
      client: { ...client, companyProfile: null },
      passengers: [{ firstName: 'Ada', lastName: 'L', email: 'a@x.com', phone: '1', additionalPhone: '', default: true, individual: true }],
      adminUid: 'u1',
    });
    const corporate = planResourceSave(resourceCatalog.clients, '', null, { ...client, type: 'corporate' }, context);
    expect(corporate.kind === 'api' && corporate.body['passengers']).toEqual([]);
  });

  it('edits a client with the form passengers and the removed ones', () => {
    const plan = planResourceSave(resourceCatalog.clients, 'c9', { id: 'c9', passengers: [{ id: 'old' }] }, {
      ...client,
      __passengers: [{ id: 'p1' }],
      __removedPassengers: [{ id: 'p0' }],
    }, context);
    expect(plan).toMatchObject({
      kind: 'api',
      method: 'patch',
      path: 'clients',
      body: { passengers: [{ id: 'p1' }], removedPassengers: [{ id: 'p0' }], uid: 'u1', clientId: 'c9' },
    });
    expect(plan.kind === 'api' && plan.body['client']).not.toHaveProperty('__passengers');
  });

  it('creates a company profile with its areas and without covered-area rings, reading the new id', () => {
    const plan = planResourceSave(resourceCatalog.companyProfiles, '', null, { name: 'Main', __areas: [{ name: 'JFK' }] }, context);
    if (plan.kind !== 'api') throw new Error('expected a company API call');
    expect(plan.path).toBe('company-profiles/create');
    expect(plan.body['areas']).toEqual([{ name: 'JFK' }]);
    expect(plan.body['companyProfile']).toMatchObject({ coveredArea: { zoom: null, coordinates: { lat: null, lng: null } } });
    expect((plan.body['companyProfile'] as { coveredArea: object }).coveredArea).not.toHaveProperty('paths');
    expect(savedIdFromResponse(plan, { id: 42 })).toBe('42');
    expect(savedIdFromResponse(plan, {})).toBe('');
    const edit = planResourceSave(resourceCatalog.companyProfiles, 'p1', { id: 'p1' }, {}, context);
    expect(edit).toMatchObject({ path: 'company-profiles/update', body: { uid: 'u1', companyProfileId: 'p1' } });
  });

  it('never puts the merchant secret in the account, and sends it only when not blank', () => {
    const edit = planResourceSave(resourceCatalog.merchantAccounts, 'm1', { id: 'm1', secret: 'legacy' }, { name: 'Main', secret: '  sk_test  ' }, context);
    expect(edit).toMatchObject({ method: 'put', path: 'update-merchant/m1', body: { user: 'u1', secret: 'sk_test' } });
    expect(edit.kind === 'api' && edit.body['account']).not.toHaveProperty('secret');
    const create = planResourceSave(resourceCatalog.merchantAccounts, '', null, { name: 'Main', secret: '   ' }, context);
    expect(create).toMatchObject({ method: 'post', path: 'create-merchant' });
    expect(create.kind === 'api' && Object.keys(create.body)).toEqual(['account', 'user']);
  });

  it('writes direct kinds: numbered adds, named vehicles and field-path updates', () => {
    expect(saveNeedsNumbering(resourceCatalog.addons, '', null, { name: 'Water' })).toBe(true);
    expect(saveNeedsNumbering(resourceCatalog.addons, '', null, { name: 'Water', order: '3' })).toBe(false);
    expect(saveNeedsNumbering(resourceCatalog.addons, 'a1', null, { name: 'Water' })).toBe(false);
    expect(planResourceSave(resourceCatalog.addons, '', null, { name: 'Water' }, { ...context, nextOrder: 8 })).toEqual({
      kind: 'add',
      collection: 'users/u1/add-ons',
      record: { name: 'Water', order: 8 },
    });
    expect(planResourceSave(resourceCatalog.fleet, '', null, { __documentId: ' Van 7 ' }, context)).toMatchObject({
      kind: 'set',
      documentId: 'Van-7',
    });
    expect(planResourceSave(resourceCatalog.fleet, '', null, {}, context)).toMatchObject({
      documentId: 'vehicle-1700000000000-iiiiiii',
    });
    expect(planResourceSave(resourceCatalog.addons, 'a1', { id: 'a1' }, { name: ' Ice ', order: '2' }, context)).toEqual({
      kind: 'update',
      collection: 'users/u1/add-ons',
      documentId: 'a1',
      update: { name: 'Ice', order: 2 },
    });
  });
});

describe('community member changes', () => {
  const member = (uid: string, more: Record<string, unknown> = {}) => ({ uid, ...more });

  it('keys members by uid, id, code or email', () => {
    expect([member('u'), { id: 7 }, { code: ' c ' }, { email: 'e@x' }, {}].map(memberKey)).toEqual(['u', '7', 'c', 'e@x', '']);
  });

  it('adds and removes by key; members without a key never match', () => {
    const current = [member('a', { __groupDocumentId: 'g1' }), member('b', { __groupDocumentId: 'g2' }), { name: 'nokey', __groupDocumentId: 'g3' }];
    const desired = [member('b'), member('c', { __groupDocumentId: 'stale' }), { name: 'nokey' }];
    const changes = communityMemberChanges(current, desired);
    expect(changes.removals.map((m) => m.__groupDocumentId)).toEqual(['g1', 'g3']);
    expect(changes.additions).toEqual([member('c'), { name: 'nokey' }]);
  });

  it('accepts 500 changes and refuses 501', () => {
    const many = (count: number) => Array.from({ length: count }, (_, index) => member(`m${index}`));
    expect(communityMemberChanges([], many(500)).additions).toHaveLength(500);
    expect(() => communityMemberChanges(many(1), many(501).slice(1).concat(member('x')))).toThrow(TOO_MANY_MEMBER_CHANGES);
  });
});

/** Paths inside a value that hold `undefined`, which the Firestore SDK refuses to write. */
function undefinedPaths(value: unknown, path = ''): string[] {
  if (value === undefined) return [path || '(value)'];
  if (Array.isArray(value)) return value.flatMap((item, index) => undefinedPaths(item, `${path}[${index}]`));
  if (value !== null && typeof value === 'object') {
    return Object.entries(value).flatMap(([member, inner]) => undefinedPaths(inner, path ? `${path}.${member}` : member));
  }
  return [];
}

describe('plans never carry undefined members', () => {
  const direct = Object.values(resourceCatalog).filter((definition) => !definition.saveStrategy);
  it.each(direct.map((definition) => [definition.key, definition] as const))('%s', (_key, definition) => {
    // A form state whose every field is present but undefined, and a stored record with a stray undefined.
    const state = Object.fromEntries(definition.fields.map((field) => [field.key, undefined]));
    const existing = { id: 'r1', legacy: undefined, nested: { gone: undefined } };
    for (const plan of [
      planResourceSave(definition, '', null, state, { ...context, nextOrder: 3 }),
      planResourceSave(definition, '', existing, state, context),
      planResourceSave(definition, 'r1', existing, state, context),
    ]) {
      expect(undefinedPaths(plan)).toEqual([]);
    }
  });
});

describe('saving an existing individual client without the passengers panel', () => {
  // The server creates a passenger for every entry without an id: a default passenger sent on
  // every save would add one more each time.
  it('sends no new default passenger', () => {
    const stored = { id: 'c9', ...client };
    const plan = planResourceSave(resourceCatalog.clients, 'c9', stored, { ...client, phone: '2' }, context);
    expect(plan).toMatchObject({ kind: 'api', method: 'patch', body: { passengers: [], removedPassengers: [] } });
  });
});
