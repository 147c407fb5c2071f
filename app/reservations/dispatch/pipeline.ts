/** Which cards the pipeline shows, which candidates the builder offers, and what a selection allows. */
import type { StatusRecord } from '../reservationRecord';
import { displayName, offerState, sameRecipient, type Candidate } from './candidates';

export type AssignmentMode = 'offers' | 'direct';
export const PIPELINE_STATES = ['Accepted', 'Offered', 'Pre assigned'] as const;
const HELD_STATES = ['Assigned', 'Pre assigned', 'On hold'];

export interface PipelineFilter {
  reservationState: string;
  mode: AssignmentMode;
  statusFilter: readonly string[];
  search: string;
}

function matches(o: Candidate, search: string, withCode: boolean): boolean {
  const wanted = search.trim().toLowerCase();
  if (!wanted) return true;
  const fields = [displayName(o), String(o.email ?? ''), withCode ? String(o.code ?? '') : ''];
  return fields.some((field) => field.toLowerCase().includes(wanted));
}

/** The cards that pass the pipeline's state rule and search. */
export function visibleCards(cards: readonly Candidate[], filter: PipelineFilter, statuses: readonly StatusRecord[]): Candidate[] {
  let allowed: readonly string[];
  if (HELD_STATES.includes(filter.reservationState)) allowed = HELD_STATES;
  else if (filter.mode === 'direct') allowed = PIPELINE_STATES;
  else allowed = filter.statusFilter;
  return cards.filter((card) => allowed.includes(offerState(card, statuses)) && matches(card, filter.search, true));
}

/** The candidates the builder offers: drivers in direct mode; in offers mode recipients that have no card yet. */
export function builderCandidates(
  candidates: readonly Candidate[],
  cards: readonly Candidate[],
  mode: AssignmentMode,
  search: string,
): Candidate[] {
  return candidates.filter((candidate) => {
    const role = (candidate.role || 'driver').toLowerCase();
    if (mode === 'direct') {
      if (role !== 'driver') return false;
    } else {
      const eligible = role === 'company-admin' || role === 'provider' || (role === 'driver' && candidate.subrole !== 'company');
      if (!eligible || cards.some((card) => sameRecipient(card, candidate))) return false;
    }
    return matches(candidate, search, false);
  });
}

/** A driver without fleet and a TLC-blocked candidate cannot be selected. */
export function candidateSelectable(candidate: Candidate, blocked: boolean): boolean {
  if (blocked) return false;
  return (candidate.role || 'driver').toLowerCase() !== 'driver' || candidate.fleet.length > 0;
}

export interface SelectionActions {
  deleteLabel: string | null;
  assign: { disabled: boolean } | null;
  revoke: boolean;
}

/** What the selection bar offers; the first selected card's state decides. */
export function selectionActions(
  selected: readonly Candidate[],
  statuses: readonly StatusRecord[],
  isBlocked: (card: Candidate) => boolean,
): SelectionActions {
  const first = selected[0];
  if (!first) return { deleteLabel: null, assign: null, revoke: false };
  const state = offerState(first, statuses);
  const held = state === 'Assigned' || state === 'On hold';
  return {
    deleteLabel: held ? null : `Delete ${selected.length === 1 ? 'offer' : 'offers'}`,
    assign: selected.length === 1 && state === 'Accepted' ? { disabled: selected.some(isBlocked) } : null,
    revoke: selected.length === 1 && held,
  };
}

export interface PageWindow<T> {
  items: T[];
  page: number;
  pages: number;
  range: string;
}

/** One page of a panel's list; the page is clamped to the page count. */
export function pageWindow<T>(list: readonly T[], page: number, size: number): PageWindow<T> {
  const pages = Math.max(1, Math.ceil(list.length / size));
  const current = Math.min(Math.max(1, page), pages);
  const start = (current - 1) * size;
  const items = list.slice(start, start + size);
  const range = list.length === 0 ? '0 results' : `${start + 1}–${start + items.length} of ${list.length}`;
  return { items, page: current, pages, range };
}

export interface SendCheck {
  amount: unknown;
  selectedCount: number;
  missingVehicle: boolean;
  blockedSelected: boolean;
}

export function validAmount(amount: unknown): boolean {
  if (amount === '' || amount === null || amount === undefined) return false;
  const value = Number(amount);
  return Number.isFinite(value) && value >= 0;
}

export function sendDisabled(check: SendCheck): boolean {
  return !validAmount(check.amount) || check.selectedCount === 0 || check.missingVehicle || check.blockedSelected;
}

export function sendRefusal(check: SendCheck): string {
  return check.missingVehicle ? 'Select a vehicle for every selected company driver.' : 'Choose recipients and enter a valid driver amount.';
}
