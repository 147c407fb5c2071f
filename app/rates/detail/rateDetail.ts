// What the rate generator detail decides: its tabs and their badges, the summary texts, the
// blocking check before a save, distance bands with their "From" values, the mile/kilometre
// conversion, hourly tier texts, and the live add-on merge that leaves edited entries alone.
import {
  isBlank,
  markLastBandRemaining,
  mergeAddons,
  type DistanceBand,
  type DistanceUnit,
  type ExtraServiceKey,
  type RateAddon,
  type RateModel,
  type RateValidationReport,
} from '../rateModel';

export type RateTabId = 'distance' | 'hourly' | 'flat-rate' | 'addons' | 'extras';

interface RateTab {
  id: RateTabId;
  label: string;
  caption: string;
  reportKey: keyof RateValidationReport['tabErrors'];
  blockingKey: keyof RateValidationReport['blockingTabErrors'] | null;
}

export const RATE_TABS: readonly RateTab[] = [
  { id: 'distance', label: 'Distance', caption: 'Distance', reportKey: 'distance', blockingKey: null },
  { id: 'hourly', label: 'Hourly', caption: 'Hourly', reportKey: 'hourly', blockingKey: 'hourly' },
  { id: 'flat-rate', label: 'Flat rate', caption: 'Flat rate', reportKey: 'flatRate', blockingKey: 'flat-rate' },
  { id: 'addons', label: 'Add ons', caption: 'Add-ons', reportKey: 'addons', blockingKey: 'addons' },
  { id: 'extras', label: 'Extras', caption: 'Extras', reportKey: 'extras', blockingKey: 'extras' },
];

export const EXTRA_SERVICE_DETAILS: readonly { key: ExtraServiceKey; label: string; icon: string; text: string }[] = [
  { key: 'childSeat', label: 'Child seat', icon: 'child_friendly', text: 'Child passenger seating' },
  { key: 'accessible', label: 'Accessible', icon: 'accessible', text: 'Accessibility accommodation' },
  { key: 'meetAndGreet', label: 'Meet and greet', icon: 'face', text: 'Driver greeting service' },
  { key: 'petFriendly', label: 'Pet friendly', icon: 'pets', text: 'Pet travel accommodation' },
];

/** "1 issue", "2 issues". */
export function countText(count: number, word: string): string {
  return `${count} ${word}${count === 1 ? '' : 's'}`;
}

export interface TabBadge {
  id: RateTabId;
  label: string;
  position: number;
  count: number;
  status: string;
}

export function tabBadges(report: RateValidationReport): TabBadge[] {
  return RATE_TABS.map((tab, index) => {
    const count = report.tabErrors[tab.reportKey];
    return {
      id: tab.id,
      label: tab.label,
      position: index + 1,
      count,
      status: count === 0 ? 'Complete' : countText(count, 'issue'),
    };
  });
}

export function summaryTexts(report: RateValidationReport): { invalid: string; blocking: string } {
  const blocking = report.blockingInvalidCount;
  return {
    invalid: countText(report.invalidCount, 'invalid field'),
    blocking: blocking > 0 ? `${blocking} must be fixed before saving` : 'Ready to update',
  };
}

/** The tab to open and the message to show when blocking failures forbid saving; null when saving may go on. */
export function blockingSaveProblem(report: RateValidationReport): { tab: RateTabId; message: string } | null {
  const count = report.blockingInvalidCount;
  if (count === 0) return null;
  const first = RATE_TABS.find((tab) => tab.blockingKey !== null && report.blockingTabErrors[tab.blockingKey] > 0);
  return {
    tab: first?.id ?? 'distance',
    message: `Fix ${countText(count, 'required field')} before updating rates.`,
  };
}

/** "Rate detail" footer: the tab label and its place among the five. */
export function tabPositionText(tabId: RateTabId): string {
  const index = RATE_TABS.findIndex((tab) => tab.id === tabId);
  return `${RATE_TABS[index]?.label ?? ''} (${index + 1} of ${RATE_TABS.length})`;
}

export function neighbourTab(tabId: RateTabId, step: -1 | 1): RateTabId | null {
  const index = RATE_TABS.findIndex((tab) => tab.id === tabId);
  return RATE_TABS[index + step]?.id ?? null;
}

const roundTo6 = (value: number): number => Math.round(value * 1e6) / 1e6;

function numberOrNull(value: unknown): number | null {
  if (isBlank(value) || typeof value === 'boolean') return null;
  const number = Number(value);
  return Number.isFinite(number) ? number : null;
}

/** The read-only "From" of each band: the included distance + 1, then the previous band's limit + 1. */
export function bandFromValues(includedDistance: unknown, bands: readonly DistanceBand[]): (number | null)[] {
  return bands.map((_, index) => {
    const previous = numberOrNull(index === 0 ? includedDistance : bands[index - 1]?.till);
    return previous === null ? null : roundTo6(previous + 1);
  });
}

/** What the limit cell of the open-ended band says instead of an input. */
export function remainingTillText(
  includedDistance: unknown,
  bands: readonly DistanceBand[],
  index: number,
  unit: DistanceUnit,
): string {
  const previous = numberOrNull(index === 0 ? includedDistance : bands[index - 1]?.till) ?? 0;
  return `Trips greater than ${previous} ${unit}`;
}

/** A new open-ended band at the end; it becomes the only remaining one. */
export function withAddedBand(bands: readonly DistanceBand[]): DistanceBand[] {
  return markLastBandRemaining([...bands, { rate: null, till: null, remaining: true }]);
}

export function withoutBand(bands: readonly DistanceBand[], index: number): DistanceBand[] {
  return markLastBandRemaining(bands.filter((_, position) => position !== index));
}

/** Turning the switch on makes this band the only remaining one; off clears it on this band only. */
export function withRemainingBand(bands: readonly DistanceBand[], index: number, on: boolean): DistanceBand[] {
  return bands.map((band, position) => {
    if (on) return { ...band, remaining: position === index };
    return position === index ? { ...band, remaining: false } : band;
  });
}

export const KILOMETRES_PER_MILE = 1.609344;

function scaled(value: unknown, factor: number): unknown {
  const number = numberOrNull(value);
  return number === null ? value : roundTo6(number * factor);
}

/**
 * The distances and band rates re-expressed in another unit so that every price stays the same:
 * included distance and limits scale by the factor, rates per unit by its inverse. Blank values
 * stay blank; each converted number is rounded to 6 decimals.
 */
export function convertDistanceUnit(
  rates: Pick<RateModel, 'distanceUnit' | 'base' | 'distance'>,
  unit: DistanceUnit,
): Pick<RateModel, 'distanceUnit' | 'base' | 'distance'> {
  if (rates.distanceUnit === unit) return { distanceUnit: unit, base: { ...rates.base }, distance: [...rates.distance] };
  const factor = unit === 'km' ? KILOMETRES_PER_MILE : 1 / KILOMETRES_PER_MILE;
  return {
    distanceUnit: unit,
    base: { ...rates.base, includedMiles: scaled(rates.base.includedMiles, factor) },
    distance: rates.distance.map((band) => ({
      ...band,
      till: scaled(band.till, factor),
      rate: scaled(band.rate, 1 / factor),
    })),
  };
}

export function hourlyTierTexts(tiers: readonly { upto: number; minutes: number }[]): { title: string; note: string }[] {
  return tiers.map((tier, index) => {
    const previous = tiers[index - 1];
    if (!previous) {
      return { title: `Up to ${tier.upto} hour`, note: `Hourly price up to ${tier.minutes} minutes` };
    }
    return {
      title: `From hour ${previous.upto} to ${tier.upto}`,
      note: `Hourly price from minute ${previous.minutes} to ${tier.minutes}`,
    };
  });
}

/**
 * A delivery of the company add-ons merged into the model being edited: entries the model has
 * keep their very objects (so a price being typed is never replaced) and only new add-ons are
 * appended. The same list comes back when nothing is new.
 */
export function withCompanyAddons(addons: RateAddon[], companyAddons: readonly unknown[]): RateAddon[] {
  const merged = mergeAddons(addons, companyAddons);
  if (merged.length === addons.length) return addons;
  return [...addons, ...merged.slice(addons.length)];
}

export function addonTexts(addon: RateAddon): { name: string; description: string } {
  const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');
  return {
    name: text(addon.name) || addon.id,
    description: text(addon.description) || 'Optional reservation add-on',
  };
}
