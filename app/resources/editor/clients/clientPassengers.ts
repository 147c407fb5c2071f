/**
 * A client's passengers as the client panel edits them: the default passenger that mirrors an
 * individual client's own contact data, the stored passengers a save removes, and the checks of
 * the add/edit dialog.
 */

export interface Passenger {
  id?: string;
  email: string;
  firstName: string;
  lastName: string;
  phone: string;
  additionalPhone: string;
  individual: boolean;
  checked: boolean;
  default?: boolean;
  [member: string]: unknown;
}

const CONTACT_KEYS = ['firstName', 'lastName', 'email', 'phone', 'additionalPhone'] as const;

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

export function emptyPassenger(): Passenger {
  return { email: '', firstName: '', lastName: '', phone: '', additionalPhone: '', individual: false, checked: false };
}

/** A stored passenger document read into the panel's shape. */
export function passengerFromRecord(record: Record<string, unknown>): Passenger {
  const passenger: Passenger = { ...emptyPassenger(), ...record } as Passenger;
  for (const key of CONTACT_KEYS) passenger[key] = text(record[key]);
  passenger.individual = record['individual'] === true;
  passenger.checked = record['checked'] === true;
  if (record['default'] === true) passenger.default = true;
  return passenger;
}

/**
 * For an individual client the default passenger carries the client's five contact values, in
 * its place or first when there is none; for any other type it is removed.
 */
export function withDefaultPassenger(passengers: readonly Passenger[], client: Record<string, unknown>): Passenger[] {
  const index = passengers.findIndex((passenger) => passenger.default === true);
  if (client['type'] !== 'individual') return passengers.filter((passenger) => passenger.default !== true);
  const current = index >= 0 ? passengers[index] : undefined;
  const contact = Object.fromEntries(CONTACT_KEYS.map((key) => [key, text(client[key])]));
  const updated: Passenger = { ...(current ?? { ...emptyPassenger(), individual: true }), ...contact, default: true } as Passenger;
  if (index < 0) return [updated, ...passengers];
  // At most one default: any later one left by older data is kept as a plain passenger.
  return passengers.map((passenger, at) => (at === index ? updated : passenger.default === true ? { ...passenger, default: false } : passenger));
}

/** Stored passengers (those with an id) that the list no longer holds. */
export function removedPassengers(stored: readonly Passenger[], current: readonly Passenger[]): Passenger[] {
  const kept = new Set(current.map((passenger) => passenger.id).filter(Boolean));
  return stored.filter((passenger) => passenger.id && !kept.has(passenger.id));
}

const PASSENGER_EMAIL = /^\S+@\S+\.\S+$/;

/** The dialog's check; an empty text when the passenger may be confirmed. */
export function passengerError(passenger: Passenger): string {
  const required: Array<[keyof Passenger, string]> = [
    ['email', 'Email'],
    ['firstName', 'Name'],
    ['lastName', 'Lastname'],
    ['phone', 'Phone'],
  ];
  const missing = required.filter(([key]) => text(passenger[key]).trim() === '').map(([, label]) => label);
  if (missing.length > 0) return `Complete: ${missing.join(', ')}.`;
  if (!PASSENGER_EMAIL.test(passenger.email)) return 'Enter a valid passenger email.';
  return '';
}

/** Appends a new passenger or replaces the one at `index`. */
export function savePassenger(passengers: readonly Passenger[], passenger: Passenger, index: number | null): Passenger[] {
  if (index === null || index < 0 || index >= passengers.length) return [...passengers, passenger];
  return passengers.map((existing, at) => (at === index ? passenger : existing));
}
