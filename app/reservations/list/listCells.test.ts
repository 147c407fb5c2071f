import { describe, expect, it } from 'vitest';
import { assignmentCard, buildAssignmentSummary } from './assignmentCard';
import {
  locationLines,
  passengerCell,
  paymentClass,
  reservationStatusOptions,
  statusTone,
  transactionSummary,
  tripStatusOptions,
  tripStatusText,
  vehicleName,
} from './listCells';

const statuses = [
  { id: 'r-conf', name: 'Confirmed', type: 'reservation' },
  { id: 'r-canc', name: 'Cancelled', type: 'reservation' },
  { id: 't-un', name: 'Unassigned', type: 'trip' },
  { id: 't-way', name: 'On the way', type: 'trip' },
  { id: 'd-acc', name: 'Accepted', type: 'driver' },
  { id: 'd-ass', name: 'Assigned', type: 'driver' },
  { id: 'd-off', name: 'Offered', type: 'driver' },
];

describe('list cells', () => {
  it('reads the route from the first member that yields a text, with fallbacks', () => {
    expect(
      locationLines({
        pu: { address: { formattedAddress: 'JFK' } },
        locations: { do: { location: { address: 'LGA' } } },
        stops: ['  Midtown ', {}],
      } as never),
    ).toEqual([
      { prefix: 'PU', text: 'JFK' },
      { prefix: 'ST1', text: 'Midtown' },
      { prefix: 'ST2', text: 'Location not specified' },
      { prefix: 'DO', text: 'LGA' },
    ]);
    expect(locationLines({}).map((line) => line.text)).toEqual(['Pickup not specified', 'Drop-off not specified']);
  });

  it.each([
    [{ passengers: [{ firstName: 'Ann', email: 'ann@x' }] }, { name: 'Ann', contact: 'ann@x' }],
    [{ passengers: ['junk'], passenger: { name: 'Bo' }, client: { phone: '555' } }, { name: 'Bo', contact: '555' }],
    [{ client: { firstName: 'Cy', lastName: 'Do' } }, { name: 'Cy Do', contact: '—' }],
  ])('passenger of %j', (record, expected) => {
    expect(passengerCell(record as never)).toEqual(expected);
  });

  it('names the vehicle from the object, else the catalog by the last path segment', () => {
    const catalog = [{ id: 'v1', name: 'Sedan' }];
    expect(vehicleName({ vehicleType: { type: 'SUV' } }, catalog)).toBe('SUV');
    expect(vehicleName({ vehicleType: { path: 'users/u/vehicle-types/v1' } } as never, catalog)).toBe('Sedan');
    expect(vehicleName({ vehicleTypeId: 'gone' }, catalog)).toBe('Unavailable vehicle type');
  });

  it.each([
    ['Paid', 'paid'],
    ['partially_paid', 'partially-paid'],
    ['Partial', 'partially-paid'],
    ['UNPAID', 'unpaid'],
    ['Refunded', 'neutral'],
  ])('payment class of %s', (label, expected) => {
    expect(paymentClass(label)).toBe(expected);
  });

  it.each([
    ['Unassigned', 'danger'],
    ['Pre-assigned', 'warning'],
    ['Quote Requested', 'warning'],
    ['Assigned', 'success'],
    ['Dropped off', 'success'],
    ['In progress', 'neutral'],
  ])('tone of %s', (label, tone) => {
    expect(statusTone(label)).toBe(tone);
  });

  it('counts every transaction and adds only the settled ones', () => {
    expect(transactionSummary({})).toBe('No transactions');
    expect(
      transactionSummary({
        transactions: [{ amount: 10.1 }, { paidAmount: '5' }, { amount: 99, status: 'Payment FAILED' }, { amount: 7, deleted: true }, { value: -2.05 }],
      } as never),
    ).toBe('5 transactions · 13.05');
  });

  it('offers the statuses of each type, an unknown current one first, and "Not started" for the trip', () => {
    expect(reservationStatusOptions('legacy', statuses).map((option) => option.label)).toEqual(['legacy', 'Confirmed', 'Cancelled']);
    expect(tripStatusOptions('t-way', statuses)).toEqual([
      { value: '', label: 'Not started' },
      { value: 't-un', label: 'Not started' },
      { value: 't-way', label: 'On the way' },
    ]);
    expect(tripStatusText('t-un', statuses)).toBe('Not started');
    expect(tripStatusText('t-way', statuses)).toBe('On the way');
  });
});

describe('assignment card', () => {
  it('counts accepted offers and finds the assigned driver in the newest assigned timeline entry', () => {
    const offers = [
      { id: 'o1', status: 'd-acc' },
      {
        id: 'o2',
        status: 'd-ass',
        timeline: [
          { status: 'Offered', userInCharge: { displayName: 'Old' } },
          { status: 'Assigned', userInCharge: { displayName: 'Dee', phone: '555' } },
          { status: 'Noted', userInCharge: { displayName: 'Dispatcher' } },
        ],
      },
    ];
    const summary = buildAssignmentSummary({}, offers, statuses);
    expect(summary.acceptedOffers).toBe(1);
    expect(summary.assignedDriver).toEqual({ displayName: 'Dee', phone: '555' });
    const card = assignmentCard({ driverStatus: 'd-ass', driverAmount: 45.5 }, summary, statuses);
    expect(card).toMatchObject({ state: 'Assigned', icon: 'verified', tone: 'success', amount: '$45.5', detail: 'amount', showPrimary: true });
    expect(card.tooltip).toBe('Status: Assigned\nCompliance: Legacy trip\nAccepted offers: 1\nDriver: Dee / 555\nDriver amount: $45.5');
  });

  it.each([
    [{ driverStatus: 'd-off', dispatchingBaseSnapshot: {} }, [], 'Offered', 'TLC verification required', 'Manage offers'],
    [{ driverStatus: null }, [], 'Pending review', 'Legacy trip', 'Manage'],
    [{ driverStatus: 'Unassigned', dispatchingBaseSnapshot: {}, driverAmount: 20 }, [{ tlcPreAssignmentVerification: {} }], 'Unassigned', 'TLC offer check recorded', 'Offer drivers'],
  ])('state and compliance of %j', (record, offers, state, complianceLabel, primary) => {
    const card = assignmentCard(record as never, buildAssignmentSummary(record as never, offers, statuses), statuses);
    expect([card.state, card.compliance.label, card.primaryLabel, card.amount]).toEqual([state, complianceLabel, primary, '']);
  });

  it('shows nothing under an assigned, TLC-checked trip without amount only when not verified', () => {
    const record = { driverStatus: 'd-ass', dispatchingBaseSnapshot: {}, directAssignment: true };
    const card = assignmentCard(record, buildAssignmentSummary(record, [], statuses), statuses);
    expect([card.detail, card.showPrimary, card.directLabel]).toEqual(['none', false, 'Direct assignment']);
    expect(assignmentCard({ ...record, tlcAssignmentSnapshot: {} }, undefined, statuses).detail).toBe('compliance');
  });
});
