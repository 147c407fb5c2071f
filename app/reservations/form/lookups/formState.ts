/**
 * The slices of the reservation form's state that the lookups read, with the form state's own
 * member names, and what the form derives besides (zone, job, places chosen in the fields).
 */
import type { PlaceRecord } from '../../reservationRecord';
import type { NormalisedFare } from './fare';
import type { CalculatedRoute } from './route';

/** A stop as the form keeps it. */
export interface FormStop {
  key: string;
  address: string;
  waitingTime?: number | string | null;
  [member: string]: unknown;
}

/** The places chosen in the place fields or geocoded, by field (stops by stop key). */
export interface ResolvedPlaces {
  pickup: PlaceRecord | null;
  dropoff: PlaceRecord | null;
  stops: Record<string, PlaceRecord | null | undefined>;
}

export interface SelectedAddon {
  id?: string | null;
  name?: string;
  qty?: number | string | null;
  [member: string]: unknown;
}

/** A manual rate row of the form; generated quote rows carry `requested` and `requestedKey`. */
export interface FormManualRate {
  key: string;
  reference: string;
  units: number | string;
  unitPrice: number | string | null;
  taxable: boolean;
  requested?: boolean;
  requestedKey?: string;
}

/** The members of the form state the lookups read (names as in the form state). */
export interface LookupFormState {
  companyProfileId: string;
  serviceTypeId: string;
  vehicleTypeId: string;
  date: string;
  time: string;
  pickup: string;
  dropoff: string;
  waypoints: FormStop[];
  route: Partial<CalculatedRoute> | null;
  minutesQty: number | string | null;
  flightAirline: string;
  flightNumber: string;
  flightIata: string;
  flightIcao: string;
  flightPack: Record<string, unknown> | null;
  promoCodes: string[];
  passengerQty: number | string | null;
  luggageQty: number | string | null;
  childSeat: boolean;
  accessible: boolean;
  meetAndGreet: boolean;
  petFriendly: boolean;
  selectedAddons: SelectedAddon[];
  autoRate: boolean;
  rateData: NormalisedFare | null;
  manualRates: FormManualRate[];
  saleTax: number;
  creditCardFee: number;
  requestQuote: boolean;
  quoteRequest: boolean;
  quoteSentAt: number | null;
  reservationStatus: string;
}

/** The job: the chosen service type merged over its job type (`id` = the service type's id). */
export interface LookupJob {
  id?: string;
  jobType?: string | null;
  type?: string | null;
  name?: string | null;
  displayName?: string | null;
  [member: string]: unknown;
}

/** What the signature, readiness and flight lookup need besides the form state. */
export interface PricingContext {
  timeZone: string;
  job: LookupJob | null;
  hourly: boolean;
  places: ResolvedPlaces;
  /** The loaded reservation's legacy `time`, when editing. */
  legacyTime?: unknown;
  /** The loaded reservation's `day`, when editing (the keep-stored-instant rule). */
  storedInstant?: number | null;
}

/** The four extras, in the order the fare and the signature list them. */
export const EXTRA_KEYS = ['petFriendly', 'meetAndGreet', 'childSeat', 'accessible'] as const;
export type ExtraKey = (typeof EXTRA_KEYS)[number];

let keyCounter = 0;
/** A local key for stops, rows and passengers: prefix, time in milliseconds, running counter. */
export function localKey(prefix: string, now: number = Date.now()): string {
  keyCounter += 1;
  return `${prefix}-${now}-${keyCounter}`;
}
