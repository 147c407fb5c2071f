import { describe, expect, it } from 'vitest';
import { ApiError } from '../../../core/api/apiError';
import { blockedBy, impactLines, preflightTextToType, readPreflight, refusalBlockers, shownCount } from './companyProfilePreflight';

describe('company profile deletion preflight', () => {
  it.each([
    [3, 3],
    [0, 0],
    [-2, 0],
    ['4', 0],
    [null, 0],
    [undefined, 0],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
    [{}, 0],
  ])('shows the count %j as %d', (value, shown) => {
    expect(shownCount(value)).toBe(shown);
  });

  it('words the impact lists from the counts, keeping odd counts at 0', () => {
    const preflight = readPreflight({
      canDelete: true,
      companyProfileName: 'Downtown Limo',
      blockers: [],
      impact: {
        ownerReservations: 12,
        selectedResources: { serviceTypes: 2, vehicleTypes: '3', merchantAccounts: 1 },
        areas: -1,
        dispatcherProfiles: 4,
        dispatcherReservations: 7,
        websiteDomain: ' limo.example ',
      },
    });
    expect(impactLines(preflight)).toEqual({
      preserved: [
        '12 owner reservations and their saved company-profile snapshots',
        'Shared service types (2), vehicle types (0), and merchant accounts (1)',
      ],
      removed: ['0 covered-area records', '4 dispatcher profile mirrors and 7 mirrored reservations', '0 auto-booker profile links'],
      websiteDomain: 'limo.example',
    });
    expect(preflightTextToType(preflight)).toBe('Downtown Limo');
  });

  it('reads a missing or malformed answer as all zeros and nothing to type', () => {
    for (const answer of [null, 'nope', { impact: [] }, { canDelete: 'yes', companyProfileName: 5, impact: { selectedResources: null } }]) {
      const preflight = readPreflight(answer);
      expect(preflight.canDelete).toBe(false);
      expect(preflightTextToType(preflight)).toBe('');
      expect(impactLines(preflight).preserved[1]).toBe('Shared service types (0), vehicle types (0), and merchant accounts (0)');
      expect(impactLines(preflight).websiteDomain).toBe('');
    }
  });

  it('asks for no name when blockers are reported, even if the answer says it can delete', () => {
    const preflight = readPreflight({ canDelete: true, companyProfileName: 'Downtown Limo', blockers: [{ message: 'Under review.' }, { nope: 1 }, 'x'] });
    expect(preflight.blockers).toEqual([{ message: 'Under review.' }]);
    expect(preflight.canDelete).toBe(false);
    expect(preflightTextToType(preflight)).toBe('');
    expect(preflightTextToType(null)).toBe('');
  });

  it.each([
    ['an ApiError with blockers', new ApiError('Blocked.', 409, { message: 'Blocked.', blockers: [{ message: 'Approved partner.' }] }), [{ message: 'Approved partner.' }]],
    ['an ApiError without blockers', new ApiError('Bad name.', 400, { message: 'Bad name.' }), null],
    ['an ApiError with an empty list', new ApiError('Blocked.', 409, { blockers: [] }), null],
    ['an ApiError whose blockers carry no text', new ApiError('Blocked.', 409, { blockers: [{ message: 3 }] }), null],
    ['a plain error', Object.assign(new Error('Blocked.'), { data: { blockers: [{ message: 'x' }] } }), null],
  ])('takes the blockers of %s', (_, failure, blockers) => {
    expect(refusalBlockers(failure)).toEqual(blockers);
  });

  it('turns a shown result into a blocked one', () => {
    const preflight = readPreflight({ canDelete: true, companyProfileName: 'Downtown Limo', impact: { areas: 2 } });
    const blocked = blockedBy(preflight, [{ message: 'Approved partner.' }]);
    expect(blocked).toMatchObject({ canDelete: false, blockers: [{ message: 'Approved partner.' }], companyProfileName: 'Downtown Limo' });
    expect(preflightTextToType(blocked)).toBe('');
  });
});
