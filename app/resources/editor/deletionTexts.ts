/** The words of the confirmation that deletes a record of a kind needing no typed confirmation. */
import type { ResourceDefinition } from '../catalog/resourceTypes';

export interface DeletionTexts {
  title: string;
  description: string;
  confirmLabel: string;
}

export function deletionTexts(definition: ResourceDefinition, displayName: string): DeletionTexts {
  if (definition.key === 'merchantAccounts') {
    return {
      title: 'Delete merchant account?',
      description: 'This permanently removes the merchant account from the current company. This action cannot be undone.',
      confirmLabel: 'Delete',
    };
  }
  if (definition.key === 'communities') {
    return {
      title: 'Delete community?',
      description: 'This permanently removes the community and its related group records. This action cannot be undone.',
      confirmLabel: 'Delete',
    };
  }
  const named = displayName ? `“${displayName}”` : `this ${definition.singular}`;
  return {
    title: `Delete ${definition.singular}?`,
    description: `This permanently removes ${named}. This action cannot be undone.`,
    confirmLabel: 'Delete',
  };
}
