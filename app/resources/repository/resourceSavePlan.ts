/**
 * What saving one resource record does, decided without touching the network: the
 * repository builds a plan here and then carries it out against Firestore or the company API.
 */
import { normaliseForCreate, normaliseForUpdate } from './normaliseResource';
import { fleetDocumentId, needsNumbering } from '../list/resourceOrdering';
import type { FormState, ResourceDefinition } from '../catalog/resourceTypes';

export type ResourceSavePlan =
  | {
      kind: 'api';
      method: 'post' | 'patch' | 'put';
      path: string;
      body: Record<string, unknown>;
      /** The id reported when the response names none. */
      id: string;
      /** Whether the response's `id` (as text) is the saved id. */
      idFromResponse: boolean;
    }
  | { kind: 'set'; collection: string; documentId: string; record: Record<string, unknown> }
  | { kind: 'add'; collection: string; record: Record<string, unknown> }
  | { kind: 'update'; collection: string; documentId: string; update: Record<string, unknown> };

export interface SaveContext {
  companyUid: string;
  nowMilliseconds: number;
  /** One more than the largest stored `order`, read only when `needsNumbering` said so. */
  nextOrder?: number;
  random?: () => number;
}

function listOrNull(value: unknown): unknown[] | null {
  return Array.isArray(value) ? value : null;
}

function clientPassengers(
  built: Record<string, unknown>,
  existing: Record<string, unknown> | null,
  state: FormState,
  editing: boolean,
): unknown[] {
  const fromForm = listOrNull(state['__passengers']);
  if (fromForm) return fromForm;
  const stored = listOrNull(existing?.['passengers']);
  if (stored) return stored;
  // The server adds every passenger without an id: an existing client keeps the passengers it
  // has, rather than gaining another default passenger on each save.
  if (editing || built['type'] !== 'individual') return [];
  return [
    {
      firstName: built['firstName'],
      lastName: built['lastName'],
      email: built['email'],
      phone: built['phone'],
      additionalPhone: built['additionalPhone'],
      default: true,
      individual: true,
    },
  ];
}

/** Whether a new record needs its `order` from the collection before planning. */
export function saveNeedsNumbering(
  definition: ResourceDefinition,
  recordId: string,
  existingRecord: Record<string, unknown> | null | undefined,
  state: FormState,
): boolean {
  return recordId === '' && needsNumbering(definition, normaliseForCreate(definition, existingRecord, state));
}

export function planResourceSave(
  definition: ResourceDefinition,
  recordId: string,
  existingRecord: Record<string, unknown> | null | undefined,
  state: FormState,
  context: SaveContext,
): ResourceSavePlan {
  const existing = existingRecord ?? null;
  const editing = recordId !== '';
  const id = String(existing?.['id'] ?? '') || recordId;
  const built = normaliseForCreate(definition, existing, state);
  if (!editing && context.nextOrder !== undefined && needsNumbering(definition, built)) built['order'] = context.nextOrder;
  const uid = context.companyUid;

  switch (definition.saveStrategy) {
    case 'clients-api': {
      const passengers = clientPassengers(built, existing, state, editing);
      const removedPassengers = listOrNull(state['__removedPassengers']) ?? [];
      return editing
        ? { kind: 'api', method: 'patch', path: 'clients', body: { client: built, passengers, removedPassengers, uid, clientId: id }, id, idFromResponse: false }
        : { kind: 'api', method: 'post', path: 'clients', body: { client: built, passengers, adminUid: uid }, id: '', idFromResponse: false };
    }
    case 'company-profile-api': {
      if (editing) {
        return { kind: 'api', method: 'post', path: 'company-profiles/update', body: { uid, companyProfileId: id, companyProfile: built }, id, idFromResponse: false };
      }
      const areas = listOrNull(state['__areas']) ?? [];
      const coveredArea = built['coveredArea'];
      if (coveredArea !== null && typeof coveredArea === 'object' && !Array.isArray(coveredArea)) {
        const area = coveredArea as Record<string, unknown>;
        delete area['paths'];
        delete area['fencesList'];
      }
      return { kind: 'api', method: 'post', path: 'company-profiles/create', body: { uid, companyProfile: built, areas }, id, idFromResponse: true };
    }
    case 'merchant-api': {
      const secret = typeof state['secret'] === 'string' ? state['secret'].trim() : '';
      const account = { ...built };
      delete account['secret'];
      const body: Record<string, unknown> = { account, user: uid };
      if (secret !== '') body['secret'] = secret;
      return editing
        ? { kind: 'api', method: 'put', path: `update-merchant/${id}`, body, id, idFromResponse: false }
        : { kind: 'api', method: 'post', path: 'create-merchant', body, id: '', idFromResponse: false };
    }
    default:
      break;
  }
  const collection = `users/${uid}/${definition.collection}`;
  if (editing) return { kind: 'update', collection, documentId: id, update: normaliseForUpdate(definition, state) };
  if (definition.key === 'fleet') {
    return {
      kind: 'set',
      collection,
      documentId: fleetDocumentId(state['__documentId'], context.nowMilliseconds, context.random),
      record: built,
    };
  }
  return { kind: 'add', collection, record: built };
}

/** The id a company API save reports: the response's `id` where the plan reads it, else the plan's id. */
export function savedIdFromResponse(plan: ResourceSavePlan & { kind: 'api' }, response: unknown): string {
  if (plan.idFromResponse && response !== null && typeof response === 'object') {
    const answered = (response as Record<string, unknown>)['id'];
    if (answered !== undefined && answered !== null && answered !== '') return String(answered);
  }
  return plan.id;
}
