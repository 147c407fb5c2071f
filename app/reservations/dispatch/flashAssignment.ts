/** The flash assignment form: normalised values, the fingerprint a passed check is bound to, and the local patch. */
import type { ReservationRecord, StatusRecord } from '../reservationRecord';
import { statusIdForName } from '../reservationStatuses';

export interface FlashForm {
  driverName: string;
  driverPhone: string;
  vehiclePlate: string;
  driverTlcLicenseNumber: string;
  driverEmail: string;
  /** Text while typed; a number input's v-model hands over a number once the text parses. */
  driverAmount: string | number;
}

export function emptyFlashForm(): FlashForm {
  return { driverName: '', driverPhone: '', vehiclePlate: '', driverTlcLicenseNumber: '', driverEmail: '', driverAmount: '' };
}

const collapse = (value: string) => value.trim().replace(/\s+/g, ' ');
const amountText = (form: FlashForm) => String(form.driverAmount ?? '').trim();

export interface FlashValues {
  driverName: string;
  driverPhone: string;
  vehiclePlate: string;
  driverTlcLicenseNumber: string;
  driverEmail: string;
  driverAmount: number;
}

export function normaliseFlashForm(form: FlashForm): FlashValues {
  return {
    driverName: collapse(form.driverName),
    driverPhone: collapse(form.driverPhone),
    vehiclePlate: form.vehiclePlate.trim().replace(/\s+/g, '').toUpperCase(),
    driverTlcLicenseNumber: form.driverTlcLicenseNumber.trim().toUpperCase(),
    driverEmail: form.driverEmail.trim().toLowerCase(),
    driverAmount: amountText(form) === '' ? Number.NaN : Number(amountText(form)),
  };
}

/** The values a check was made for; any change after the check voids it. */
export function flashFingerprint(form: FlashForm): string {
  const values = normaliseFlashForm(form);
  return [
    values.driverName.toLowerCase(),
    values.driverPhone,
    values.vehiclePlate,
    values.driverTlcLicenseNumber,
    values.driverEmail,
    amountText(form),
  ].join('|');
}

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** The reason the live check cannot run yet, or "". */
export function flashFormProblem(form: FlashForm): string {
  const values = normaliseFlashForm(form);
  const empty =
    !values.driverName || !values.driverPhone || !values.vehiclePlate || !values.driverTlcLicenseNumber || !values.driverEmail || amountText(form) === '';
  if (empty) return 'Complete all six required fields before the live TLC check.';
  if (!EMAIL.test(values.driverEmail)) return 'Enter a valid driver email before the live TLC check.';
  if (!Number.isFinite(values.driverAmount) || values.driverAmount < 0) return 'Driver amount must be zero or greater.';
  return '';
}

export interface FlashPreflight {
  eligible: boolean;
  message: string;
  officialDriverName: string;
  replacementLabel: string;
}

export function readFlashPreflight(answer: unknown): FlashPreflight {
  const members = answer && typeof answer === 'object' ? (answer as Record<string, unknown>) : {};
  const replacement = members['replacement'];
  const label = replacement && typeof replacement === 'object' ? (replacement as Record<string, unknown>)['label'] : undefined;
  return {
    eligible: members['eligible'] === true,
    message: typeof members['message'] === 'string' ? members['message'] : '',
    officialDriverName: typeof members['officialDriverName'] === 'string' ? members['officialDriverName'] : '',
    replacementLabel: typeof label === 'string' ? label : '',
  };
}

export function checkPassed(answer: FlashPreflight | null, checkedFingerprint: string, form: FlashForm): boolean {
  return Boolean(answer?.eligible) && checkedFingerprint === flashFingerprint(form);
}

/** The reservation as it reads right after a flash assignment. */
export function flashPatch(reservation: ReservationRecord, values: FlashValues, statuses: readonly StatusRecord[]): ReservationRecord {
  const flash = {
    name: values.driverName,
    email: values.driverEmail,
    phone: values.driverPhone,
    driverAmount: values.driverAmount,
    assignmentMode: 'flash' as const,
    driverTlcLicenseNumber: values.driverTlcLicenseNumber,
    requestedVehicle: { mainInfo: { plate: values.vehiclePlate } },
  };
  return {
    id: reservation.id,
    driverStatus: statusIdForName(statuses, 'Assigned', reservation.driverStatus ?? undefined),
    driverAmount: values.driverAmount,
    directAssignment: false,
    assignedDriver: flash,
    flashAssignment: flash,
    acceptedOffers: 0,
  };
}
