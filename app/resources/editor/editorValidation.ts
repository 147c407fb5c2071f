/**
 * The checks run when the editor saves, in order; the first failure names the keys to mark and
 * the message for the banner, and nothing is written. Dedicated panels (community members,
 * vehicle documents, the company profile editor) add their own checks through `PanelChecks`.
 */
import type { FieldDescriptor } from '../catalog/resourceTypes';
import { missingFields, missingMessage, type CommunityTab, type EditorContext } from './editorFields';
import { toNumberOrNull } from '../catalog/fieldValues';

export interface PanelChecks {
  /** Items the vehicle gallery holds (saved and pending); the form's `pictures` when absent. */
  galleryCount?: number;
  /** A company profile eligible for the system taxes never misses `saleTax`. */
  systemTaxEligible?: boolean;
  /** Vehicle issue keys ("documents.fh1.fileName", "passengers", …) found by the vehicle panel. */
  vehicleIssueKeys?: readonly string[];
  /** The vehicle panel's message when anything is missing or wrong ("3 vehicle issues must …"). */
  vehicleIssueMessage?: string;
  /** The vehicle panel's capacity and document checks; a message when they fail. */
  vehicleChecks?: () => { message: string; invalidKeys: string[] } | null;
  /** Community members: the members panel's error, and how many members are chosen. */
  communityMembers?: { error: string; count: number };
  /** Ids of the loaded service-type and vehicle-type options (company profiles). */
  loadedOptionIds?: { serviceTypes: readonly string[]; vehicleTypes: readonly string[] };
  /** The company profile editor's own validation; its first message fails the save. */
  companyProfileChecks?: () => { message: string; invalidKeys: string[] } | null;
}

export type ValidationResult =
  | { ok: true }
  | { ok: false; message: string; invalidKeys: string[]; communityTab?: CommunityTab; focusKey?: string };

const NOTIFICATION_EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** One at-sign between runs without spaces or at-signs, and a dot inside the domain part. */
export function isNotificationEmail(text: string): boolean {
  return NOTIFICATION_EMAIL.test(text) && text.split('@').length === 2;
}

function failure(message: string, invalidKeys: string[], more: Partial<{ communityTab: CommunityTab; focusKey: string }> = {}): ValidationResult {
  return { ok: false, message, invalidKeys, ...more };
}

function chosenIds(value: unknown): string[] {
  if (Array.isArray(value)) return value.map((item) => (item !== null && typeof item === 'object' ? String((item as { id?: unknown }).id ?? '') : String(item)));
  return value === undefined || value === null || value === '' ? [] : [String(value)];
}

export function validateForSave(context: EditorContext, checks: PanelChecks = {}): ValidationResult {
  const { definition, state } = context;
  const key = definition.key;
  let missing: FieldDescriptor[] = missingFields(context, checks.galleryCount);
  if (key === 'companyProfiles' && checks.systemTaxEligible) missing = missing.filter((descriptor) => descriptor.key !== 'saleTax');
  const missingKeys = missing.map((descriptor) => descriptor.key);
  if (key === 'fleet') {
    const invalidKeys = [...new Set([...missingKeys, ...(checks.vehicleIssueKeys ?? [])])];
    if (missing.length > 0) return failure(checks.vehicleIssueMessage ?? missingMessage(context, missing), invalidKeys);
  } else if (missing.length > 0) {
    const onlyDispatchers = missing.length === 1 && missing[0]?.key === 'dispatchers';
    return failure(missingMessage(context, missing), missingKeys, {
      ...(key === 'communities' ? { communityTab: onlyDispatchers ? ('dispatchers' as const) : ('general' as const) } : {}),
      ...(key === 'companyProfiles' ? { focusKey: missingKeys[0] } : {}),
    });
  }

  if (key === 'communities') {
    const members = checks.communityMembers ?? { error: '', count: 0 };
    if (members.error) return failure(members.error, [], { communityTab: 'users' });
    if (members.count === 0) return failure('Select at least one user for this community.', [], { communityTab: 'users' });
  }

  if (key === 'fleet') {
    const vehicle = checks.vehicleChecks?.();
    if (vehicle) return failure(vehicle.message, vehicle.invalidKeys);
  }

  if (key === 'serviceTypes' && state['type'] === 'Hourly') {
    const hours = toNumberOrNull(state['hourlyMinHours']);
    if (hours === null || hours <= 0) {
      return failure('Minimum hours must be greater than zero for an hourly service.', ['hourlyMinHours']);
    }
  }

  if (key === 'companyProfiles') {
    const mailList = typeof state['mailList'] === 'string' ? state['mailList'].trim() : '';
    if (!isNotificationEmail(mailList)) {
      return failure('Enter a valid notification email.', ['mailList'], { focusKey: 'mailList' });
    }
    const loaded = checks.loadedOptionIds ?? { serviceTypes: [], vehicleTypes: [] };
    for (const [field, message] of [
      ['serviceTypes', 'Choose at least one available service type.'],
      ['vehicleTypes', 'Choose at least one available vehicle type.'],
    ] as const) {
      if (!chosenIds(state[field]).some((id) => loaded[field].includes(id))) return failure(message, [field], { focusKey: field });
    }
    const profile = checks.companyProfileChecks?.();
    if (profile) return failure(profile.message, profile.invalidKeys, { focusKey: profile.invalidKeys[0] });
  }
  return { ok: true };
}
