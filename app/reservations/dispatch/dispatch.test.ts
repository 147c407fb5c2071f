import { describe, expect, it } from 'vitest';
import { actions, appliedReservation, previousStatePatch } from './assignmentActions';
import { displayName, mergeCandidates, normaliseCandidate, normaliseOfferCard, offerState, requestedVehicle, type Candidate } from './candidates';
import { builderCandidates, candidateSelectable, pageWindow, selectionActions, sendDisabled, visibleCards } from './pipeline';

const statuses = [
  { id: 'd-un', name: 'Unassigned', type: 'driver' },
  { id: 'd-off', name: 'Offered', type: 'driver' },
  { id: 'd-acc', name: 'Accepted', type: 'driver' },
  { id: 'd-pre', name: 'Pre assigned', type: 'driver' },
  { id: 'd-ass', name: 'Assigned', type: 'driver' },
  { id: 'd-hold', name: 'On hold', type: 'driver' },
  { id: 'd-taken', name: 'Taken', type: 'driver' },
];

describe('candidate normalisation', () => {
  it.each([
    [
      'a linked user with auth claims and a profile',
      { auth: { uid: 'A1', email: 'a@x', displayName: 'Ann Marie Lee', customClaims: { code: 'C-7', role: 'provider' } }, profiles: [{ data: { general: { phone: '555' } } }] },
      { id: 'A1', uid: 'A1', code: 'C-7', role: 'provider', subrole: 'owner-operator', name: 'Ann', lastname: 'Marie Lee', email: 'a@x', phones: ['555'], requestedVehicle: '' },
    ],
    [
      'a driver with one vehicle and a subrole object in roles',
      { uid: 'D1', firstName: 'Dee', lastName: 'Doe', role: 'driver', roles: [{ role: 'driver', subrole: 'company' }], fleet: [{ id: 'v9', name: 'Sedan' }], phones: [] , phone: '777' },
      { id: 'D1', code: 'D1', subrole: 'company', name: 'Dee', lastname: 'Doe', phones: ['777'], requestedVehicle: '0-v9-3' },
    ],
    ['nothing known', {}, { id: 'driver-3', uid: 'driver-3', code: 'driver-3', role: 'driver', email: '' }],
    ['an active subrole object', { email: 'e@x', activeSubrole: { label: 'affiliate' } }, { id: 'e@x', subrole: 'affiliate' }],
  ])('%s', (_name, input, expected) => {
    expect(normaliseCandidate(input, 3)).toMatchObject(expected);
  });

  it('overlays an offer with its own members and keeps its own id', () => {
    const card = normaliseOfferCard({ code: 'X9', userUid: 'U5', status: 'd-acc', name: 'Bo' }, 0);
    expect([card.id, card.uid, offerState(card, statuses), displayName(card)]).toEqual(['X9', 'driver-0', 'Accepted', 'Bo']);
    expect(offerState({}, statuses)).toBe('Unassigned');
  });

  it('merges linked users and drivers by user key, keeping earlier lists the later entry leaves empty', () => {
    const merged = mergeCandidates(
      [{ uid: 'D1', email: 'old@x', fleet: [{ id: 'v1' }], areas: ['Queens'] }, { uid: 'C1', role: 'company-admin' }],
      [{ uid: 'D1', email: 'new@x', fleet: [], areas: null }, { uid: 'D2', fleet: [{ id: 'a' }, { id: 'b' }] }],
    );
    expect(merged.map((candidate) => candidate.id)).toEqual(['D1', 'C1', 'D2']);
    expect(merged[0]).toMatchObject({ email: 'new@x', fleet: [{ id: 'v1' }], areas: ['Queens'], requestedVehicle: '0-v1-0' });
    expect(merged[2]?.requestedVehicle).toBe('');
  });

  it.each([
    [{ fleet: [{ id: 'a' }, { id: 'b' }], requestedVehicle: '1-b-0' }, 'b'],
    [{ fleet: [{ id: 'a' }], requestedVehicle: '' }, 'a'],
    [{ fleet: [{ id: 'a' }, { id: 'b' }], requestedVehicle: '' }, null],
    [{ fleet: [], requestedVehicle: { id: 'own' } }, 'own'],
  ])('requested vehicle of %j', (candidate, id) => {
    expect(requestedVehicle(candidate as never)?.['id'] ?? null).toBe(id);
  });
});

const card = (id: string, status: string, extra: Record<string, unknown> = {}) => normaliseOfferCard({ id, uid: `u-${id}`, status, ...extra }, 0);
const cards = [card('o1', 'd-acc'), card('o2', 'd-off'), card('o3', 'd-pre'), card('o4', 'd-taken'), card('o5', 'd-ass')];

describe('pipeline visibility', () => {
  it.each([
    ['Pre assigned', 'offers', ['Accepted'], ['o3', 'o5']],
    ['On hold', 'direct', [], ['o3', 'o5']],
    ['Offered', 'direct', [], ['o1', 'o2', 'o3']],
    ['Offered', 'offers', ['Accepted'], ['o1']],
    ['Unassigned', 'offers', ['Accepted', 'Offered', 'Pre assigned'], ['o1', 'o2', 'o3']],
  ] as const)('reservation %s in %s mode with filter %j', (state, mode, filter, expected) => {
    const shown = visibleCards(cards, { reservationState: state, mode, statusFilter: filter, search: '' }, statuses);
    expect(shown.map((entry) => entry.id)).toEqual(expected);
  });

  it('searches name, e-mail and code', () => {
    const named = [card('o1', 'd-acc', { displayName: 'Zed', code: 'ZZ-1' }), card('o2', 'd-acc', { email: 'zed@x' }), card('o3', 'd-acc')];
    const shown = visibleCards(named, { reservationState: 'Offered', mode: 'offers', statusFilter: ['Accepted'], search: ' ZED ' }, statuses);
    expect(shown.map((entry) => entry.id)).toEqual(['o1', 'o2']);
  });
});

describe('builder eligibility', () => {
  const candidates = mergeCandidates(
    [
      { uid: 'D1', role: 'driver', subrole: 'company', fleet: [{ id: 'v' }] },
      { uid: 'D2', role: 'driver', fleet: [] },
      { uid: 'P1', role: 'provider' },
      { uid: 'A1', role: 'dispatcher' },
      { uid: 'u-o1', role: 'driver', fleet: [{ id: 'v' }] },
    ],
    [],
  );

  it('offers a company driver in direct mode only, and no one who already has an offer', () => {
    expect(builderCandidates(candidates, cards, 'direct', '').map((entry) => entry.id)).toEqual(['D1', 'D2', 'u-o1']);
    expect(builderCandidates(candidates, cards, 'offers', '').map((entry) => entry.id)).toEqual(['D2', 'P1']);
  });

  it('refuses drivers without fleet and blocked candidates', () => {
    const [company, noFleet, provider] = candidates as [Candidate, Candidate, Candidate];
    expect([candidateSelectable(company, false), candidateSelectable(noFleet, false), candidateSelectable(provider, false), candidateSelectable(company, true)]).toEqual([
      true,
      false,
      true,
      false,
    ]);
  });

  it('enables sending only with recipients, a valid amount, chosen vehicles and no blockers', () => {
    const ok = { amount: '0', selectedCount: 1, missingVehicle: false, blockedSelected: false };
    expect(sendDisabled(ok)).toBe(false);
    for (const change of [{ amount: '' }, { amount: '-1' }, { amount: 'abc' }, { selectedCount: 0 }, { missingVehicle: true }, { blockedSelected: true }]) {
      expect(sendDisabled({ ...ok, ...change })).toBe(true);
    }
  });
});

describe('selection bar', () => {
  const never = () => false;
  it.each([
    [['o1', 'o2'], { deleteLabel: 'Delete offers', assign: null, revoke: false }],
    [['o1'], { deleteLabel: 'Delete offer', assign: { disabled: false }, revoke: false }],
    [['o5'], { deleteLabel: null, assign: null, revoke: true }],
    [['o5', 'o1'], { deleteLabel: null, assign: null, revoke: false }],
  ])('%j', (ids, expected) => {
    expect(selectionActions(cards.filter((entry) => ids.includes(entry.id)).sort((a, b) => ids.indexOf(a.id) - ids.indexOf(b.id)), statuses, never)).toEqual(expected);
  });

  it('disables assigning a blocked accepted card', () => {
    expect(selectionActions([cards[0] as Candidate], statuses, () => true).assign).toEqual({ disabled: true });
  });

  it('pages and clamps', () => {
    expect(pageWindow([1, 2, 3, 4, 5, 6, 7], 9, 6)).toEqual({ items: [7], page: 2, pages: 2, range: '7–7 of 7' });
    expect(pageWindow([], 1, 6).range).toBe('0 results');
  });
});

describe('the nine actions', () => {
  const reservation = { id: 'r1', driverStatus: 'd-off', offeredCommunities: ['c1'] };
  const [accepted, offered] = cards as [Candidate, Candidate];

  it.each([
    ['update terms', actions.updateTerms([accepted], 45, 'Be early'), { driverAmount: 45, offerComment: 'Be early' }, 'reservations/offers/update-terms', false],
    ['assign', actions.assign(cards, accepted, statuses), { driverStatus: 'd-pre' }, 'reservations/offers/assign-driver', true],
    ['delete some', actions.deleteOffers(cards, [accepted], statuses), {}, 'reservations/offers/delete', true],
    ['delete all', actions.deleteOffers([accepted], [accepted], statuses), { driverStatus: 'd-un', assignedDriver: null, offeredCommunities: [] }, 'reservations/offers/delete', true],
    ['revoke', actions.revoke(cards, accepted, statuses), { driverStatus: 'd-off', directAssignment: null, assignedDriver: null }, 'reservations/assignation/revoke', true],
    ['send direct', actions.sendDirect(accepted, 30, '', statuses), { driverStatus: 'd-pre', directAssignment: true, driverAmount: 30, offerComment: '' }, 'reservations/direct-assignation/send', true],
    ['send communities', actions.sendCommunities(reservation, [{ id: 'c2' }, { id: 'c1' }], 10, 'x', statuses), { driverStatus: 'd-off', offeredCommunities: ['c1', 'c2'], driverAmount: 10, offerComment: 'x' }, 'reservations/offers/communities/send', true],
    ['send offers', actions.sendOffers([accepted, offered], 10, '', []), { driverStatus: 'Offered', driverAmount: 10, offerComment: '' }, 'reservations/offers/send', true],
  ])('%s', (_name, action, patch, path, closes) => {
    expect(action.patch).toEqual(patch);
    expect(action.path).toBe(path);
    expect(action.closes).toBe(closes);
  });

  it('leaves the offers each action describes', () => {
    const assigned = actions.assign(cards, accepted, statuses).offers ?? [];
    expect(assigned.map((offer) => offer.status)).toEqual(['d-pre', 'd-taken', 'd-taken', 'd-taken', 'd-taken']);
    expect((actions.deleteOffers(cards, [accepted], statuses).offers ?? []).map((offer) => offer.id)).toEqual(['o2', 'o3', 'o4', 'o5']);
    expect(actions.sendOffers([accepted], 1, '', statuses).offers).toBeNull();
    const updated = actions.updateTerms([accepted], 45, 'c');
    expect(updated.successMessage).toBe('Live offers updated.');
    expect(appliedReservation(reservation, updated, []).offers?.[0]).toMatchObject({ id: 'o1', driverAmount: 45, offerComment: 'c' });
    expect(appliedReservation(reservation, actions.sendOffers([], 1, '', statuses), cards).offers).toHaveLength(5);
  });

  it('restores the previous state of a direct assignment, or clears it when none was saved', () => {
    const direct = {
      id: 'r2',
      directAssignmentPreviousState: {
        driverStatus: 'd-off',
        directAssignment: false,
        offers: [{ resOfferId: 'old1', status: 'd-acc', reservationOfferData: { uid: 'u9', status: 'd-off' } }, { resOfferId: 'old2', reservationOfferData: { status: 'd-off' } }],
      },
    };
    const restored = actions.revokeDirect(direct, accepted, statuses);
    expect(restored.body).toMatchObject({ directAssignment: true });
    expect(restored.patch).toEqual({ driverStatus: 'd-off', directAssignment: false, assignedDriver: null, driverAmount: null, offerComment: null, directAssignmentPreviousState: null });
    expect(restored.offers).toEqual([{ uid: 'u9', status: 'd-acc', id: 'old1' }, { status: 'd-off', id: 'old2' }]);
    expect(previousStatePatch({ id: 'r3' }, statuses)).toEqual({ patch: { driverStatus: 'd-un', directAssignment: false, assignedDriver: null }, offers: [] });
    expect(actions.deleteDirect(direct, [accepted], statuses).body).toMatchObject({ directAssignmentOffer: true });
  });
});
