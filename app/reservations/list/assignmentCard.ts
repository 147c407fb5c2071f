/** The assignment card of a list row, built from the reservation and its offers. */
import { finiteNumber } from '../reservationDerived';
import type { OfferRecord, ReservationRecord, StatusRecord } from '../reservationRecord';
import { canonicalDriverStatusLabel } from '../reservationStatuses';
import { member, statusTone, type StatusTone } from './listCells';

type Members = Record<string, unknown>;

export interface AssignmentSummary {
  busy: boolean;
  offers: OfferRecord[];
  acceptedOffers: number;
  assignedDriver: unknown;
}

function offerLabel(offer: OfferRecord, statuses: readonly StatusRecord[]): string {
  return canonicalDriverStatusLabel(offer.status ?? offer.driverStatus, statuses);
}

function isObject(value: unknown): value is Members {
  return Boolean(value) && typeof value === 'object' && !Array.isArray(value);
}

export function buildAssignmentSummary(
  record: ReservationRecord,
  offers: readonly OfferRecord[],
  statuses: readonly StatusRecord[],
): AssignmentSummary {
  const acceptedOffers = offers.filter((offer) => offerLabel(offer, statuses) === 'Accepted').length;
  let assignedDriver: unknown = record.assignedDriver || record.driver || null;
  for (const offer of offers) {
    if (offerLabel(offer, statuses) !== 'Assigned') continue;
    let remembered: unknown = null;
    let found: unknown = null;
    const timeline = Array.isArray(offer.timeline) ? offer.timeline : [];
    for (let index = timeline.length - 1; index >= 0; index -= 1) {
      const entry = timeline[index];
      if (!isObject(entry?.userInCharge)) continue;
      remembered ??= entry.userInCharge;
      if (canonicalDriverStatusLabel(entry.status, statuses) === 'Assigned') {
        found = entry.userInCharge;
        break;
      }
    }
    if (found) {
      assignedDriver = found;
      break;
    }
    if (!assignedDriver) assignedDriver = remembered ?? { ...offer, ...(isObject(offer.general) ? offer.general : {}) };
  }
  return { busy: false, offers: [...offers], acceptedOffers, assignedDriver };
}

export function driverState(record: ReservationRecord, statuses: readonly StatusRecord[]): string {
  const label = canonicalDriverStatusLabel(record.driverStatus, statuses);
  return !label || label === '—' || label === 'Unknown' ? 'Pending review' : label;
}

export interface ComplianceIndicator {
  label: string;
  tone: 'eligible' | 'pending' | 'neutral';
  icon: string;
}

export function compliance(record: ReservationRecord, offers: readonly OfferRecord[]): ComplianceIndicator {
  if (!record.dispatchingBaseSnapshot) return { label: 'Legacy trip', tone: 'neutral', icon: 'info' };
  if (record.tlcAssignmentSnapshot) return { label: 'TLC verified', tone: 'eligible', icon: 'verified_user' };
  if (offers.some((offer) => offer.tlcPreAssignmentVerification)) {
    return { label: 'TLC offer check recorded', tone: 'pending', icon: 'assignment' };
  }
  return { label: 'TLC verification required', tone: 'pending', icon: 'pending_actions' };
}

function firstText(...values: unknown[]): string {
  for (const value of values) {
    if (typeof value === 'string' && value.trim()) return value.trim();
  }
  return '';
}

function joined(...values: unknown[]): string {
  return values.map((value) => firstText(value)).filter(Boolean).join(' ');
}

/** "Name / phone" of a driver, "Assigned driver" when neither is known; a text names itself. */
export function driverText(driver: unknown): string {
  if (typeof driver === 'string') return driver.trim() || 'Assigned driver';
  const general = member(driver, 'general');
  const phones = member(driver, 'phones');
  const name =
    firstText(member(driver, 'displayName'), member(general, 'displayName')) ||
    joined(member(driver, 'firstName'), member(driver, 'lastName')) ||
    joined(member(driver, 'name'), member(driver, 'lastname')) ||
    firstText(member(driver, 'name'), member(general, 'name'), member(driver, 'email'), member(general, 'email'));
  const phone = firstText(member(driver, 'phone'), member(general, 'phone'), Array.isArray(phones) ? phones[0] : undefined);
  return [name, phone].filter(Boolean).join(' / ') || 'Assigned driver';
}

const STATE_ICONS: Record<string, string> = {
  Assigned: 'verified',
  Offered: 'local_offer',
  Unassigned: 'person_off',
  'Pre assigned': 'pending_actions',
  'On hold': 'pause',
};

export interface AssignmentCard {
  busy: boolean;
  state: string;
  icon: string;
  tone: StatusTone;
  compliance: ComplianceIndicator;
  amount: string;
  /** What shows under the state: the compliance indicator, the amount, or nothing. */
  detail: 'compliance' | 'amount' | 'none';
  tooltip: string;
  primaryLabel: string;
  directLabel: string;
  showPrimary: boolean;
}

export function driverAmountText(record: ReservationRecord, state: string): string {
  const amount = finiteNumber(record.driverAmount);
  if (state === 'Unassigned' || typeof record.driverAmount !== 'number' || amount === null || amount <= 0) return '';
  return `$${amount.toLocaleString('en-US', { maximumFractionDigits: 2 })}`;
}

export function assignmentCard(
  record: ReservationRecord,
  summary: AssignmentSummary | undefined,
  statuses: readonly StatusRecord[],
): AssignmentCard {
  const state = driverState(record, statuses);
  const offers = summary?.offers ?? [];
  const indicator = compliance(record, offers);
  const amount = driverAmountText(record, state);
  const accepted = summary?.acceptedOffers ?? 0;
  const driver = summary?.assignedDriver ?? record.assignedDriver ?? record.driver ?? null;
  const lines = [`Status: ${state}`, `Compliance: ${indicator.label}`];
  if (accepted > 0) lines.push(`Accepted offers: ${accepted}`);
  if (driver) lines.push(`Driver: ${driverText(driver)}`);
  else if (accepted > 0) lines.push('Ready to assign');
  if (amount) lines.push(`Driver amount: ${amount}`);
  const assigned = state === 'Assigned';
  let detail: AssignmentCard['detail'] = 'none';
  const eligible = indicator.tone === 'eligible';
  if (!record.dispatchingBaseSnapshot || !assigned || amount || (eligible && assigned)) {
    if (assigned && eligible) detail = 'compliance';
    else if (assigned && amount) detail = 'amount';
    else detail = 'compliance';
  }
  return {
    busy: summary?.busy ?? true,
    state,
    icon: STATE_ICONS[state] ?? 'assignment_ind',
    tone: statusTone(state),
    compliance: indicator,
    amount,
    detail,
    tooltip: lines.join('\n'),
    primaryLabel: state === 'Offered' ? 'Manage offers' : state === 'Unassigned' ? 'Offer drivers' : 'Manage',
    directLabel: record.directAssignment === true ? 'Direct assignment' : 'Assign driver',
    showPrimary: record.directAssignment !== true,
  };
}
