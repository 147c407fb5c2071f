/** What the delete confirmation says and asks to type for each kind of record. */
import type { ResourceDefinition } from '../../catalog/resourceTypes';
import { deletionTexts } from '../deletionTexts';

export interface ConfirmationTexts {
  title: string;
  description: string;
  confirmLabel: string;
  /**
   * The text the user must type to confirm; empty when none is asked. A company profile's
   * comes from its deletion preflight instead (see `preflightTextToType`).
   */
  textToType: string;
  details: { heading: string; text: string } | null;
}

export function confirmationTexts(definition: ResourceDefinition, displayName: string): ConfirmationTexts {
  if (definition.key === 'companyProfiles') {
    return {
      title: 'Permanently delete company profile?',
      description: 'Review connected records and confirm the exact profile name. This action cannot be undone.',
      confirmLabel: 'Delete permanently',
      textToType: '',
      details: null,
    };
  }
  if (definition.key === 'fleet') {
    return {
      title: 'Delete vehicle?',
      description: 'This permanently removes the vehicle and all of its stored attachments. This action cannot be undone.',
      confirmLabel: 'Delete vehicle',
      textToType: displayName,
      details: {
        heading: 'Vehicle attachments will also be removed',
        text: 'Gallery pictures, vehicle documents, special-license attachments, and the vehicle storage folder are cleaned before the record is deleted.',
      },
    };
  }
  const generic = deletionTexts(definition, displayName);
  const details =
    definition.key === 'vehicleTypes'
      ? { heading: 'Vehicle-type images will also be removed', text: 'The record will only be deleted after every stored gallery image is cleaned up successfully.' }
      : definition.key === 'communities'
        ? { heading: 'Related group records will also be deleted', text: 'Users are not deleted, but their membership in this community is permanently removed.' }
        : null;
  return { ...generic, textToType: '', details };
}

/** Typing matches when nothing is asked, or when both texts are equal once trimmed (case counts). */
export function typedMatches(typed: string, textToType: string): boolean {
  return textToType.trim() === '' || typed.trim() === textToType.trim();
}

export const confirmationPrompt = (label: string, textToType: string) => label || `Type ${textToType} to confirm`;
