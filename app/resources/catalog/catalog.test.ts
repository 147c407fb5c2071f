import { describe, expect, it } from 'vitest';
import { RESOURCE_KEYS, resourceCatalog, resourceDefinition } from './catalog';
import { isFieldRequired, isFieldShown } from './conditions';
import { optionQuery } from '../pickers/optionSources';
import type { FieldDescriptor, FormState, ResourceKey } from './resourceTypes';

function fieldOf(kind: ResourceKey, key: string): FieldDescriptor {
  const found = resourceCatalog[kind].fields.find((descriptor) => descriptor.key === key);
  if (!found) throw new Error(`no field ${key} in ${kind}`);
  return found;
}

describe('resource catalog', () => {
  it('holds the twelve kinds, each under its own key, with its list properties', () => {
    expect(RESOURCE_KEYS).toEqual([
      'clients', 'communities', 'addons', 'vehicleTypes', 'fleet', 'serviceTypes',
      'companyProfiles', 'merchantAccounts', 'geofences', 'taxes', 'bonuses', 'overrides',
    ]);
    for (const key of RESOURCE_KEYS) expect(resourceCatalog[key].key).toBe(key);
    expect(
      RESOURCE_KEYS.map((key) => {
        const d = resourceCatalog[key];
        return [key, d.collection, d.orderBy ?? '-', d.listenUnordered ?? false, d.saveStrategy ?? '-', d.fields.length];
      }),
    ).toEqual([
      ['clients', 'clients', '-', false, 'clients-api', 7],
      ['communities', 'communities', 'name', false, '-', 5],
      ['addons', 'add-ons', 'order', false, '-', 2],
      ['vehicleTypes', 'vehicle-types', 'order', false, '-', 8],
      ['fleet', 'fleet', 'order', false, '-', 15],
      ['serviceTypes', 'service-types', 'order', false, '-', 9],
      ['companyProfiles', 'company-profiles', 'order', true, 'company-profile-api', 37],
      ['merchantAccounts', 'merchant-accounts', 'order', false, 'merchant-api', 12],
      ['geofences', 'geofences', 'order', true, '-', 7],
      ['taxes', 'taxes', 'order', false, '-', 12],
      ['bonuses', 'bonuses', 'order', false, '-', 13],
      ['overrides', 'overrides', 'order', false, '-', 19],
    ]);
  });

  it('knows no other keys, not even inherited ones', () => {
    for (const key of ['', 'unknown', 'toString', '__proto__', undefined, null]) {
      expect(resourceDefinition(key)).toBeUndefined();
    }
    expect(resourceDefinition('fleet')?.title).toBe('Fleet');
  });

  it('cannot be changed by a caller', () => {
    const defaults = resourceCatalog.vehicleTypes.defaults as { rates: { distance: unknown[] } };
    expect(() => defaults.rates.distance.push(1)).toThrow();
    expect(resourceCatalog.vehicleTypes.defaults).toMatchObject({ rates: { base: { price: null, includedMiles: null } } });
  });

  it('keeps the trigger vocabularies apart per kind', () => {
    const values = (kind: ResourceKey) =>
      (fieldOf(kind, 'geofenceType').options ?? []).map((option) => (typeof option === 'string' ? option : option.value));
    expect(values('taxes')).toEqual(['pu-do', 'through']);
    expect(values('bonuses')).toEqual(['pu', 'do']);
    expect(values('overrides')).toEqual(['pu', 'do', 'pu-do']);
  });
});

describe('field conditions in the catalog', () => {
  const cases: [ResourceKey, string, FormState, boolean, boolean][] = [
    // kind, field, form state, shown, required
    ['communities', 'vehicleType', { role: 'driver' }, true, true],
    ['communities', 'vehicleType', { role: 'dispatcher' }, false, false],
    ['serviceTypes', 'hourlyMinHours', { type: 'Hourly' }, true, true],
    ['serviceTypes', 'hourlyMinHours', { type: 'hourly' }, false, false],
    ['merchantAccounts', 'secret', { gateway: 'Stripe' }, true, true],
    ['merchantAccounts', 'credentials.vendor', { gateway: 'Stripe' }, false, false],
    ['merchantAccounts', 'credentials.password', { gateway: 'Paypal PayFlow Pro' }, true, true],
    ['taxes', 'percentageType', { type: 'fixed' }, true, false],
    ['taxes', 'percentageType', { type: 'percentage' }, true, true],
    ['taxes', 'fence', { geofenced: true, geofenceType: 'through' }, true, true],
    ['taxes', 'fence', { geofenced: true, geofenceType: '' }, false, false],
    ['taxes', 'fence', { geofenced: 'true', geofenceType: 'through' }, false, false],
    ['taxes', 'geofenceType', { geofenced: true }, true, true],
    ['bonuses', 'startDatetime', { endDatetime: '2025-05-01' }, true, true],
    ['bonuses', 'startDatetime', { endDatetime: null }, true, false],
    ['bonuses', 'endDatetime', { startDatetime: '' }, true, false],
    ['overrides', 'companyProfiles', {}, true, true],
    ['overrides', 'convertedStartDateTime', {}, false, false],
    ['fleet', 'documents', {}, false, false],
    ['addons', 'order', {}, false, false],
  ];
  it.each(cases)('%s.%s with %j: shown %s, required %s', (kind, key, state, shown, required) => {
    const descriptor = fieldOf(kind, key);
    expect(isFieldShown(descriptor, state)).toBe(shown);
    expect(isFieldRequired(descriptor, state)).toBe(required);
  });
});

describe('option sources in the catalog', () => {
  const cases: [ResourceKey, string, object][] = [
    ['communities', 'vehicleType', { scope: 'global', collection: 'vehicle-types', orderBy: 'order' }],
    ['communities', 'dispatchers', { scope: 'tenant', collection: 'linked-users' }],
    ['vehicleTypes', 'base', { scope: 'global', collection: 'vehicle-types', orderBy: 'order' }],
    ['fleet', 'base', { scope: 'tenant', collection: 'vehicle-types', orderBy: 'order' }],
    ['serviceTypes', 'jobType', { scope: 'global', collection: 'job-types', orderBy: 'order' }],
    ['companyProfiles', 'merchantAccount', { scope: 'tenant', collection: 'merchant-accounts' }],
    ['taxes', 'companyProfiles', { scope: 'tenant', collection: 'company-profiles' }],
    ['bonuses', 'fence', { scope: 'tenant', collection: 'geofences', orderBy: 'name' }],
    ['overrides', 'serviceTypes', { scope: 'tenant', collection: 'service-types', orderBy: 'order' }],
  ];
  it.each(cases)('%s.%s queries %j', (kind, key, query) => {
    const source = fieldOf(kind, key).optionSource;
    expect(source && optionQuery(source)).toEqual(query);
  });

  it('names labels, value field, filters and object storage where the kinds need them', () => {
    expect(fieldOf('companyProfiles', 'dispatchers').optionSource).toEqual({
      collection: 'linked-users',
      scope: 'tenant',
      labelFields: ['displayName', 'name', 'email', 'uid'],
      valueField: 'uid',
      filters: [{ field: 'role', equals: 'dispatcher' }],
    });
    expect(fieldOf('vehicleTypes', 'base').optionSource?.labelFields).toEqual(['name', 'type']);
    expect(fieldOf('fleet', 'base').optionSource?.labelFields).toEqual(['type', 'name']);
    expect(fieldOf('taxes', 'fence').optionSource?.labelFields).toEqual(['code', 'name']);
    expect(fieldOf('overrides', 'companyProfiles')).toMatchObject({ referenceStorage: 'object', mirrorFirstTo: 'companyProfile' });
  });
});
