import { describe, expect, it } from 'vitest';
import { completenessByUid, driverCompleteness } from './driverCompleteness';

const vehicle = {
  name: 'Escalade',
  passengers: 6,
  luggage: 4,
  base: 'suv',
  mainInfo: { plate: 'T1', brand: 'Cadillac', carModel: 'Escalade', year: 2022, color: 'Black' },
  pictures: ['https://x/p.jpg'],
};
const licence = { number: 'L1', expiration: '2030-01-01', driverLicensePicture: 'https://x/l.jpg' };
const complete = {
  general: { name: 'Nadia', lastname: 'Costa', email: 'n@x.io', phone: '+1', displayName: 'Nadia Costa' },
  vehicles: ['suv'],
  dmv: licence,
  tlc: { number: 'T1', expiration: '2030-01-01', storage: 'https://x/t.pdf' },
  taxInfo: { classification: 'LLC', address: '1 Main', city: 'NYC', state: 'NY', zip: '10001' },
};

describe('driverCompleteness', () => {
  it.each([
    ['an empty profile', {}, [], [], { total: 19, pending: 19, percent: 0 }],
    ['a complete profile with two vehicles', complete, [vehicle, vehicle], ['Queens'], { total: 39, pending: 0, percent: 100 }],
    [
      'blank texts and a vehicle without pictures or plate',
      { ...complete, general: { ...complete.general, phone: '  ' } },
      [{ ...vehicle, pictures: [], mainInfo: { ...vehicle.mainInfo, plate: '' } }],
      ['Queens'],
      { total: 29, pending: 3, percent: 90 },
    ],
    ['no areas, vehicles list or fleet', { ...complete, vehicles: [] }, [], [], { total: 19, pending: 3, percent: 84 }],
  ])('scores %s', (_case, profile, fleet, areas, expected) => {
    expect(driverCompleteness(profile, fleet, areas)).toEqual(expected);
  });

  it('maps the validation answer by uid and skips entries without one', () => {
    const map = completenessByUid([{ uid: 'a', userProfile: complete, fleet: [vehicle], areas: ['x'] }, { userProfile: {} }, { uid: 'b' }]);
    expect([...map.keys()]).toEqual(['a', 'b']);
    expect(map.get('a')).toEqual({ total: 29, pending: 0, percent: 100 });
    expect(map.get('b')?.percent).toBe(0);
    expect(completenessByUid('nothing').size).toBe(0);
  });
});
