import { describe, expect, it } from 'vitest';
import type { ReservationRecord, StatusRecord } from '../reservationRecord';
import { reservationPrice } from '../reservationDerived';
import {
  formStateToRecord,
  notificationChoices,
  readNotificationSwitches,
  recordToFormState,
  storedDuration,
  type FormConversions,
  type ResolvedPlaces,
} from './formRecord';
import { emptyResources, initialFormState, NEW_CLIENT_ID, type FormRecord, type FormResources, type ReservationFormState } from './formState';
import seeded from './testdata/seededReservations.json';

// Wall clocks through the platform's time-zone data; the instant search itself is the lookups'
// business and has its own tests, so this stand-in only handles unambiguous local times.
function wallClock(seconds: number, timeZone: string) {
  const parts = Object.fromEntries(
    new Intl.DateTimeFormat('en-CA', { timeZone, year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' })
      .formatToParts(new Date(seconds * 1000))
      .map((part) => [part.type, part.value]),
  );
  return { date: `${parts['year']}-${parts['month']}-${parts['day']}`, time: `${parts['hour']}:${parts['minute']}` };
}
const conversions: FormConversions = {
  wallClock,
  pickupInstant(date, time, timeZone, stored) {
    if (stored !== null) {
      const shown = wallClock(stored, timeZone);
      if (shown.date === date && shown.time === time) return stored;
    }
    const asUtc = Date.parse(`${date}T${time}:00Z`) / 1000;
    if (!Number.isFinite(asUtc)) return null;
    const shown = wallClock(asUtc, timeZone);
    const offset = Date.parse(`${shown.date}T${shown.time}:00Z`) / 1000 - asUtc;
    return asUtc - offset;
  },
  restoreFare: (record) => (record.rateData && !Array.isArray(record.rateData) ? { ...record.rateData } : null),
  minimumHourlyMinutes: () => 60,
};

const resources: FormResources = { ...emptyResources(), ...(seeded.resources as unknown as Partial<FormResources>) };
const reservations = seeded.reservations as unknown as (ReservationRecord & { id: string })[];
const statuses = resources.statuses as StatusRecord[];

function save(state: ReservationFormState, loaded: ReservationRecord | null, places: ResolvedPlaces = { pickup: null, dropoff: null, stops: {} }, quote = false) {
  return formStateToRecord(state, { resources, loaded, places, quote, nowMilliseconds: 1_800_000_000_123, conversions });
}

function withoutKeys(state: ReservationFormState) {
  const strip = <T extends { key: string }>(items: T[]) => items.map(({ key: _key, ...rest }) => rest);
  return { ...state, waypoints: strip(state.waypoints), manualRates: strip(state.manualRates), passengers: strip(state.passengers) };
}

describe('opening and saving a seeded reservation', () => {
  it.each(reservations.map((record) => [record.id, record] as const))('%s keeps what it stored and maps back to the same form', (_id, record) => {
    const opened = recordToFormState(record, resources, conversions);
    const saved = save(opened.state, record, opened.places);

    // Unknown members and the pickup instant (seconds included) survive.
    expect(saved.id).toBeUndefined();
    expect(saved.day).toBe(record.day);
    for (const member of ['readableId', 'offers', 'ownerUserId', 'createdAt', 'transactions', 'flightPack', 'addOns', 'passengers', 'waypoints', 'path']) {
      expect(saved[member], member).toEqual(record[member]);
    }
    expect(saved.pu).toEqual(record.pu);
    expect(saved.do).toEqual(record.do);
    expect(saved.serviceTypeId).toBe(record.serviceTypeId);
    expect(saved.vehicleTypeId).toBe(record.vehicleTypeId);
    expect(saved.reservationStatus).toBe(record.reservationStatus);
    expect(saved.autoRate).toBe(record.autoRate !== false);
    expect(saved.price).toBeCloseTo(reservationPrice(record), 2);
    expect((saved.client as FormRecord | null)?.id ?? null).toBe((record.client as FormRecord | null)?.id ?? null);
    expect(saved.passenger?.qty).toBe(record.passenger?.qty);
    expect(saved.notes?.map((note) => note.text)).toEqual(['passenger', 'driver', 'all'].map((type) => record.notes?.find((note) => note.type === type)?.text ?? ''));

    // A second opening of what was saved gives the same form, except that percentages left at 0
    // were saved as the company profile's (which moves a manual balance) and an unset driver
    // amount as 0.
    const reopened = recordToFormState({ ...saved, id: record.id }, resources, conversions);
    const profile = resources.companyProfiles.find((candidate) => candidate.id === opened.state.companyProfileId)!;
    expect(reopened.state.saleTax).toBe(Number(opened.state.saleTax) || profile['saleTax']);
    const settled = { saleTax: 0, creditCardFee: 0, collectAmount: 0, driverAmount: opened.state.driverAmount ?? 0 };
    expect(withoutKeys({ ...reopened.state, ...settled })).toEqual(withoutKeys({ ...opened.state, ...settled }));
  });

  it('an hourly reservation reads its duration and a stop its wait; a manual one its rows', () => {
    const hourly = reservations.find((record) => record.minutesQty)!;
    expect(recordToFormState(hourly, resources, conversions).state.minutesQty).toBe(hourly.minutesQty);
    const manual = reservations.find((record) => record.autoRate === false)!;
    const opened = recordToFormState(manual, resources, conversions).state;
    expect(opened.autoRate).toBe(false);
    expect(opened.rateData).toBeNull();
    expect(opened.manualRates.map(({ key: _key, ...row }) => row)).toEqual(
      manual.manualRatesPack!.rateSpread!.map((row) => ({ reference: row.reference, units: row.units, unitPrice: row.unitPrice, taxable: row.taxable })),
    );
  });

  it('the service type is found by its job type and vehicle when its own id is unknown', () => {
    const record = reservations[0]!;
    const renamed = { ...record, serviceType: { ...(record.serviceType as object), id: 'retired' }, serviceTypeId: 'retired', jobType: { jobType: 'WKvPZgD64U1JISyKjTi6' } };
    expect(recordToFormState(renamed, resources, conversions).state.serviceTypeId).toBe('st-to-airport');
    const byName = { ...renamed, jobType: { name: ' airport DROP-OFF ' }, serviceType: null };
    expect(recordToFormState(byName, resources, conversions).state.serviceTypeId).toBe('st-to-airport');
  });
});

describe('stored hourly duration', () => {
  it.each([
    [{ minutesQty: 150 }, 150],
    [{ minutesQty: 3 }, 180],
    [{ time: '3' }, 180],
    [{ time: '14:30' }, null],
    [{ minutesQty: 0 }, null],
    [{}, null],
  ])('%j → %s', (record, minutes) => {
    expect(storedDuration(record as ReservationRecord)).toBe(minutes);
  });
});

describe('notification choices', () => {
  const on = { send: true };
  it.each([
    ['a dispatcher-only confirmation counts', { confirmation: { dispatcher: on } }, 'email', { confirmation: true, receipt: false, driverNotice: false, quote: false }],
    ['an SMS dispatcher confirmation does not', { confirmation: { dispatcher: on } }, 'sms', { confirmation: false, receipt: false, driverNotice: false, quote: false }],
    ['driver notice from any recipient, receipt and quote from the passenger', { driverAssignation: { owner: on }, receipt: { passenger: on }, quotation: { passenger: on } }, 'email', { confirmation: false, receipt: true, driverNotice: true, quote: true }],
    ['nothing stored', undefined, 'email', { confirmation: false, receipt: false, driverNotice: false, quote: false }],
  ] as const)('%s', (_name, stored, medium, expected) => {
    expect(readNotificationSwitches(stored, medium)).toEqual(expected);
  });

  it('are written back normalised, and a quote turns all but the quotation off', () => {
    const all = { confirmation: true, receipt: true, driverNotice: true, quote: false };
    const email = notificationChoices(all, 'email', false);
    expect(email.confirmation).toEqual({ passenger: { send: true }, owner: { send: true }, dispatcher: { send: true } });
    expect(email.cancellation.driver.send).toBe(false);
    expect(notificationChoices(all, 'sms', false).confirmation).not.toHaveProperty('dispatcher');
    const quoted = notificationChoices(all, 'email', true);
    expect([quoted.confirmation.passenger, quoted.receipt.passenger, quoted.driverAssignation.driver, quoted.quotation.passenger].map((choice) => choice.send)).toEqual([false, false, false, true]);
  });
});

describe('building the saved record', () => {
  function newReservation(): ReservationFormState {
    const state = initialFormState(resources);
    Object.assign(state, {
      serviceTypeId: 'st-point',
      vehicleTypeId: 'vt-luxury-suv',
      date: '2026-12-20',
      time: '09:15',
      pickup: '1 Main St, Brooklyn',
      dropoff: '20 Hudson Yards',
      passengerQty: 2,
      reservationStatus: 'OM1MFzNSGMbUZJ9k2fwJ',
    });
    return state;
  }

  it('a new reservation takes the typed places, the company percentages and no notification choices', () => {
    const state = newReservation();
    state.waypoints = [
      { key: 'stop-1', address: 'Grand Central', waitingTime: '15' },
      { key: 'stop-2', address: '  ', waitingTime: 0 },
    ];
    const saved = save(state, null);
    expect(saved.day).toBe(Date.UTC(2026, 11, 20, 14, 15) / 1000);
    expect(saved.pu).toEqual({ formatted_address: '1 Main St, Brooklyn', description: '1 Main St, Brooklyn', coordinates: { lat: null, lng: null } });
    expect(saved.waypoints).toEqual([{ formatted_address: 'Grand Central', description: 'Grand Central', waitingTime: 15 }]);
    expect(saved.manualTaxes).toEqual({ saleTax: { enabled: true, value: 8.875 }, creditCardFee: { enabled: true, value: 3.5 } });
    expect(saved.confirmationEmails).toBeUndefined();
    expect(saved.paymentStatus).toBeNull();
    expect(saved.commerce).toMatchObject({ currency: 'USD', distanceUnit: 'mi', merchantAccountId: 'ma-stripe-usd' });
    expect(saved.jobType).toMatchObject({ id: 'st-point', jobType: 'o2GMi8vw5gY8hMcYHiYX', type: 'Transfer' });
  });

  it('a new client carries the passengers, whose local keys are dropped', () => {
    const state = newReservation();
    state.clientId = NEW_CLIENT_ID;
    state.newClient = { ...state.newClient, firstName: 'Ada', lastName: 'Byron', email: 'ada@example.com', phone: '+1 212 555 0100' };
    state.passengers = [{ key: 'guest-1-1', firstName: 'Lou', lastName: 'Reed', phone: '+1', guest: true }];
    const saved = save(state, null);
    expect(saved.client).toMatchObject({ firstName: 'Ada', new: true, passengers: [{ firstName: 'Lou', lastName: 'Reed', phone: '+1', guest: true }] });
    expect(saved.passengers).toEqual([{ firstName: 'Lou', lastName: 'Reed', phone: '+1', guest: true }]);
    expect(saved.passenger).toMatchObject({ id: null, qty: 2, luggage: 0, firstName: 'Lou' });
  });

  it('sending a quote marks it quoted and sent, and turns the notices into the quotation only', () => {
    const loaded = reservations.find((record) => record.requestQuote)!;
    const opened = recordToFormState(loaded, resources, conversions);
    const saved = save(opened.state, loaded, opened.places, true);
    expect(saved).toMatchObject({ reservationStatus: 'Eni0aM7IqPYqG7ZYCPBn', requestQuote: true, quoteRequest: false, quoteSentAt: 1_800_000_000_123 });
    expect(saved.manualRatesPack).toMatchObject({ requestQuote: true, quoteRequest: false });
    expect(saved.confirmationEmails?.confirmation.passenger.send).toBe(false);
    expect(saved.confirmationEmails?.quotation.passenger.send).toBe(true);
    expect(statuses.find((status) => status.id === saved.reservationStatus)?.name).toBe('Quoted');
  });

  it('a changed pickup time gives a new instant; an empty driver amount saves none', () => {
    const loaded = reservations[0]!;
    const opened = recordToFormState(loaded, resources, conversions);
    opened.state.time = opened.state.time === '10:00' ? '11:00' : '10:00';
    opened.state.driverAmount = '';
    const saved = save(opened.state, loaded, opened.places);
    expect(saved.day).not.toBe(loaded.day);
    expect(wallClock(saved.day!, 'America/Toronto').time).toBe(opened.state.time);
    expect(saved.driverAmount).toBeNull();
  });
});
