/**
 * The trip-record columns a New York City TLC dispatching base files for every trip. These are
 * legal records: every date and time is on New York's clock whatever zone the company or the
 * machine uses, and each rule below is kept in step with the local cloud's copy
 * (localcloud/src/api/reports/tlc_trip_record.cpp) by the golden files in tests/fixtures/tlc/.
 */
import {
  affiliatedBaseNumber,
  baseLicenseNumber,
  driverTlcLicenseNumber,
  isObject,
  numberOf,
  offerVehiclePlate,
  orElse,
  rawPath,
  readInstant,
  readPath,
  type Members,
} from './reportValues';
import { tlcDate, tlcTime } from './reportTime';

export const TLC_COLUMNS = [
  'dispatching_base_number',
  'pickup_date',
  'pickup_time',
  'TLC_drivers_license_number',
  'license_plate',
  'affiliated_base_number',
  'pickup_location_type',
  'pickup_location_name',
  'pickup_longitude',
  'pickup_latitude',
  'dropoff_date',
  'dropoff_time',
  'dropoff_location_type',
  'dropoff_location_name',
  'dropoff_longitude',
  'dropoff_latitude',
  'congestion_zone_flag',
  'shared_request_flag',
  'shared_match_flag',
  'access_a_ride_flag',
  'WAV_request_flag',
  'request_date',
  'request_time',
  'originating_base_number',
  'on_scene_date',
  'on_scene_time',
] as const;

export type TlcColumn = (typeof TLC_COLUMNS)[number];
export type TlcRow = Record<TlcColumn, string>;
type Side = 'pickup' | 'dropoff';

// Trip status ids of the platform's global statuses, compared lower-cased.
const PASSENGER_ON_BOARD = ['gymsztacbiyxgbsv3elq', 'passenger on board'];
const DROPPED_OFF = ['ejzxpazplo7b2wo1lvdh', 'dropped off'];
const ON_LOCATION = ['ppoefhv1vl98aqhubinf', 'on location', 'on_location'];

// ---- Job logs ----

interface TimedLog {
  log: Members;
  time: number | undefined;
  position: number;
}

function statusValues(log: Members): string[] {
  return [log.tripStatus, log.type, log.status]
    .map((value) => (isObject(value) ? orElse(value.id, value.status, value.value) : value))
    .filter((value): value is string | number => typeof value === 'string' || typeof value === 'number')
    .map((value) => String(value).trim().toLowerCase());
}

function sortedLogs(reservation: Members): TimedLog[] {
  const logs = Array.isArray(reservation.reportJobLogs) ? reservation.reportJobLogs.filter(isObject) : [];
  return logs
    .map((log, position) => ({ log, time: readInstant(orElse(log.unixTimestamp, log.createdAt)), position }))
    .sort((a, b) => {
      if (a.time === undefined || b.time === undefined) {
        return (a.time === undefined ? 1 : 0) - (b.time === undefined ? 1 : 0) || a.position - b.position;
      }
      return a.time - b.time || a.position - b.position;
    });
}

function hasStatus(log: Members, wanted: string[]): boolean {
  return statusValues(log).some((value) => wanted.includes(value));
}

function sideLog(logs: TimedLog[], side: Side): TimedLog | undefined {
  const wanted = side === 'pickup' ? PASSENGER_ON_BOARD : DROPPED_OFF;
  return logs.find((entry) => entry.time !== undefined && hasStatus(entry.log, wanted));
}

function onLocationLogs(logs: TimedLog[]): TimedLog[] {
  return logs.filter((entry) => entry.time !== undefined && hasStatus(entry.log, ON_LOCATION));
}

// ---- Instants ----

function actualInstant(reservation: Members, logs: TimedLog[], side: Side): number | undefined {
  const member = side === 'pickup' ? 'actualPickupAtUnix' : 'actualDropoffAtUnix';
  return readInstant(rawPath(reservation, `tlcTripEvents.${member}`)) ?? sideLog(logs, side)?.time;
}

/** Trip duration in seconds: above 1000 seconds, up to 1000 minutes, "90s" seconds. */
export function tripDurationSeconds(value: unknown): number | undefined {
  if (typeof value === 'number') {
    if (!Number.isFinite(value) || value < 0) return undefined;
    return value > 1000 ? value : value * 60;
  }
  if (typeof value !== 'string') return undefined;
  const trimmed = value.trim();
  if (/^[\d.]+s$/i.test(trimmed)) {
    const seconds = Number(trimmed.slice(0, -1));
    return Number.isFinite(seconds) ? seconds : undefined;
  }
  if (/^-?\d+(?:\.\d+)?$/.test(trimmed)) return tripDurationSeconds(Number(trimmed));
  return undefined;
}

export function pickupInstant(reservation: Members, logs = sortedLogs(reservation)): number | undefined {
  const actual = actualInstant(reservation, logs, 'pickup');
  if (actual !== undefined) return actual;
  return typeof reservation.day === 'number' && reservation.day > 0 ? reservation.day * 1000 : undefined;
}

export function dropoffInstant(reservation: Members, logs = sortedLogs(reservation)): number | undefined {
  const actual = actualInstant(reservation, logs, 'dropoff');
  if (actual !== undefined) return actual;
  const pickup = pickupInstant(reservation, logs);
  if (pickup === undefined) return undefined;
  const duration = tripDurationSeconds(reservation.duration);
  return duration === undefined ? pickup : pickup + duration * 1000;
}

export function requestInstant(reservation: Members): number | undefined {
  for (const member of ['createdAt', 'created_at', 'creationTimestamp', 'createdOn']) {
    const instant = readInstant(reservation[member]);
    if (instant !== undefined) return instant;
  }
  return undefined;
}

function onSceneInstant(logs: TimedLog[]): number | undefined {
  return onLocationLogs(logs)[0]?.time;
}

// ---- Locations ----

function trimmedText(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

const LOG_LOCATION_PATHS = [
  'actualLocation.name',
  'actualLocation.formatted_address',
  'actualLocation.description',
  'actualLocation.address',
  'actualLocation.location.name',
  'actualLocation.location.formatted_address',
  'actualLocation.location.description',
];

function logLocationName(logs: TimedLog[], side: Side): string {
  const candidates = [sideLog(logs, side), ...(side === 'pickup' ? onLocationLogs(logs) : [])];
  for (const candidate of candidates) {
    if (!candidate) continue;
    const log = candidate.log;
    const texts = [log.actualLocationName, ...LOG_LOCATION_PATHS.map((path) => rawPath(log, path)), log.locationName];
    for (const text of texts) {
      const trimmed = trimmedText(text);
      if (trimmed) return trimmed;
    }
  }
  return '';
}

function present(value: unknown): boolean {
  return value !== undefined && value !== null;
}

function coordinateSource(location: Members): Members {
  return isObject(location.coordinates) ? location.coordinates : location;
}

function finiteCoordinate(value: unknown): number | undefined {
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value.trim());
    return Number.isFinite(parsed) ? parsed : undefined;
  }
  return undefined;
}

function latitudeOf(source: Members, withUnderscore = false): number | undefined {
  const value = present(source.lat) ? source.lat : present(source.latitude) ? source.latitude : withUnderscore ? source._lat : undefined;
  return finiteCoordinate(value);
}

function longitudeOf(source: Members, withUnderscore = false): number | undefined {
  const value = present(source.lng) ? source.lng : present(source.longitude) ? source.longitude : withUnderscore ? source._long : undefined;
  return finiteCoordinate(value);
}

export function sideLocation(reservation: Members, side: Side, logs = sortedLogs(reservation)): Members | undefined {
  const logName = logLocationName(logs, side);
  const actual = rawPath(reservation, `tlcTripEvents.${side === 'pickup' ? 'actualPickupLocation' : 'actualDropoffLocation'}`);
  if (present(actual)) {
    const object = isObject(actual) ? actual : {};
    if (!logName) return object;
    const source = coordinateSource(object);
    const lat = latitudeOf(source, true);
    const lng = longitudeOf(source, true);
    const made: Members = {
      coordinates: lat !== undefined && lng !== undefined ? { lat, lng } : undefined,
      actualLocationName: orElse(object.actualLocationName, logName),
      name: orElse(object.name, logName),
      formatted_address: orElse(object.formatted_address, logName),
    };
    if (present(object.description)) made.description = object.description;
    if (present(object.address)) made.address = object.address;
    return made;
  }
  const log = sideLog(logs, side)?.log;
  const logActual = log?.actualLocation;
  if ((log && logActual) || logName) {
    if (isObject(logActual)) {
      return {
        ...logActual,
        name: orElse(logActual.name, logName),
        actualLocationName: logName,
        formatted_address: orElse(logActual.formatted_address, logName),
      };
    }
    return {
      formatted_address: orElse(logName, typeof logActual === 'string' ? logActual : undefined),
      name: logName,
      actualLocationName: logName,
    };
  }
  const place = reservation[side === 'pickup' ? 'pu' : 'do'];
  return isObject(place) ? place : undefined;
}

/** A Google place id, or any long run of id characters: never a location a person wrote. */
export function isOpaqueId(text: string): boolean {
  return /^ChIJ[A-Za-z0-9_-]{12,}$/.test(text) || /^[A-Za-z0-9_-]{24,}$/.test(text);
}

function airportRuleApplies(reservation: Members, side: Side): boolean {
  const jobTypeName = readPath(reservation, 'jobType.name');
  return side === 'pickup' ? jobTypeName === 'From airport' : jobTypeName === 'To airport';
}

const NAME_PATHS = [
  'actualLocationName',
  'formatted_address',
  'description',
  'name',
  'address',
  'locationText',
  'location.formatted_address',
  'location.description',
];

function locationNameText(reservation: Members, side: Side, location: Members | undefined): string {
  const candidates = [
    ...NAME_PATHS.map((path) => rawPath(location, path)),
    reservation[side],
    location?.reference,
  ];
  for (const candidate of candidates) {
    const text = trimmedText(candidate);
    if (text && !isOpaqueId(text)) return text;
  }
  if (airportRuleApplies(reservation, side)) return trimmedText(orElse(reservation.flightIata, reservation.flightIcao));
  return '';
}

function hasCoordinates(location: Members | undefined): boolean {
  if (!location) return false;
  const source = coordinateSource(location);
  return latitudeOf(source) !== undefined && longitudeOf(source) !== undefined;
}

function passesAirportTest(name: string, ruleApplies: boolean): boolean {
  const upper = name.trim().toUpperCase();
  if (!upper) return false;
  if (['JFK', 'LGA', 'EWR'].includes(upper)) return true;
  if (['AIRPORT', 'TERMINAL', 'JOHN F KENNEDY', 'LAGUARDIA', 'NEWARK'].some((word) => upper.includes(word))) return true;
  return ruleApplies;
}

function passesIntersectionTest(name: string): boolean {
  const lower = name.trim().toLowerCase();
  return [' and ', ' @ ', ' / ', ' corner of ', 'intersection'].some((marker) => lower.includes(marker));
}

export interface TlcSide {
  locationType: string;
  locationName: string;
  longitude: string;
  latitude: string;
}

function coordinateText(value: number | undefined): string {
  return value === undefined ? '' : value.toFixed(5);
}

export function tlcSide(reservation: Members, side: Side, logs = sortedLogs(reservation)): TlcSide {
  const location = sideLocation(reservation, side, logs);
  const name = locationNameText(reservation, side, location);
  const coordinates = hasCoordinates(location);
  const ruleApplies = airportRuleApplies(reservation, side);
  let locationType = '';
  if (name || coordinates) {
    if (passesAirportTest(name, ruleApplies)) locationType = 'Airport';
    else if (passesIntersectionTest(name)) locationType = 'Intersection of';
    else locationType = 'Exact Address';
  }
  let locationName = name;
  if (name && locationType === 'Airport') {
    const upper = name.toUpperCase().trim();
    if (['JFK', 'LGA', 'EWR'].includes(upper)) locationName = upper;
    else if (upper.includes('JOHN F KENNEDY')) locationName = 'JFK';
    else if (upper.includes('LAGUARDIA')) locationName = 'LGA';
    else if (upper.includes('NEWARK')) locationName = 'EWR';
    else if (ruleApplies) locationName = trimmedText(orElse(reservation.flightIata, reservation.flightIcao)) || upper;
    else locationName = upper;
  }
  const source = location ? coordinateSource(location) : {};
  return {
    locationType,
    locationName,
    longitude: coordinateText(longitudeOf(source)),
    latitude: coordinateText(latitudeOf(source)),
  };
}

// ---- Congestion ----

const CONGESTION_IDS = ['system:nys-congestion-surcharge', 'system:mta-crz-surcharge'];
const CONGESTION_NAMES = ['new york state congestion surcharge', 'mta congestion relief zone surcharge'];

function isCongestionTax(item: Members): boolean {
  const id = typeof item.id === 'string' ? item.id.trim().toLowerCase() : '';
  const rawName = orElse(item.name, item.label, item.displayName);
  const name = typeof rawName === 'string' ? rawName.replace(/ \(system default\)$/i, '').trim().toLowerCase() : '';
  if (!CONGESTION_IDS.includes(id) && !CONGESTION_NAMES.includes(name)) return false;
  const amount = numberOf('unitValue' in item ? item.unitValue : item.value);
  return amount !== undefined && amount > 0;
}

export function congestionApplies(reservation: Members): boolean {
  const pack = orElse(reservation.ratesPack, reservation.rateData, reservation.ratesack);
  const taxes = isObject(pack) ? pack.taxes : undefined;
  return Array.isArray(taxes) && taxes.some((item) => isObject(item) && isCongestionTax(item));
}

// ---- The row ----

function text(value: unknown): string {
  if (value === undefined || value === null) return '';
  return typeof value === 'string' ? value : typeof value === 'number' || typeof value === 'boolean' ? String(value) : JSON.stringify(value);
}

type ColumnRule = (reservation: Members, logs: TimedLog[]) => string;

const pickupSideOf = (reservation: Members, logs: TimedLog[]) => tlcSide(reservation, 'pickup', logs);
const dropoffSideOf = (reservation: Members, logs: TimedLog[]) => tlcSide(reservation, 'dropoff', logs);

const COLUMN_RULES: Record<TlcColumn, ColumnRule> = {
  dispatching_base_number: (r) => text(baseLicenseNumber(r)),
  pickup_date: (r, logs) => tlcDate(pickupInstant(r, logs)),
  pickup_time: (r, logs) => tlcTime(pickupInstant(r, logs)),
  TLC_drivers_license_number: (r) => text(driverTlcLicenseNumber(r)),
  license_plate: (r) => text(offerVehiclePlate(r)),
  affiliated_base_number: (r) => text(affiliatedBaseNumber(r)),
  pickup_location_type: (r, logs) => pickupSideOf(r, logs).locationType,
  pickup_location_name: (r, logs) => pickupSideOf(r, logs).locationName,
  pickup_longitude: (r, logs) => pickupSideOf(r, logs).longitude,
  pickup_latitude: (r, logs) => pickupSideOf(r, logs).latitude,
  dropoff_date: (r, logs) => tlcDate(dropoffInstant(r, logs)),
  dropoff_time: (r, logs) => tlcTime(dropoffInstant(r, logs)),
  dropoff_location_type: (r, logs) => dropoffSideOf(r, logs).locationType,
  dropoff_location_name: (r, logs) => dropoffSideOf(r, logs).locationName,
  dropoff_longitude: (r, logs) => dropoffSideOf(r, logs).longitude,
  dropoff_latitude: (r, logs) => dropoffSideOf(r, logs).latitude,
  congestion_zone_flag: (r) => (congestionApplies(r) ? 'Y' : 'N'),
  shared_request_flag: () => 'N',
  shared_match_flag: () => 'N',
  access_a_ride_flag: () => '',
  WAV_request_flag: (r) => (r.accessible ? 'Y' : ''),
  request_date: (r) => tlcDate(requestInstant(r)),
  request_time: (r) => tlcTime(requestInstant(r)),
  originating_base_number: () => '',
  on_scene_date: (_r, logs) => tlcDate(onSceneInstant(logs)),
  on_scene_time: (_r, logs) => tlcTime(onSceneInstant(logs)),
};

/** One column of a trip (report cells read the columns one at a time). */
export function tlcColumnValue(reservation: Members, column: TlcColumn): string {
  return COLUMN_RULES[column](reservation, sortedLogs(reservation));
}

/** All 26 columns of one trip, from the reservation with its assigned offer and job logs. */
export function tlcTripRecord(reservation: Members): TlcRow {
  const logs = sortedLogs(reservation);
  const row = {} as TlcRow;
  for (const column of TLC_COLUMNS) row[column] = COLUMN_RULES[column](reservation, logs);
  return row;
}
