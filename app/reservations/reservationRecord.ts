/**
 * The reservation record and its sub-records as the workspace reads and writes them.
 * Readers must tolerate any member being absent, so everything is optional, and other
 * platform clients may add members we do not know about.
 */

/** Unix seconds unless a member says otherwise. */
export type UnixSeconds = number;

export interface Coordinates {
  lat: number | null;
  lng: number | null;
}

export interface PlaceRecord {
  reference?: string;
  formatted_address?: string;
  description?: string;
  postalCode?: string | null;
  coordinates?: Coordinates;
  [member: string]: unknown;
}

export interface StopRecord extends PlaceRecord {
  /** Planned wait at the stop, in minutes. */
  waitingTime?: number | null;
}

export interface StatusRecord {
  id: string;
  name: string;
  type: StatusType | string;
}

export type StatusType = 'reservation' | 'payment' | 'trip' | 'driver';

/** A status as some records hold it: an id, a plain text, or a status-like object. */
export type StatusValue =
  | string
  | { name?: unknown; label?: unknown; status?: unknown; slug?: unknown; id?: unknown }
  | null
  | undefined;

export interface ManualRateRow {
  reference: string;
  units: number;
  unitPrice: number | null;
  taxable: boolean;
  requested?: true;
  requestedKey?: string;
}

export interface ManualRatesPack {
  rateSpread?: ManualRateRow[];
  roundedPrice?: number | null;
  price?: number | null;
  requestQuote?: boolean;
  quoteRequest?: boolean;
  [member: string]: unknown;
}

export interface PercentageSwitch {
  enabled: boolean;
  value: number;
}

export interface ManualTaxes {
  saleTax?: PercentageSwitch;
  creditCardFee?: PercentageSwitch;
}

export interface FareTax {
  id?: string;
  name?: string;
  displayName?: string;
  type?: 'fixed' | 'percentage' | string;
  percentageType?: 'base' | 'total' | string;
  value?: number;
  taxable?: boolean;
  systemDefault?: boolean;
}

export interface FareAdjustment {
  name?: string;
  code?: string;
  type?: string;
  value?: number;
  unitValue?: number;
}

export interface FareRideLine {
  base?: boolean;
  hourly?: boolean;
  rate?: number;
  minutesQty?: number;
  milesQty?: number;
  distanceQty?: number;
  ratePerDistanceUnit?: number;
  ratePerMile?: number;
}

export interface ExtraPrice {
  enabled?: boolean;
  price?: number | null;
}

export interface FareRates {
  base?: { price?: number | null; includedMiles?: number | null };
  distance?: unknown[];
  hourly?: unknown[];
  flat?: unknown[];
  addons?: unknown[];
  hourlyEnabled?: boolean;
  stop?: number | null;
  waitingTime?: number | null;
  miniumRate?: unknown;
  minimumRate?: unknown;
  extras?: {
    childSeat?: ExtraPrice;
    accessible?: ExtraPrice;
    meetAndGreet?: ExtraPrice;
    petFriendly?: ExtraPrice;
  };
  [member: string]: unknown;
}

/** The fare as the company's rate calculation returns it. */
export interface FareBreakdown {
  price?: number;
  roundedPrice?: number;
  calculationSignature?: string;
  rates?: FareRates;
  rateSpread?: FareRideLine[];
  activeFlatRate?: { name?: string; price?: number } | null;
  miniumRate?: unknown;
  minimumRate?: unknown;
  distanceUnit?: string;
  stops?: unknown;
  validOverrides?: FareAdjustment[];
  validPromoCodes?: FareAdjustment[];
  enabledOverrides?: unknown[];
  enabledPromoCodes?: unknown[];
  enabledTaxes?: FareTax[];
  taxesAll?: FareTax[];
  taxes?: FareTax[];
  addons?: { name?: string; qty?: number; price?: number }[];
  extras?: { accessible?: boolean; childSeat?: boolean; meetAndGreet?: boolean; petFriendly?: boolean };
  tip?: number;
  requestQuote?: boolean;
  quoteRequest?: boolean;
  subtotals?: Record<string, unknown>;
  [member: string]: unknown;
}

export interface TransactionCreator {
  displayName?: string;
  email?: string;
  role?: string;
}

export interface TransactionRecord {
  id?: string;
  readableId?: string | number;
  transactionId?: string;
  action?: 'collect' | 'refund' | string;
  type?: string;
  paymentMethod?: string;
  gateway?: string;
  merchantId?: string;
  merchantName?: string;
  amount?: unknown;
  paidAmount?: unknown;
  value?: unknown;
  refundAmount?: unknown;
  refundedAmount?: unknown;
  refunds?: unknown[];
  refunded?: boolean;
  partiallyRefunded?: boolean;
  partial?: boolean;
  refundedId?: string;
  originalTransactionId?: string;
  status?: string;
  deleted?: boolean;
  voided?: boolean;
  currency?: string;
  datetime?: unknown;
  createdAt?: unknown;
  date?: unknown;
  timestamp?: unknown;
  description?: string;
  note?: string;
  paymentMethodId?: string | null;
  callback?: unknown;
  creator?: TransactionCreator;
  cash?: { paidAmount?: unknown };
  check?: { companyName?: string; address?: string; routing?: string; account?: string };
  invoice?: { companyName?: string; address?: string; ein?: string; email?: string };
  [member: string]: unknown;
}

export interface OfferTimelineEntry {
  status?: string;
  userInCharge?: Record<string, unknown>;
}

/** One recipient of an offer (documents of a reservation's `offers` sub-collection). */
export interface OfferRecord {
  id?: string;
  status?: StatusValue;
  driverStatus?: StatusValue;
  code?: string;
  uid?: string;
  userUid?: string;
  auth?: {
    uid?: string;
    email?: string;
    displayName?: string;
    customClaims?: { code?: string; role?: string };
  };
  email?: string;
  displayName?: string;
  companyName?: string;
  name?: string;
  firstName?: string;
  lastName?: string;
  lastname?: string;
  profiles?: { data?: { general?: Record<string, unknown> } }[];
  phones?: unknown[];
  phone?: string;
  role?: 'driver' | 'company-admin' | 'provider' | string;
  subrole?: string;
  activeSubrole?: string;
  roles?: unknown;
  fleet?: unknown[];
  areas?: unknown[];
  requestedVehicle?: unknown;
  driverAmount?: number | null;
  offerComment?: string;
  timeline?: OfferTimelineEntry[];
  general?: Record<string, unknown>;
  tlcPreAssignmentVerification?: unknown;
  reservationOfferData?: Record<string, unknown>;
  resOfferId?: string;
  [member: string]: unknown;
}

/** One trip event reported by the driver application (`job-logs` sub-collection). */
export interface JobLogRecord {
  id?: string;
  unixTimestamp?: UnixSeconds;
  createdAt?: unknown;
  type?: unknown;
  tripStatus?: unknown;
  eventType?: unknown;
  eventLabel?: string;
  stopNumber?: number;
  completedWaypointCount?: number;
  actualLocation?: Record<string, unknown>;
  actualLocationName?: string;
  createdBy?: unknown;
  droppedOutOfRange?: boolean;
  onLocationOutOfRange?: boolean;
  stopOutOfRange?: boolean;
  [member: string]: unknown;
}

/** Server notices in users/{companyUid}/live-api-changes. */
export interface LiveChangeNotice {
  reservationId?: string;
  id?: string;
  readableId?: string | number;
  scope?: 'offers' | 'locations' | string;
  [member: string]: unknown;
}

export interface FlightMarker {
  noMatch?: true;
  dayLimitExceeded?: true;
  number?: string;
  iata?: string;
  icao?: string;
}

export interface EmbeddedClient {
  id?: string;
  uid?: string;
  type?: 'individual' | 'corporate' | string;
  name?: string;
  firstName?: string;
  lastName?: string;
  companyName?: string;
  displayName?: string;
  email?: string;
  phone?: string;
  additionalPhone?: string;
  new?: true;
  passengers?: PassengerRecord[];
  [member: string]: unknown;
}

export interface PassengerRecord {
  id?: string;
  firstName?: string;
  lastName?: string;
  email?: string;
  phone?: string;
  guest?: true;
  [member: string]: unknown;
}

export interface LeadPassenger extends PassengerRecord {
  id?: string;
  qty?: number;
  luggage?: number;
  clientId?: string;
  uid?: string;
}

export interface SendChoice {
  send: boolean;
}

export interface NotificationChoices {
  send: true;
  confirmation: { passenger: SendChoice; owner: SendChoice; dispatcher?: SendChoice };
  receipt: { passenger: SendChoice };
  cancellation: { passenger: SendChoice; owner: SendChoice; dispatcher: SendChoice; driver: SendChoice };
  driverAssignation: { passenger: SendChoice; owner: SendChoice; driver: SendChoice };
  refund: { passenger: SendChoice; owner: SendChoice };
  quotation: { passenger: SendChoice };
}

export interface ReservationNote {
  type: 'passenger' | 'driver' | 'all';
  label: 'Passenger' | 'Driver' | 'For all';
  text: string;
}

export interface DirectAssignmentPreviousState {
  driverStatus?: StatusValue;
  directAssignment?: boolean | null;
  assignedDriver?: unknown;
  driverAmount?: number | null;
  offerComment?: string | null;
  offers?: { resOfferId?: string; status?: string; reservationOfferData?: Record<string, unknown> }[];
}

export interface FlashAssignment {
  name?: string;
  email?: string;
  phone?: string;
  driverAmount?: number | null;
  assignmentMode: 'flash';
  driverTlcLicenseNumber?: string;
  requestedVehicle?: { mainInfo?: { plate?: string } };
}

export interface Commerce {
  currency?: string;
  distanceUnit?: 'mi' | 'km' | string;
  merchantAccountId?: string;
  [member: string]: unknown;
}

export interface ReservationRecord {
  // Identity and bookkeeping
  id?: string;
  readableId?: number | string;
  userReservationTenantUid?: string;
  ownerUserId?: string;
  createdAt?: unknown;
  creationDate?: unknown;
  updatedAt?: unknown;
  lastUpdate?: unknown;
  duplication?: { originId?: string; originReadableId?: string | number; roundTrip?: boolean | null };

  // Schedule
  day?: UnixSeconds;
  time?: unknown;
  minutesQty?: number | null;
  publishAnticipation?: number;
  timeZone?: string;
  timezone?: string;

  // Route
  pu?: PlaceRecord;
  do?: PlaceRecord;
  waypoints?: StopRecord[];
  path?: { lat: number; lng: number }[];
  distanceMeters?: number | null;
  miles?: number | null;
  geofences?: string[];
  fencesList?: unknown[];

  // Service
  /** An embedded copy; some older records hold a document path instead. */
  companyProfile?: Record<string, unknown> | string | null;
  companyProfileId?: string;
  serviceType?: Record<string, unknown> | null;
  serviceTypeId?: string;
  jobType?: Record<string, unknown> | null;
  vehicleType?: Record<string, unknown> | null;
  vehicleTypeId?: string;

  // Flight
  flightAirline?: string | null;
  flightNumber?: string | null;
  flightIata?: string | null;
  flightIcao?: string | null;
  flightCode?: string | null;
  flightPack?: (Record<string, unknown> & FlightMarker) | null;

  // Client and passengers
  client?: EmbeddedClient | string | null;
  clientId?: string;
  clientUid?: string;
  passengers?: PassengerRecord[];
  passenger?: LeadPassenger;

  // Dispatch
  dispatcher?: string | null;
  driverStatus?: StatusValue;
  assignedDriver?: string | Record<string, unknown> | null;
  driver?: Record<string, unknown>;
  offerAssigned?: Record<string, unknown>;
  driverAmount?: number | null;
  offerComment?: string | null;
  directAssignment?: boolean | null;
  directAssignmentPreviousState?: DirectAssignmentPreviousState | null;
  offeredCommunities?: string[];
  flashAssignment?: FlashAssignment;
  acceptedOffers?: number;
  offers?: OfferRecord[];
  dispatchingBaseSnapshot?: Record<string, unknown>;
  tlcAssignmentSnapshot?: Record<string, unknown>;

  // Statuses
  reservationStatus?: StatusValue;
  tripStatus?: StatusValue;
  paymentStatus?: StatusValue;

  // Extras and add-ons
  childSeat?: boolean;
  accessible?: boolean;
  meetAndGreet?: boolean;
  petFriendly?: boolean;
  addOns?: { id?: string; name?: string; price?: number; qty?: number }[];
  promoCodes?: string[];

  // Pricing
  autoRate?: boolean;
  rateData?: FareBreakdown | FareBreakdown[] | null;
  ratesPack?: FareBreakdown | FareBreakdown[] | null;
  manualRatesPack?: ManualRatesPack;
  manualTaxes?: ManualTaxes;
  saleTax?: number;
  creditCardFee?: number;
  gratuity?: number;
  price?: unknown;
  generatedPrice?: unknown;
  fare?: unknown;
  total?: unknown;
  requestQuote?: boolean;
  quoteRequest?: boolean;
  /** Milliseconds since the Unix epoch, unlike the other times. */
  quoteSentAt?: number | null;
  commerce?: Commerce;
  currency?: string;

  // Notes
  notesForDriver?: string;
  notesForAll?: string;
  notesForPassenger?: string;
  notes?: ReservationNote[];

  // Notification choices
  confirmationEmails?: NotificationChoices;
  confirmationSMS?: NotificationChoices;

  // Payments
  transactions?: (TransactionRecord | null)[];

  [member: string]: unknown;
}
