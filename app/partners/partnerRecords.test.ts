import { Timestamp } from 'firebase/firestore';
import { describe, expect, it } from 'vitest';
import {
  newestFirst,
  partnerAreas,
  partnerDate,
  partnerName,
  partnerPhones,
  partnerSearchText,
  partnerStatus,
  roleIcon,
  roleLabel,
  secondaryEmail,
  timestampMillis,
  validationCell,
  visibleRecords,
} from './partnerRecords';
import type { PartnerRecord } from './partnerRequests';

describe('partner record presentation', () => {
  it.each([
    [{ name: ' Nadia ', lastname: 'Costa', displayName: 'N.C.' }, 'Nadia Costa'],
    [{ name: 'Nadia', lastname: 'Nadia', displayName: 'Nadia C.' }, 'Nadia C.'],
    [{ name: 'Nadia', fullName: 'Nadia Full' }, 'Nadia Full'],
    [{ lastname: 'Costa' }, 'Costa'],
    [{ auth: { displayName: 'Auth Name', email: 'a@x.io' } }, 'Auth Name'],
    [{ mail: 'm@x.io', code: 'C-1' }, 'm@x.io'],
    [{ code: 'C-1' }, 'C-1'],
    [{}, 'Partner'],
  ])('names %j as %j', (record, name) => {
    expect(partnerName(record)).toBe(name);
  });

  it('shows the first e-mail under the name unless it is the name', () => {
    expect(secondaryEmail({ name: 'Nadia', lastname: 'Costa', email: ' ', mail: 'n@x.io', auth: { email: 'n@x.io' } })).toBe('n@x.io');
    expect(secondaryEmail({ email: 'n@x.io' })).toBe('');
  });

  it('gathers phones and areas from the record and its shared company profiles', () => {
    const record = {
      phones: ['+1 1', ' +1 1 ', ''],
      areas: [{ formatted_address: 'Queens, NY', name: 'Queens' }, { name: 'Bronx' }, 'Harlem'],
      profiles: [
        { data: { phones: '+1 2', general: { phone: 'ignored' } }, matchedAreas: [{ name: 'JFK', formatted_address: 'x' }, 'Harlem'] },
        { data: { phones: [], general: { phone: '+1 3' } }, matchedAreas: [{ formatted_address: 'LGA' }] },
      ],
      name: 'Hudson',
      code: 'COA-1003',
      role: 'company-admin',
    };
    expect(partnerPhones(record)).toEqual(['+1 1', '+1 2', '+1 3']);
    expect(partnerAreas(record)).toEqual(['Queens, NY', 'Bronx', 'Harlem', 'JFK', 'LGA']);
    expect(partnerSearchText(record)).toBe('hudson  coa-1003 company-admin +1 1 +1 2 +1 3 queens, ny bronx harlem jfk lga');
  });

  it.each([
    ['company-admin', 'Company Admin', 'business'],
    ['driver', 'Driver', 'directions_car'],
    ['senior-dispatcher', 'Senior Dispatcher', 'support_agent'],
    ['', 'Partner', 'person'],
  ])('labels role %j', (role, label, icon) => {
    expect(roleLabel(role)).toBe(label);
    expect(roleIcon(role)).toBe(icon);
  });

  it.each([
    [{ rejected: true, readed: false }, 'incoming', 'Rejected'],
    [{ readed: false }, 'linked', 'Linked'],
    [{ readed: false }, 'incoming', 'New'],
    [{}, 'incoming', 'Awaiting confirmation'],
    [{ readed: false }, 'outgoing', 'Awaiting confirmation'],
  ] as const)('gives %j on %s the status %s', (record, tab, label) => {
    expect(partnerStatus(record, tab).label).toBe(label);
  });

  it('reads seconds, milliseconds, numeric texts, dates and timestamps alike', () => {
    const seconds = 1736089440;
    const date = 'Jan 5, 2025, 3:04 PM';
    for (const value of [seconds, seconds * 1000, String(seconds), new Timestamp(seconds, 0), { seconds }]) {
      expect(timestampMillis(value)).toBe(seconds * 1000);
    }
    expect(partnerDate(seconds, 'incoming')).toBe(new Intl.DateTimeFormat('en-US', { dateStyle: 'medium', timeStyle: 'short' }).format(new Date(seconds * 1000)));
    expect(partnerDate('2025-01-05T15:04:00', 'incoming')).toBe(date);
    expect(partnerDate(undefined, 'linked')).toBe('Active relationship');
    expect(partnerDate(undefined, 'outgoing')).toBe('Not recorded');
    expect(partnerDate('soon', 'linked')).toBe('Not recorded');
    const records = [
      { id: 'a', timestamp: seconds },
      { id: 'b', timestamp: (seconds + 60) * 1000 },
      { id: 'c' },
    ];
    expect(newestFirst(records).map((record) => record.id)).toEqual(['b', 'a', 'c']);
  });

  it('hides rejected incoming requests until asked and filters by the search text', () => {
    const records: PartnerRecord[] = [
      { id: '1', name: 'Ana', rejected: true },
      { id: '2', name: 'Bo', code: 'COA-7' },
    ];
    expect(visibleRecords(records, 'incoming', false, '').map((r) => r.id)).toEqual(['2']);
    expect(visibleRecords(records, 'incoming', true, '').map((r) => r.id)).toEqual(['1', '2']);
    expect(visibleRecords(records, 'linked', false, '  coa-7 ').map((r) => r.id)).toEqual(['2']);
  });

  it.each([
    [{ role: 'company-admin', uid: 'x' }, undefined, false, { headline: 'Not applicable', applicable: false }],
    [{ role: 'driver', uid: 'x' }, undefined, true, { headline: 'Checking…', detail: 'Checking profile', width: 18, state: 'unavailable' }],
    [{ role: 'driver', uid: 'x' }, undefined, false, { headline: 'Unavailable', detail: 'Current progress unavailable', width: 8 }],
    [{ role: 'driver', uid: 'x' }, { total: 39, pending: 0, percent: 100 }, true, { headline: '100%', detail: 'Complete · 39 checks passed', width: 100, state: 'complete' }],
    [{ role: 'driver', uid: 'x' }, { total: 19, pending: 5, percent: 74 }, false, { headline: '74%', detail: '5 pending of 19', state: 'advanced' }],
    [{ role: 'driver', uid: 'x' }, { total: 19, pending: 18, percent: 5 }, false, { headline: '5%', width: 8, state: 'pending' }],
  ])('shows the validation cell of %j with %j', (record, entry, validating, expected) => {
    const map = new Map(entry ? [['x', entry]] : []);
    expect(validationCell(record, map, validating)).toMatchObject(expected);
  });
});
