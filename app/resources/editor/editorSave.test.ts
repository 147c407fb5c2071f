import { describe, expect, it } from 'vitest';
import { resourceDefinition } from '../catalog/catalog';
import type { ResourceDefinition } from '../catalog/resourceTypes';
import { planResourceSave } from '../repository/resourceSavePlan';
import { fillFormState } from './editorFormState';
import { formForSaving, newVehicleId, withoutLocalMembers } from './editorSave';
import { referenceOptions } from './editorOptions';
import { serviceTypeFromJobType } from './editorReactions';

const definitionOf = (key: string) => resourceDefinition(key) as ResourceDefinition;
const context = { companyUid: 'company-1', nowMilliseconds: 0 };

describe('the form handed to the repository', () => {
  it('stores an override with the referenced profiles and the schedule in the profile zone', () => {
    const definition = definitionOf('overrides');
    const newYork = { id: 'ny', name: 'NYC Limo', timeZone: 'America/New_York' };
    const state = {
      ...fillFormState(definition, null),
      name: 'Spring rush',
      type: 'percentage',
      value: '10',
      companyProfiles: ['ny', 'gone'],
      startDatetime: '2024-03-10',
      endDatetime: '2024-03-10',
      startTime: '07:00',
      endTime: '09:30',
      repeatEvery: [5, 0, 0],
      geofenced: true,
      geofenceType: 'pu-do',
      fence: 'fence-1',
    };
    const form = formForSaving({ definition, state, record: null, optionRecords: { companyProfiles: [newYork] } });
    const plan = planResourceSave(definition, '', null, form, { ...context, nextOrder: 3 });
    expect(plan.kind).toBe('add');
    const stored = plan.kind === 'add' ? plan.record : {};
    expect(stored).toMatchObject({
      companyProfiles: [newYork, { id: 'gone' }],
      companyProfile: newYork,
      convertedStartDateTime: Date.parse('2024-03-10T05:00:00Z') / 1000,
      convertedEndDateTime: Date.parse('2024-03-11T03:59:59Z') / 1000,
      startTime: '07:00',
      endTime: '09:30',
      repeatEvery: [0, 5],
      value: 10,
      geofenced: true,
      geofenceType: 'pu-do',
      fence: 'fence-1',
      order: 3,
    });
  });

  it('keeps a stored profile copy when the profile is no longer among the options', () => {
    const definition = definitionOf('taxes');
    const record = { id: 't1', companyProfiles: [{ id: 'old', name: 'Old profile', timeZone: 'UTC' }] };
    const state = fillFormState(definition, record);
    expect(state['companyProfiles']).toEqual(['old']);
    expect(formForSaving({ definition, state, record, optionRecords: { companyProfiles: [] } })['companyProfiles']).toEqual(record.companyProfiles);
  });

  it('sends a merchant account without a secret when the field is left blank', () => {
    const definition = definitionOf('merchantAccounts');
    const record = { id: 'm1', name: 'Main', gateway: 'Stripe', public: 'pk', secretLast4: '4242' };
    const state = fillFormState(definition, record);
    const plan = planResourceSave(definition, 'm1', record, formForSaving({ definition, state, record, optionRecords: {} }), context);
    expect(plan.kind === 'api' && plan.body).toEqual({ account: expect.not.objectContaining({ secret: expect.anything() }), user: 'company-1' });
    const replaced = planResourceSave(definition, 'm1', record, { ...state, secret: '  sk_new ' }, context);
    expect(replaced.kind === 'api' && replaced.body['secret']).toBe('sk_new');
  });

  it('drops the members that exist only while editing', () => {
    expect(withoutLocalMembers({ fh1: { fileName: 'a.pdf', __file: {}, __preview: 'blob:x' }, list: [{ name: 'n', __key: 'k' }] })).toEqual({
      fh1: { fileName: 'a.pdf' },
      list: [{ name: 'n' }],
    });
  });

  it('names a new vehicle after itself', () => {
    expect(newVehicleId('Mr. Limo 7', () => 0.5)).toBe('Mr-Limo-7-iiiiiiii');
    expect(newVehicleId('  ', () => 0)).toBe('vehicle-00000000');
  });
});

describe('reference options and job types', () => {
  it('puts stand-by options for lost references first', () => {
    const fence = definitionOf('taxes').fields.find((descriptor) => descriptor.key === 'fence')!;
    const base = definitionOf('vehicleTypes').fields.find((descriptor) => descriptor.key === 'base')!;
    expect(referenceOptions(fence, [{ id: 'f1', code: 'JFK', name: 'Airport' }, { id: 'f2', code: '', name: '' }], 'f1')).toEqual([
      { value: 'f1', label: 'JFK | Airport', subtitle: 'f1' },
      { value: 'f2', label: 'f2', subtitle: 'f2' },
    ]);
    expect(referenceOptions(base, [{ id: 'sedan', name: 'Sedan' }], 'deleted-van')[0]).toEqual({
      value: 'deleted-van',
      label: 'Unavailable base vehicle type (deleted-van)',
      subtitle: 'Stored reference',
      missing: true,
    });
  });

  it.each([
    [{ jobType: 'h', hourlyMinHours: null }, { type: 'Hourly', hourlyMinHours: 1 }],
    [{ jobType: 'h', hourlyMinHours: '3' }, { type: 'Hourly', hourlyMinHours: '3' }],
    [{ jobType: 'p', hourlyMinHours: 4 }, { type: 'Point to point', hourlyMinHours: null }],
    [{ jobType: 'unknown', hourlyMinHours: 4 }, null],
  ])('job type %j', (state, expected) => {
    const jobTypes = [{ id: 'h', type: 'Hourly' }, { id: 'p', type: 'Point to point' }];
    expect(serviceTypeFromJobType(state, jobTypes)).toEqual(expected);
  });
});
