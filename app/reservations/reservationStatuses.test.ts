import { describe, expect, it } from 'vitest';
import type { StatusRecord } from './reservationRecord';
import {
  canonicalDriverStatusLabel,
  driverStatusIdForName,
  isCancelledStatusName,
  quoteRequestedStatusId,
  quotedStatusId,
  statusDisplayName,
  statusIdForName,
} from './reservationStatuses';

const statuses: StatusRecord[] = [
  { id: 'd-pre', name: 'Pre-Assigned', type: 'driver' },
  { id: 'd-off', name: 'Offered', type: 'driver' },
  { id: 'r-quoted', name: ' quoted ', type: 'reservation' },
  { id: 'r-cancel', name: 'Canceled', type: 'reservation' },
];

describe('canonicalDriverStatusLabel', () => {
  it.each<[string, unknown, string]>([
    ['Assigned', 'Assigned'],
    ['  assigned   to ', 'Assigned'],
    ['pre assigned', 'Pre assigned'],
    ['PRE-ASSIGNED', 'Pre assigned'],
    ['preassigned', 'Pre assigned'],
    ['pre  assigned', 'pre  assigned'],
    ['on-hold', 'On hold'],
    ['OnHold', 'On hold'],
    ['unassigned', 'Unassigned'],
    ['OFFERED', 'Offered'],
    [' accepted', 'Accepted'],
    ['Declined', 'Declined'],
    ['d-pre', 'Pre assigned'],
    ['unknown-id', 'unknown-id'],
    [{ slug: 'on_hold' }, 'on_hold'],
    [{ label: 'Assigned to' }, 'Assigned'],
    [{ id: 'accepted' }, 'Accepted'],
    [null, ''],
  ].map(([input, expected]) => [JSON.stringify(input), input, expected as string]))('%s', (_name, input, expected) => {
    expect(canonicalDriverStatusLabel(input, statuses)).toBe(expected);
  });
});

describe('status lookups', () => {
  it.each<[unknown, string]>([
    ['d-off', 'Offered'],
    ['gone', 'gone'],
    [{ name: 'Paid' }, 'Paid'],
    [{ status: 'Partial' }, 'Partial'],
    [undefined, ''],
  ])('shows %j as %j', (value, expected) => {
    expect(statusDisplayName(value, statuses)).toBe(expected);
  });

  it('turns names into ids: by trimmed name in any case, else the current value, else the name', () => {
    expect(statusIdForName(statuses, 'offered', 'old')).toBe('d-off');
    expect(statusIdForName(statuses, 'Taken', 'old')).toBe('old');
    expect(statusIdForName(statuses, 'Taken')).toBe('Taken');
  });

  it('uses the quote fallbacks only when no status has the name', () => {
    expect(quotedStatusId(statuses)).toBe('r-quoted');
    expect(quotedStatusId([])).toBe('Eni0aM7IqPYqG7ZYCPBn');
    expect(quoteRequestedStatusId(statuses)).toBe('quoteRequested');
  });

  it.each([
    ['Cancelled', true],
    [' canceled ', true],
    ['Cancelled by client', false],
  ])('cancellation name %j: %s', (name, expected) => {
    expect(isCancelledStatusName(name)).toBe(expected);
  });
});

describe('statusIdForName with a type', () => {
  const twins: StatusRecord[] = [
    { id: 't-un', name: 'Unassigned', type: 'trip' },
    { id: 'd-un', name: 'Unassigned', type: 'driver' },
  ];
  it('finds the status of that type only', () => {
    expect(statusIdForName(twins, 'unassigned', undefined, 'driver')).toBe('d-un');
    expect(statusIdForName(twins, 'unassigned', undefined, 'trip')).toBe('t-un');
    expect(driverStatusIdForName(twins, 'Unassigned')).toBe('d-un');
    expect(driverStatusIdForName(twins.slice(0, 1), 'Unassigned', 'old')).toBe('old');
  });
});
