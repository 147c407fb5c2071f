/**
 * The company profile's tabs, the message of each key that is wrong, and the per-tab issue
 * counts. Pure: the editor hands in the form, the areas' rings and what the options say.
 */
import type { FormState } from '../../catalog/resourceTypes';
import type { FenceRing } from '../../../rates/geofence/fenceRings';
import { isNotificationEmail } from '../editorValidation';

export type ProfileTabId = 'general' | 'coveredArea' | 'taxes' | 'notifications' | 'licenses' | 'dispatchers' | 'webwidget' | 'passengerApp';

export interface ProfileTab {
  id: ProfileTabId;
  label: string;
  icon: string;
  keys: readonly string[];
}

export const PROFILE_TABS: readonly ProfileTab[] = [
  { id: 'general', label: 'General', icon: 'business', keys: ['name', 'address', 'phones', 'logo', 'timeZone'] },
  { id: 'coveredArea', label: 'Covered area', icon: 'map', keys: ['coveredArea'] },
  { id: 'taxes', label: 'Taxes', icon: 'percent', keys: ['saleTax', 'creditCardFee'] },
  { id: 'notifications', label: 'Notifications', icon: 'notifications', keys: ['mailList', 'smsPhoneTarget'] },
  { id: 'licenses', label: 'Licenses', icon: 'verified', keys: ['licenses'] },
  { id: 'dispatchers', label: 'Dispatchers', icon: 'support_agent', keys: [] },
  {
    id: 'webwidget',
    label: 'Web widget',
    icon: 'widgets',
    keys: [
      'serviceTypes',
      'vehicleTypes',
      'merchantAccount',
      'leadTime',
      'editionLeadTime',
      'cancelationLeadTime',
      'webwidget.termsUrl',
      'webwidget.websiteDomain',
      'webwidget.analytics.measurementId',
    ],
  },
  { id: 'passengerApp', label: 'Passenger app', icon: 'phone_iphone', keys: [] },
];

/** The options of a multiple choice: the ids of real records (never stand-by ones), and whether they still load. */
export interface ChoiceOptions {
  available: readonly string[];
  loading: boolean;
}

export interface ProfileValidationInput {
  state: FormState;
  editing: boolean;
  logoChosen: boolean;
  rings: readonly FenceRing[];
  systemTaxEligible: boolean;
  serviceTypes: ChoiceOptions;
  vehicleTypes: ChoiceOptions;
  merchantOptionCount: number;
}

export const required = (label: string) => `${label} is required.`;
export const invalidAddress = (label: string) => `${label} must be a valid HTTP or HTTPS URL.`;
export const unreachableAddress = (label: string) => `${label} must be a reachable HTTP or HTTPS URL.`;
export const COVERED_AREA_MESSAGE = 'Add at least one covered area with three or more points.';

export function isBlank(value: unknown): boolean {
  if (value === undefined || value === null) return true;
  if (typeof value === 'string') return value.trim() === '';
  if (Array.isArray(value)) return value.length === 0;
  return false;
}

/** An absolute address with the scheme http or https. */
export function isHttpAddress(value: unknown): boolean {
  if (typeof value !== 'string') return false;
  try {
    const url = new URL(value.trim());
    return (url.protocol === 'http:' || url.protocol === 'https:') && url.hostname !== '';
  } catch {
    return false;
  }
}

export function isMeasurementId(value: unknown): boolean {
  return typeof value === 'string' && /^G-[A-Z0-9]+$/i.test(value.trim());
}

/** The chosen values of a multiple choice as texts (a single value counts as a one-item list). */
export function chosenValues(value: unknown): string[] {
  const items = Array.isArray(value) ? value : isBlank(value) ? [] : [value];
  return items
    .map((item) => (item !== null && typeof item === 'object' ? String((item as { id?: unknown }).id ?? '') : String(item)))
    .filter((item) => item !== '');
}

function choiceMissing(value: unknown, options: ChoiceOptions): boolean {
  const chosen = chosenValues(value);
  if (options.loading) return chosen.length === 0;
  return !chosen.some((id) => options.available.includes(id));
}

/** Licenses that say anything: a card left blank is not a license. */
function licenseCount(value: unknown): number {
  if (!Array.isArray(value)) return 0;
  return value.filter((item) => {
    if (item === null || typeof item !== 'object') return !isBlank(item);
    const license = item as { name?: unknown; number?: unknown };
    return !isBlank(license.name) || !isBlank(license.number);
  }).length;
}

function addressMessage(value: unknown, label: string): string {
  if (isBlank(value)) return required(label);
  return isHttpAddress(value) ? '' : invalidAddress(label);
}

/** Every key with a message, in tab order; keys without a problem are absent. */
export function profileMessages(input: ProfileValidationInput): Record<string, string> {
  const { state } = input;
  const messages: Record<string, string> = {};
  const put = (key: string, message: string) => {
    if (message) messages[key] = message;
  };
  const requiredOf = (key: string, label: string) => put(key, isBlank(state[key]) ? required(label) : '');

  requiredOf('name', 'DBA name');
  requiredOf('address', 'Company address');
  requiredOf('phones', 'Company phone numbers');
  put('logo', !input.editing && !input.logoChosen && isBlank(state['logo']) ? 'Choose a company logo.' : '');
  requiredOf('timeZone', 'Time zone');
  put('coveredArea', input.rings.length === 0 || input.rings.some((ring) => ring.length < 3) ? COVERED_AREA_MESSAGE : '');
  if (!input.systemTaxEligible) requiredOf('saleTax', 'Sales tax');
  requiredOf('creditCardFee', 'Credit-card fee');
  const mail = state['mailList'];
  put('mailList', isBlank(mail) ? required('Notification email') : isNotificationEmail(String(mail).trim()) ? '' : 'Enter a valid notification email.');
  requiredOf('smsPhoneTarget', 'Notification phone');
  put('licenses', licenseCount(state['licenses']) === 0 ? 'Add at least one company license.' : '');
  put('serviceTypes', choiceMissing(state['serviceTypes'], input.serviceTypes) ? 'Choose at least one available service type.' : '');
  put('vehicleTypes', choiceMissing(state['vehicleTypes'], input.vehicleTypes) ? 'Choose at least one available vehicle type.' : '');
  put('merchantAccount', input.merchantOptionCount > 0 && isBlank(state['merchantAccount']) ? 'Choose a merchant account.' : '');
  requiredOf('leadTime', 'Booking lead time');
  requiredOf('editionLeadTime', 'Edition lead time');
  requiredOf('cancelationLeadTime', 'Cancellation lead time');
  put('webwidget.termsUrl', addressMessage(state['webwidget.termsUrl'], 'Terms URL'));
  put('webwidget.websiteDomain', addressMessage(state['webwidget.websiteDomain'], 'Website domain'));
  const analyticsOn = state['webwidget.analytics.enabled'] === true;
  put(
    'webwidget.analytics.measurementId',
    analyticsOn && !isMeasurementId(state['webwidget.analytics.measurementId']) ? 'Enter a valid GA4 Measurement ID beginning with G-.' : '',
  );
  return messages;
}

export function tabOfKey(key: string): ProfileTabId | null {
  return PROFILE_TABS.find((tab) => tab.keys.includes(key))?.id ?? null;
}

export function tabIssueCount(messages: Readonly<Record<string, string>>, tab: ProfileTabId): number {
  const keys = PROFILE_TABS.find((item) => item.id === tab)?.keys ?? [];
  return keys.filter((key) => messages[key]).length;
}

/** "Complete", "1 issue", "3 issues". */
export function issueText(count: number): string {
  if (count === 0) return 'Complete';
  return `${count} ${count === 1 ? 'issue' : 'issues'}`;
}

/**
 * The key to focus: the given one when a tab holds it, else the first key with a message in tab
 * order; and the tab to open (with no key, the first tab with issues).
 */
export function focusTarget(messages: Readonly<Record<string, string>>, given?: string): { key: string | null; tab: ProfileTabId | null } {
  const ordered = PROFILE_TABS.flatMap((tab) => tab.keys);
  const key = given && tabOfKey(given) ? given : (ordered.find((candidate) => messages[candidate]) ?? null);
  if (key) return { key, tab: tabOfKey(key) };
  return { key: null, tab: PROFILE_TABS.find((tab) => tabIssueCount(messages, tab.id) > 0)?.id ?? null };
}

/** The first key with a message in tab order, with that message; null when all is well. */
export function firstProblem(messages: Readonly<Record<string, string>>): { key: string; message: string } | null {
  for (const key of PROFILE_TABS.flatMap((tab) => tab.keys)) {
    const message = messages[key];
    if (message) return { key, message };
  }
  return null;
}
