/** The choices of reference fields as the editor offers them, and what it says while they load. */
import type { ChoiceOption, FieldDescriptor } from '../catalog/resourceTypes';
import { optionLabel, optionValue } from '../pickers/optionSources';
import type { PickerOption } from '../pickers/pickerOptions';
import { currenciesForGateway } from './merchantAccount';

/** How long a reference field waits for its first options before saying so. */
export const OPTION_TIMEOUT_MS = 12_000;

export function optionTimeoutMessage(descriptor: FieldDescriptor): string {
  return `Unable to load ${descriptor.label.toLowerCase()}. Check the connection and reopen this record.`;
}

function chosenList(value: unknown): string[] {
  if (Array.isArray(value)) return value.map((item) => String(item ?? '')).filter((item) => item !== '');
  return value === undefined || value === null || value === '' ? [] : [String(value)];
}

function geofenceLabel(record: Record<string, unknown>): string {
  const parts = [record['code'], record['name']]
    .map((part) => (part === undefined || part === null ? '' : String(part).trim()))
    .filter((part) => part !== '');
  return parts.length > 0 ? parts.join(' | ') : String(record['id'] ?? '');
}

/**
 * The options of a reference field: a stand-by option for every chosen value that no record
 * offers (a reference to something deleted since), then one option per record.
 */
export function referenceOptions(
  descriptor: FieldDescriptor,
  records: readonly Record<string, unknown>[],
  chosen: unknown,
): PickerOption[] {
  const source = descriptor.optionSource;
  if (!source) return [];
  const fromRecords = records.map((record) => {
    const value = optionValue(source, record);
    const label = source.collection === 'geofences' ? geofenceLabel(record) : optionLabel(source, record);
    return { value, label, subtitle: value };
  });
  const known = new Set(fromRecords.map((option) => option.value));
  const standBy = [...new Set(chosenList(chosen))]
    .filter((value) => !known.has(value))
    .map((value) => ({
      value,
      label: `Unavailable ${descriptor.label.toLowerCase()} (${value})`,
      subtitle: 'Stored reference',
      missing: true,
    }));
  return [...standBy, ...fromRecords];
}

export function currencyOptions(gateway: unknown): PickerOption[] {
  return currenciesForGateway(gateway).map((code) => ({ value: code, label: code, subtitle: 'Supported settlement currency' }));
}

export function choiceOptions(descriptor: FieldDescriptor): { value: string; label: string }[] {
  return (descriptor.options ?? []).map((option: ChoiceOption) =>
    typeof option === 'string' ? { value: option, label: option } : { value: option.value, label: option.label },
  );
}
