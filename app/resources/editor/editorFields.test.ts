import { describe, expect, it } from 'vitest';
import { resourceDefinition } from '../catalog/catalog';
import type { FormState, ResourceDefinition } from '../catalog/resourceTypes';
import { fieldTitle, gridFields, missingFields, visibleFields, type EditorContext } from './editorFields';
import { fillFormState } from './editorFormState';
import { validateForSave } from './editorValidation';

function context(key: string, changes: FormState = {}, record: Record<string, unknown> | null = null, more: Partial<EditorContext> = {}): EditorContext {
  const definition = resourceDefinition(key) as ResourceDefinition;
  return { definition, state: { ...fillFormState(definition, record), ...changes }, record, editing: record !== null, ...more };
}

const keys = (fields: { key: string }[]) => fields.map((descriptor) => descriptor.key);

describe('visible, grid and missing fields by kind', () => {
  it.each([
    ['a new tax', 'taxes', {}, ['name', 'type', 'value', 'percentageType', 'companyProfiles', 'taxable', 'showChargeAtTheEnd', 'enabled', 'geofenced'], ['name', 'type', 'value']],
    [
      'a geofenced tax without trigger type',
      'taxes',
      { name: 'Toll', type: 'fixed', value: '3', geofenced: true },
      ['name', 'type', 'value', 'percentageType', 'companyProfiles', 'taxable', 'showChargeAtTheEnd', 'enabled', 'geofenced', 'geofenceType'],
      ['geofenceType'],
    ],
    [
      'a geofenced percentage tax with trigger type',
      'taxes',
      { name: 'Toll', type: 'percentage', value: '3', geofenced: true, geofenceType: 'through' },
      ['name', 'type', 'value', 'percentageType', 'companyProfiles', 'taxable', 'showChargeAtTheEnd', 'enabled', 'geofenced', 'geofenceType', 'fence'],
      ['percentageType', 'fence'],
    ],
    ['a bonus with only an end date', 'bonuses', { name: 'B', code: 'B1', type: 'fixed', value: 5, endDatetime: '2024-05-01' }, null, ['startDatetime']],
    ['an hourly service type', 'serviceTypes', { type: 'Hourly' }, ['name', 'type', 'jobType', 'vehicleType', 'hourlyMinHours', 'taxSettings.saleTax', 'taxSettings.creditCardFee', 'taxSettings.taxes'], ['name', 'jobType', 'vehicleType', 'hourlyMinHours']],
    ['a PayFlow merchant account', 'merchantAccounts', { name: 'PF', gateway: 'Paypal PayFlow Pro' }, ['name', 'gateway', 'credentials.partner', 'credentials.vendor', 'credentials.username', 'credentials.password', 'supportedCurrencies', 'default', 'active'], ['credentials.partner', 'credentials.vendor', 'credentials.username', 'credentials.password']],
    ['a new Stripe account', 'merchantAccounts', { name: 'S', public: 'pk_test' }, null, ['secret']],
    ['a driver community', 'communities', { name: 'Drivers', role: 'driver' }, ['name', 'role', 'subrole', 'vehicleType', 'dispatchers'], ['vehicleType']],
    ['an override', 'overrides', { name: 'Rush', type: 'fixed', value: 5 }, [], ['companyProfiles']],
    ['a vehicle type with a base', 'vehicleTypes', { type: 'Van', passengers: 8, luggage: 4, base: 'van' }, null, ['pictures']],
    ['a new vehicle without pictures', 'fleet', { name: 'Car', base: 'x', passengers: 3, luggage: 2, 'mainInfo.plate': 'P', 'mainInfo.brand': 'B', 'mainInfo.carModel': 'M', 'mainInfo.year': 2020, 'mainInfo.color': 'Black' }, null, []],
    ['a new geofence', 'geofences', { name: 'JFK', code: 'JFK' }, ['name', 'code', 'pathText'], ['pathText']],
  ])('%s', (_name, key, changes, grid, missing) => {
    const editor = context(key, changes);
    if (grid) expect(keys(gridFields(editor))).toEqual(grid);
    expect(keys(missingFields(editor))).toEqual(missing);
  });

  it('never shows hidden fields or the manual order', () => {
    const shown = keys(visibleFields(resourceDefinition('geofences')!, context('geofences').state));
    expect(shown).not.toContain('center.lat');
    expect(shown).not.toContain('order');
  });

  it('draws the community fields by tab', () => {
    const changes = { name: 'Team', role: 'driver' };
    expect(keys(gridFields(context('communities', changes, null, { communityTab: 'dispatchers' })))).toEqual(['dispatchers']);
    expect(keys(gridFields(context('communities', changes, null, { communityTab: 'users' })))).toEqual([]);
  });

  it('keeps vehicle pictures in the grid only while no gallery draws them', () => {
    expect(keys(gridFields(context('vehicleTypes')))).toContain('pictures');
    expect(keys(gridFields(context('vehicleTypes', {}, null, { panelKeys: ['pictures'] })))).not.toContain('pictures');
    const fleet = keys(gridFields(context('fleet', {}, null, { panelKeys: ['pictures', 'order'] })));
    expect(fleet).toContain('name');
    expect(fleet).not.toContain('pictures');
    expect(fleet).not.toContain('order');
  });

  it('asks an existing vehicle for a picture, and counts the gallery when one is given', () => {
    const vehicle = { id: 'v1', name: 'Car', base: 'x', passengers: 3, luggage: 2, mainInfo: { plate: 'P', brand: 'B', carModel: 'M', year: 2020, color: 'Black' } };
    expect(keys(missingFields(context('fleet', {}, vehicle)))).toEqual(['pictures']);
    expect(keys(missingFields(context('vehicleTypes', { type: 'Van', passengers: 8, luggage: 4, base: 'van' }), 2))).toEqual([]);
  });
});

describe('titles and the stored secret', () => {
  it.each([
    ['merchantAccounts', 'secret', { gateway: 'Stripe' }, null, 'Secret key *'],
    ['merchantAccounts', 'secret', { gateway: 'Stripe' }, { id: 'm1', secretLast4: '4242' }, 'Replace secret key'],
    ['overrides', 'repeatEvery', {}, null, 'Days of week'],
    ['taxes', 'fence', { geofenced: true, geofenceType: 'pu-do' }, null, 'Geofence *'],
    ['bonuses', 'startDatetime', {}, null, 'Start date'],
  ])('%s %s', (key, fieldKey, changes, record, title) => {
    const editor = context(key, changes, record);
    expect(fieldTitle(editor, editor.definition.fields.find((descriptor) => descriptor.key === fieldKey)!)).toBe(title);
  });

  it('never puts a stored secret back into the form, and saves with it blank', () => {
    const record = { id: 'm1', name: 'Main', gateway: 'Stripe', public: 'pk_live', secret: 'sk_live_stored', secretLast4: 'ored' };
    const editor = context('merchantAccounts', {}, record);
    expect(editor.state['secret']).toBe('');
    expect(JSON.stringify(editor.state)).not.toContain('sk_live_stored');
    expect(validateForSave(editor)).toEqual({ ok: true });
  });
});

describe('validation order', () => {
  it.each([
    ['taxes', { name: 'Toll', type: 'fixed', value: 2, geofenced: true }, 'Complete: Geofence trigger type.', ['geofenceType']],
    ['overrides', { name: 'Rush', type: 'fixed', value: 5 }, 'Complete: Company.', ['companyProfiles']],
    ['vehicleTypes', {}, 'Complete: Name, Passengers, Luggage, Base vehicle type, Vehicle images.', ['type', 'passengers', 'luggage', 'base', 'pictures']],
    ['serviceTypes', { name: 'Hourly', jobType: 'j', vehicleType: ['v'], type: 'Hourly', hourlyMinHours: '0' }, 'Minimum hours must be greater than zero for an hourly service.', ['hourlyMinHours']],
    ['communities', { name: 'Team', role: 'dispatcher' }, 'Select at least one user for this community.', []],
  ])('%s', (key, changes, message, invalidKeys) => {
    expect(validateForSave(context(key, changes))).toMatchObject({ ok: false, message, invalidKeys });
  });

  it('sends a community to the tab of what is missing', () => {
    expect(validateForSave(context('communities', { name: '' }))).toMatchObject({ communityTab: 'general' });
    expect(validateForSave(context('communities', { name: 'Team' }), { communityMembers: { error: 'Members failed to load.', count: 0 } })).toMatchObject({
      message: 'Members failed to load.',
      communityTab: 'users',
    });
  });

  it.each([
    ['ops@limo', 'Enter a valid notification email.'],
    ['ops@@limo.test', 'Enter a valid notification email.'],
    ['ops@limo.test', 'Choose at least one available service type.'],
  ])('checks a company profile notification address %s', (mailList, message) => {
    const profile = { name: 'Limo', address: 'A', phones: ['1'], timeZone: 'UTC', saleTax: 1, creditCardFee: 1, smsPhoneTarget: '1', licenses: ['L'], serviceTypes: ['gone'], vehicleTypes: ['v'], leadTime: 1, editionLeadTime: 1, cancelationLeadTime: 1, 'webwidget.termsUrl': 't', 'webwidget.websiteDomain': 'd' };
    const result = validateForSave(context('companyProfiles', { ...profile, mailList }), { loadedOptionIds: { serviceTypes: ['s'], vehicleTypes: ['v'] } });
    expect(result).toMatchObject({ ok: false, message });
  });
});
