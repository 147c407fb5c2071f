import { describe, expect, it } from 'vitest';
import {
  answerList,
  cancellationPath,
  createdReservationIdentity,
  duplicateRecord,
  emailNotificationBody,
  listAnswerPaths,
  readListAnswer,
} from './reservationRequests';
import type { ReservationRecord } from './reservationRecord';

describe('answer shapes', () => {
  it.each<[string, unknown, unknown[]]>([
    ['top-level list member', { mails: [{ subject: 'a' }] }, [{ subject: 'a' }]],
    ['nested under data', { data: { mails: [{ subject: 'b' }] } }, [{ subject: 'b' }]],
    ['the answer itself', [{ subject: 'c' }], [{ subject: 'c' }]],
    ['a present value that is not a list', { mails: 'none', items: [{ subject: 'd' }] }, []],
    ['nothing', null, []],
  ])('mails from %s', (_name, answer, expected) => {
    expect(answerList(answer, listAnswerPaths.mails)).toEqual(expected);
  });

  it('makes list ids text and falls back to the page length for a missing or zero total', () => {
    expect(readListAnswer({ results: [{ id: 7 }, { id: 'b' }], totalResults: 0 })).toEqual({
      results: [{ id: '7' }, { id: 'b' }],
      totalResults: 2,
    });
    expect(readListAnswer({ results: [{ id: 'a' }], totalResults: 40 }).totalResults).toBe(40);
  });

  it.each<[string, unknown, { id: string; readableId: unknown }]>([
    ['data.newId', { data: { newId: 'n1', newReadableId: 12 } }, { id: 'n1', readableId: 12 }],
    ['data.data.id', { data: { data: { id: 'n2', readableId: '13' } } }, { id: 'n2', readableId: '13' }],
    ['reservation.id', { reservation: { id: 'n3', readableId: 14 } }, { id: 'n3', readableId: 14 }],
    ['the answer', { id: 'n4', reservation: { readableId: 15 } }, { id: 'n4', readableId: 15 }],
  ])('finds the created id in %s', (_name, answer, expected) => {
    expect(createdReservationIdentity(answer)).toEqual(expected);
  });

  it('reports a create answer without any id', () => {
    expect(() => createdReservationIdentity({ ok: true })).toThrow('Reservation saved, but its ID was not returned.');
  });
});

describe('cancellation address', () => {
  it('takes the first owner and encodes every segment', () => {
    const record: ReservationRecord = {
      id: 'r/1',
      companyProfile: { uid: 'p 1' } as never,
      ownerUserId: 'owner-a',
      client: 'c?1' as never,
    };
    expect(cancellationPath(record, 'session')).toBe('widget/owner-a/p%201/c%3F1/reservations/r%2F1/cancel');
    expect(cancellationPath({ id: 'r', companyProfileId: 'p', passenger: { uid: 'c' } as never }, 'session')).toBe(
      'widget/session/p/c/reservations/r/cancel',
    );
  });

  it.each<[string, ReservationRecord]>([
    ['no company profile', { id: 'r', clientId: 'c' }],
    ['no client', { id: 'r', companyProfileId: 'p' }],
  ])('fails with %s', (_name, record) => {
    expect(() => cancellationPath(record, 'session')).toThrow('Cancellation requires the company profile and client identifiers.');
  });
});

describe('duplicates', () => {
  it('runs a round trip backwards and gives a record without stops an empty list', () => {
    const original = { id: 'r', readableId: 7, day: 1, pu: { description: 'A' }, do: { description: 'B' } } as ReservationRecord;
    expect(duplicateRecord(original, 500, true)).toEqual({
      day: 500,
      pu: { description: 'B' },
      do: { description: 'A' },
      waypoints: [],
      duplication: { originId: 'r', originReadableId: 7, roundTrip: true },
    });
    const withStops = { ...original, waypoints: [{ description: 'S1' }, { description: 'S2' }] } as ReservationRecord;
    expect(duplicateRecord(withStops, 500, true).waypoints).toEqual([{ description: 'S2' }, { description: 'S1' }]);
    expect(duplicateRecord(withStops, 500, false)).toMatchObject({ pu: { description: 'A' }, waypoints: withStops.waypoints });
  });
});

describe('e-mail notification bodies', () => {
  it('trims the note and address, leaves empty ones out and names the template only with an address', () => {
    expect(emailNotificationBody('t', { type: 'receipt' }, '  ', '', ['passenger'], 'client')).toEqual({
      userReservationTenantUid: 't',
      type: 'receipt',
      selectedRecipientKeys: ['passenger'],
    });
    expect(emailNotificationBody('t', { key: 'confirmation', type: 'x' }, ' hi ', ' a@b.test ', [], 'client')).toMatchObject({
      type: 'confirmation',
      note: 'hi',
      additionalEmail: 'a@b.test',
      additionalTemplateRecipientKey: 'client',
    });
  });
});
