import { describe, expect, it } from 'vitest';
import { emptyPassenger, passengerError, passengerFromRecord, removedPassengers, savePassenger, withDefaultPassenger, type Passenger } from './clientPassengers';
import { paymentMethodRow, toolsProfileId } from './paymentMethods';

const client = { type: 'individual', firstName: 'Ann', lastName: 'Lee', email: 'ann@example.com', phone: '+1 212 555 0100' };
const storedDefault = passengerFromRecord({ id: 's0', firstName: 'Old', lastName: 'Name', email: 'old@example.com', phone: '1', default: true, individual: true });
const colleague = passengerFromRecord({ id: 's1', firstName: 'Bo', lastName: 'Ray', email: 'bo@example.com', phone: '2' });

describe('default passenger', () => {
  it('a new individual client gets its own contact data as the first, default passenger', () => {
    const list = withDefaultPassenger([colleague], client);
    expect(list).toHaveLength(2);
    expect(list[0]).toEqual({ ...emptyPassenger(), firstName: 'Ann', lastName: 'Lee', email: 'ann@example.com', phone: '+1 212 555 0100', default: true, individual: true });
    expect(list[1]).toBe(colleague);
  });

  it('editing the client e-mail updates the stored default passenger in place, keeping its id', () => {
    const list = withDefaultPassenger([colleague, storedDefault], { ...client, email: 'new@example.com' });
    expect(list.map((passenger) => passenger.id)).toEqual(['s1', 's0']);
    expect(list[1]).toMatchObject({ id: 's0', email: 'new@example.com', firstName: 'Ann', default: true });
  });

  it('turning corporate removes the default passenger, which a save then reports as removed', () => {
    const stored = [storedDefault, colleague];
    const list = withDefaultPassenger(stored, { ...client, type: 'corporate' });
    expect(list).toEqual([colleague]);
    expect(removedPassengers(stored, list)).toEqual([storedDefault]);
    // Unsaved passengers have no id and are never reported.
    expect(removedPassengers([...stored, emptyPassenger()], stored)).toEqual([]);
  });

  it('keeps a single default when older data holds two', () => {
    const second = { ...colleague, default: true };
    const list = withDefaultPassenger([storedDefault, second], client);
    expect(list.filter((passenger) => passenger.default).map((passenger) => passenger.id)).toEqual(['s0']);
  });
});

describe('passenger dialog', () => {
  const valid: Passenger = { ...emptyPassenger(), email: 'a@b.co', firstName: 'A', lastName: 'B', phone: '3' };
  it.each([
    [emptyPassenger(), 'Complete: Email, Name, Lastname, Phone.'],
    [{ ...valid, lastName: '  ', phone: '' }, 'Complete: Lastname, Phone.'],
    [{ ...valid, email: 'a@b' }, 'Enter a valid passenger email.'],
    [{ ...valid, email: 'a b@c.d' }, 'Enter a valid passenger email.'],
    [{ ...valid, email: '@b.co' }, 'Enter a valid passenger email.'],
    [valid, ''],
  ])('checks %j', (passenger, expected) => {
    expect(passengerError(passenger)).toBe(expected);
  });

  it('appends a new passenger and replaces an edited one', () => {
    expect(savePassenger([colleague], valid, null)).toEqual([colleague, valid]);
    expect(savePassenger([colleague, storedDefault], valid, 0)).toEqual([valid, storedDefault]);
  });
});

describe('payment methods', () => {
  it.each([
    [{ card: { brand: 'visa', last4: '4242', exp_month: 3, exp_year: 2031 }, default: true, id: 'pm1' }, { key: 'pm1', title: 'visa •••• 4242', details: 'Exp 03/31', isDefault: true }],
    [{ brand: 'mastercard', last4: '4444', expMonth: 12, expYear: 2030, merchant: 'Main', docId: 'd', id: 'x' }, { key: 'd', title: 'mastercard •••• 4444', details: 'Exp 12/30 • Main', isDefault: false }],
    [{ cardBrand: 'amex', cardLast4: '0005', exp_month: 1, isDefault: true }, { key: 'method-0', title: 'amex •••• 0005', details: 'Saved payment method', isDefault: true }],
    [{ type: 'card' }, { key: 'method-0', title: 'card', details: 'Saved payment method', isDefault: false }],
    [{ last4: '1111' }, { key: 'method-0', title: 'Card •••• 1111', details: 'Saved payment method', isDefault: false }],
  ])('reads %j', (method, expected) => {
    expect(paymentMethodRow(method, 0)).toEqual(expected);
  });

  it.each([
    [{ companyProfile: 'p2' }, 'p2'],
    [{ companyProfile: { id: 'p3' } }, 'p3'],
    [{ companyProfile: null }, 'p1'],
  ])('tools act for the profile of %j', (edited, expected) => {
    expect(toolsProfileId(edited, [{ id: 'p1' }, { id: 'p2' }])).toBe(expected);
  });

  it('has no profile without profiles', () => {
    expect(toolsProfileId({}, [])).toBe('');
  });
});
