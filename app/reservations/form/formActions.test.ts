import { describe, expect, it } from 'vitest';
import {
  assignmentModeText,
  defaultPassengers,
  driverStatusTone,
  durationChoices,
  guestPassenger,
  localEmailCheck,
  offeredAddOns,
  promoCodeProblem,
  promoState,
  readEmailCheck,
  stepAddOn,
} from './formActions';

describe('add-ons', () => {
  const company = [
    { id: 'water', name: 'Water', price: '2.5' },
    { id: 'wifi', name: 'Wi-Fi', price: 10, enabled: false },
  ];

  it('the vehicle offers its own add-ons when it has some, else the enabled company ones', () => {
    expect(offeredAddOns({ rates: { addons: [{ name: 'Flowers', price: 40 }] } }, company).map(({ id, name, price }) => ({ id, name, price }))).toEqual([{ id: '0', name: 'Flowers', price: 40 }]);
    expect(offeredAddOns({ rates: { addons: [] } }, company).map((addOn) => [addOn.id, addOn.price])).toEqual([['water', 2.5]]);
  });

  it('stepping adds a copy, counts, and removes at 0', () => {
    const [water] = offeredAddOns(null, company);
    const once = stepAddOn([], water!, 1);
    const twice = stepAddOn(once, water!, 1);
    expect(twice).toEqual([{ ...water, qty: 2 }]);
    expect(stepAddOn(stepAddOn(twice, water!, -1), water!, -1)).toEqual([]);
    expect(stepAddOn([], water!, -1)).toEqual([]);
  });
});

describe('promo codes', () => {
  it.each([
    [[], '  ', 'Promo code is required.'],
    [['SPRING'], 'spring ', 'Promo code is already added.'],
    [['SPRING'], 'vip', ''],
  ])('%j + %j', (codes, typed, problem) => {
    expect(promoCodeProblem(codes, typed)).toBe(problem);
  });

  it.each([
    [null, true, 'Checking'],
    [null, false, 'Pending'],
    [{ validPromoCodes: [{ code: 'vip' }] }, false, 'Applied'],
    [{ validPromoCodes: ['VIP'] }, false, 'Applied'],
    [{ validPromoCodes: [] }, false, 'Not applied'],
  ] as const)('%j', (fare, calculating, state) => {
    expect(promoState('VIP', fare as Record<string, unknown> | null, calculating)).toBe(state);
  });
});

it('hourly choices start at the minimum, 30 minutes apart', () => {
  const choices = durationChoices(90);
  expect(choices).toHaveLength(24);
  expect(choices.slice(0, 3).map((choice) => choice.label)).toEqual(['1h 30m', '2h', '2h 30m']);
  expect(durationChoices(30)[0]!.label).toBe('30m');
});

describe('passengers', () => {
  it.each([
    [{ firstName: 'Ada', lastName: 'Byron', email: '', phone: '' }, 'Guest first name, last name, and phone are required.'],
    [{ firstName: 'Ada', lastName: 'Byron', email: 'ada@example', phone: '1' }, 'Enter a valid guest email.'],
  ])('a guest %j is refused', (fields, error) => {
    expect(guestPassenger(fields)).toEqual({ error });
  });

  it('a guest is added trimmed and marked', () => {
    const added = guestPassenger({ firstName: ' Ada ', lastName: 'Byron', email: '', phone: ' +1 ' });
    expect(added).toMatchObject({ passenger: { firstName: 'Ada', phone: '+1', guest: true } });
    expect('passenger' in added && added.passenger.key).toMatch(/^guest-\d+-\d+$/);
  });

  it('loading selects the default passengers, else the first', () => {
    expect(defaultPassengers([{ id: 'a' }, { id: 'b', default: true }]).map((passenger) => passenger['id'])).toEqual(['b']);
    expect(defaultPassengers([{ id: 'a' }, { id: 'b' }]).map((passenger) => passenger['id'])).toEqual(['a']);
  });
});

describe('new-client e-mail check', () => {
  const clients = [{ id: 'c1', name: 'Hudson Media', email: 'desk@hudson.example' }];

  it('is not asked for a malformed e-mail, and a loaded client blocks', () => {
    expect(localEmailCheck('desk@hudson', clients)).toBeNull();
    expect(localEmailCheck(' DESK@hudson.example ', clients)).toEqual({ blocked: true, message: 'This email already belongs to Hudson Media. Choose the existing client instead.' });
    expect(localEmailCheck('new@example.com', clients)).toBe('ask');
  });

  it.each([
    ['no user', { exists: false }, 'individual', { blocked: false, message: 'Email is available for a new client.' }],
    ['a failure', null, 'individual', { blocked: false, message: 'Email is available for a new client.' }],
    ['a driver', { exists: true, isClient: false }, 'individual', { blocked: true, message: 'This user exists but does not have a compatible client role.' }],
    ['a client under data', { data: { exists: true, general: { name: 'Ann', lastname: 'Lee', phone: '+1' } } }, 'individual', { blocked: false, fill: { firstName: 'Ann', lastName: 'Lee', phone: '+1' } }],
    ['a company', { exists: true, isClient: true, general: { companyName: 'Acme' } }, 'corporate', { blocked: false, fill: { name: 'Acme', phone: '' } }],
  ] as const)('%s', (_name, answer, type, expected) => {
    expect(readEmailCheck(answer, type)).toMatchObject(expected);
  });
});

describe('driver assignment card', () => {
  it.each([
    ['Assigned', 'success'],
    ['Pre assigned', 'success'],
    ['Offered', 'warning'],
    ['On hold', 'warning'],
    ['Unassigned', 'danger'],
    ['Cancelled', 'danger'],
    ['Taken', 'neutral'],
  ])('%s is %s', (name, tone) => {
    expect(driverStatusTone(name)).toBe(tone);
  });

  it('names the assignment mode', () => {
    expect(assignmentModeText({ directAssignment: true, offers: [{}] })).toEqual({ mode: 'Direct assignment', offers: '1 active offer' });
    expect(assignmentModeText({ offers: [{}, {}] })).toEqual({ mode: 'Driver offers', offers: '2 active offers' });
    expect(assignmentModeText(null)).toEqual({ mode: 'Not started', offers: '0 active offers' });
  });
});
