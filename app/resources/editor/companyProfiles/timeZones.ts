// The time-zone choices: every IANA zone the runtime knows, or a short list when it knows none.
import type { PickerOption } from '../../pickers/pickerOptions';

export const FALLBACK_TIME_ZONES = ['America/New_York', 'America/Chicago', 'America/Denver', 'America/Los_Angeles', 'America/Toronto', 'Europe/London'];

export function supportedTimeZones(): string[] {
  const intl = Intl as unknown as { supportedValuesOf?: (key: string) => string[] };
  try {
    return intl.supportedValuesOf?.('timeZone') ?? [];
  } catch {
    return [];
  }
}

export function timeZoneOptions(current: unknown, zones: readonly string[] = supportedTimeZones()): PickerOption[] {
  const names = new Set(zones.length > 0 ? zones : FALLBACK_TIME_ZONES);
  if (typeof current === 'string' && current.trim() !== '') names.add(current.trim());
  return [...names].sort().map((name) => ({ value: name, label: name.replace(/_/g, ' '), subtitle: name }));
}
