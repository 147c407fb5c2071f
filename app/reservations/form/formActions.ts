/**
 * The small decisions behind the form's steps: stops, add-on quantities, promo codes, guests,
 * the hourly choices, the driver card's tone and the new-client e-mail check.
 */
import type { PickerOption } from '../../resources/pickers/pickerOptions';
import { finiteNumber } from '../reservationDerived';
import { isValidEmail } from './formValidation';
import { distanceInUnit, distanceText, type DistanceUnit } from './lookups';
import {
  idOf,
  isMembers,
  localKey,
  memberOf,
  NEW_CLIENT_ID,
  recordDisplayName,
  textOf,
  type FormAddOn,
  type FormPassenger,
  type FormRecord,
  type Members,
  type ReservationFormState,
} from './formState';

// ---- Add-ons ----

export interface OfferedAddOn extends Members {
  id: string;
  name: string;
  price: number;
}

/** The vehicle's own add-ons when it has some, else the company's; disabled ones left out. */
export function offeredAddOns(vehicleType: Members | null, companyAddOns: readonly Members[]): OfferedAddOn[] {
  const own = memberOf(memberOf(vehicleType, 'rates'), 'addons');
  const source = Array.isArray(own) && own.length > 0 ? own : companyAddOns;
  return source.flatMap((addOn, position) => {
    if (!isMembers(addOn) || addOn['enabled'] === false) return [];
    return [{ ...addOn, id: idOf(addOn) || String(position), name: recordDisplayName(addOn), price: finiteNumber(addOn['price']) ?? 0 }];
  });
}

export function addOnQuantity(selected: readonly FormAddOn[], id: string): number {
  return selected.find((addOn) => idOf(addOn) === id)?.qty ?? 0;
}

/** The selection after a step of +1 or −1 on one add-on (0 removes it). */
export function stepAddOn(selected: readonly FormAddOn[], addOn: OfferedAddOn, delta: 1 | -1): FormAddOn[] {
  const qty = Math.max(0, addOnQuantity(selected, addOn.id) + delta);
  const others = selected.filter((entry) => idOf(entry) !== addOn.id);
  if (qty === 0) return others;
  const index = selected.findIndex((entry) => idOf(entry) === addOn.id);
  const next = { ...addOn, qty };
  if (index < 0) return [...others, next];
  return selected.map((entry, position) => (position === index ? { ...entry, qty } : entry));
}

// ---- Stops ----

export function emptyStop() {
  return { key: localKey('stop'), address: '', waitingTime: 0 };
}

// ---- Promo codes ----

export function promoCodeProblem(codes: readonly string[], typed: string): string {
  const code = typed.trim().toUpperCase();
  if (!code) return 'Promo code is required.';
  if (codes.some((existing) => existing.toUpperCase() === code)) return 'Promo code is already added.';
  return '';
}

export type PromoState = 'Checking' | 'Applied' | 'Not applied' | 'Pending';

export function promoState(code: string, fare: Members | null, calculating: boolean): PromoState {
  if (calculating) return 'Checking';
  if (!fare) return 'Pending';
  const valid = Array.isArray(fare['validPromoCodes']) ? (fare['validPromoCodes'] as unknown[]) : [];
  const wanted = code.toUpperCase();
  const applied = valid.some((entry) => textOf(isMembers(entry) ? entry['code'] : entry).toUpperCase() === wanted);
  return applied ? 'Applied' : 'Not applied';
}

// ---- Hourly duration ----

export function durationLabel(minutes: number): string {
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return `${hours > 0 ? `${hours}h ` : ''}${rest > 0 ? `${rest}m` : ''}`.trim();
}

/** 24 choices from the service's minimum, 30 minutes apart. */
export function durationChoices(minimum: number): { value: number; label: string }[] {
  return Array.from({ length: 24 }, (_, index) => minimum + index * 30).map((value) => ({ value, label: durationLabel(value) }));
}

// ---- Distance ----

export function routeDistanceText(route: ReservationFormState['route'], unit: DistanceUnit): string {
  const meters = finiteNumber(route?.distanceMeters);
  return meters === null || meters <= 0 ? 'Not calculated' : distanceText(distanceInUnit(meters, unit), unit);
}

// ---- Passengers ----

export interface GuestFields {
  firstName: string;
  lastName: string;
  email: string;
  phone: string;
}

/** A guest passenger from the "Add passenger" fields, or the reason it cannot be added. */
export function guestPassenger(fields: GuestFields): { passenger: FormPassenger } | { error: string } {
  const first = fields.firstName.trim();
  const last = fields.lastName.trim();
  const phone = fields.phone.trim();
  const email = fields.email.trim();
  if (!first || !last || !phone) return { error: 'Guest first name, last name, and phone are required.' };
  if (email && !isValidEmail(email)) return { error: 'Enter a valid guest email.' };
  return { passenger: { key: localKey('guest'), firstName: first, lastName: last, email, phone, guest: true } };
}

/** The passengers a client offers: its own, or the individual client itself when it has none. */
export function offeredPassengers(client: Members | null, passengers: readonly Members[]): Members[] {
  if (passengers.length > 0) return [...passengers];
  if (client && textOf(client['type']).toLowerCase() !== 'corporate') return [{ ...client, clientAsPassenger: true }];
  return [];
}

/** The passengers chosen after loading: the defaults, else the first. */
export function defaultPassengers(offered: readonly Members[]): FormPassenger[] {
  const defaults = offered.filter((passenger) => passenger['default'] === true);
  const chosen = defaults.length > 0 ? defaults : offered.slice(0, 1);
  return chosen.map((passenger) => ({ ...passenger, key: localKey('passenger') }));
}

export function passengerName(passenger: Members): string {
  const name = [passenger['firstName'], passenger['lastName'] ?? passenger['lastname']].map((part) => textOf(part).trim()).filter(Boolean).join(' ');
  return name || recordDisplayName(passenger);
}

// ---- Client picker ----

export function clientLabel(client: Members): string {
  const name = recordDisplayName(client);
  const last = textOf(client['lastName'] ?? client['lastname']).trim();
  return last && !name.includes(last) ? `${name} ${last}` : name;
}

export function clientOptions(clients: readonly FormRecord[]): PickerOption[] {
  const created: PickerOption = { value: NEW_CLIENT_ID, label: 'Create new client', subtitle: 'Add a new client account', icon: 'person_add' };
  return [
    created,
    ...clients.map((client) => {
      const contact = ['email', 'phone', 'additionalPhone'].map((name) => textOf(client[name]).trim()).filter(Boolean);
      const search = ['name', 'firstName', 'lastName', 'lastname', 'companyName', 'displayName', 'email', 'phone', 'additionalPhone'].map((name) => textOf(client[name])).join(' ');
      return {
        value: client.id,
        label: clientLabel(client),
        subtitle: contact.length > 0 ? contact.join(' · ') : 'No contact information',
        searchText: search,
        icon: textOf(client['type']).toLowerCase() === 'corporate' ? 'business' : 'person',
      };
    }),
  ];
}

// ---- New-client e-mail check ----

export type EmailCheckResult = { blocked: boolean; message: string; fill?: Partial<Record<'firstName' | 'lastName' | 'name' | 'phone', string>> };

/** The check before asking the server: a malformed e-mail is not checked; a loaded client's e-mail blocks. */
export function localEmailCheck(email: string, clients: readonly FormRecord[]): EmailCheckResult | 'ask' | null {
  const wanted = email.trim().toLowerCase();
  if (!wanted || !isValidEmail(wanted)) return null;
  const owner = clients.find((client) => textOf(client['email']).trim().toLowerCase() === wanted);
  if (owner) return { blocked: true, message: `This email already belongs to ${clientLabel(owner)}. Choose the existing client instead.` };
  return 'ask';
}

/** What the server's answer about the e-mail means (a failure counts as no answer). */
export function readEmailCheck(answer: unknown, clientType: 'individual' | 'corporate'): EmailCheckResult {
  const data = isMembers(memberOf(answer, 'data')) ? (memberOf(answer, 'data') as Members) : null;
  const exists = memberOf(answer, 'exists') === true || data?.['exists'] === true || isMembers(memberOf(answer, 'user')) || Boolean(textOf(memberOf(answer, 'uid')));
  if (!exists) return { blocked: false, message: 'Email is available for a new client.' };
  const isClient = memberOf(answer, 'isClient') ?? data?.['isClient'];
  if (isClient === false) return { blocked: true, message: 'This user exists but does not have a compatible client role.' };
  const general = memberOf(answer, 'general') ?? data?.['general'] ?? memberOf(memberOf(answer, 'user'), 'general');
  const fill: EmailCheckResult['fill'] =
    clientType === 'corporate' ? { name: textOf(memberOf(general, 'companyName')) } : { firstName: textOf(memberOf(general, 'name')), lastName: textOf(memberOf(general, 'lastname')) };
  fill.phone = textOf(memberOf(general, 'phone'));
  return { blocked: false, message: 'Existing user account found; its client details will be linked when saved.', fill };
}

// ---- Driver assignment card (editing) ----

export type DriverTone = 'success' | 'warning' | 'danger' | 'neutral';

export function driverStatusTone(name: string): DriverTone {
  const text = name.toLowerCase();
  if ((text.includes('assigned') || text.includes('accepted')) && !text.includes('unassigned')) return 'success';
  if (['offered', 'pre assigned', 'pre-assigned', 'hold', 'pending'].some((word) => text.includes(word))) return 'warning';
  if (['unassigned', 'declined', 'rejected', 'cancel'].some((word) => text.includes(word))) return 'danger';
  return 'neutral';
}

export function assignmentModeText(record: Members | null): { mode: string; offers: string } {
  const offers = Array.isArray(record?.['offers']) ? (record['offers'] as unknown[]).length : 0;
  const mode = record?.['directAssignment'] === true ? 'Direct assignment' : offers > 0 ? 'Driver offers' : 'Not started';
  return { mode, offers: `${offers} active ${offers === 1 ? 'offer' : 'offers'}` };
}

/** The assigned driver a dispatch update names: its e-mail, else uid, else id. */
export function assignedDriverValue(driver: unknown): string {
  if (!isMembers(driver)) return textOf(driver);
  return textOf(driver['email']) || textOf(driver['uid']) || textOf(driver['id']);
}
