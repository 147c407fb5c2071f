/**
 * Reads and writes the rate models of the company's vehicle types. The decisions (normal form,
 * stored form) come from rateModel.ts; this module carries them out against Firestore.
 */
import { collection, doc, onSnapshot, orderBy, query, setDoc, updateDoc, type Query } from 'firebase/firestore';
import { firestore } from '../core/firebase';
import { recordFromSnapshot, tenantCollectionPath, type TenantRecord } from '../core/tenant/tenantData';
import { resourceDefinition } from '../resources/catalog/catalog';
import { loadResource } from '../resources/repository/resourceRepository';
import { liveRecordMemory } from '../resources/repository/liveRecords';
import { normaliseRates, prepareRatesForSave, type RateModel } from './rateModel';

export type StopListening = () => void;
export type VehicleTypeRates = TenantRecord & { rates: RateModel };

/** Live vehicle types ordered by `order`, each with its rate model in normal form. */
export function listenToVehicleTypeRates(
  companyUid: string,
  onList: (records: VehicleTypeRates[]) => void,
  onError: (failure: Error) => void,
): StopListening {
  const source = query(collection(firestore(), tenantCollectionPath(companyUid, 'vehicle-types')), orderBy('order'));
  const memory = liveRecordMemory<VehicleTypeRates>();
  return onSnapshot(
    source,
    (snapshot) => {
      const changed = new Set(snapshot.docChanges().map((change) => change.doc.id));
      onList(
        memory.next(
          snapshot.docs.map((document) => ({
            id: document.id,
            build: () => {
              const record = recordFromSnapshot(document);
              return { ...record, rates: normaliseRates(record.rates) };
            },
          })),
          changed,
        ),
      );
    },
    onError,
  );
}

/** Live records of a tenant collection: add-ons in their `order`, anything else unordered. */
export function listenToTenantCollection(
  companyUid: string,
  collectionName: string,
  onList: (records: TenantRecord[]) => void,
  onError: (failure: Error) => void,
): StopListening {
  const source = collection(firestore(), tenantCollectionPath(companyUid, collectionName));
  const ordered: Query = collectionName === 'add-ons' ? query(source, orderBy('order')) : source;
  return onSnapshot(ordered, (snapshot) => onList(snapshot.docs.map(recordFromSnapshot)), onError);
}

/** Switches quote mode: both flags in one update, always equal. */
export async function setQuoteMode(companyUid: string, id: string, on: boolean): Promise<void> {
  await updateDoc(doc(firestore(), tenantCollectionPath(companyUid, 'vehicle-types', id)), {
    'rates.requestQuoteEnabled': on,
    'rates.requestQuoteMode': on,
  });
}

/** One vehicle type with its rate model in normal form. */
export async function loadVehicleTypeRates(companyUid: string, id: string): Promise<VehicleTypeRates> {
  const record = await loadResource(companyUid, resourceDefinition('vehicleTypes')!, id);
  return { ...record, rates: normaliseRates(record.rates) };
}

/** Every member of the vehicle type but its id, the rates in their stored form, in one update. */
export async function saveVehicleTypeRates(companyUid: string, vehicleType: VehicleTypeRates): Promise<void> {
  const { id, ...members } = vehicleType;
  await updateDoc(doc(firestore(), tenantCollectionPath(companyUid, 'vehicle-types', id)), {
    ...members,
    rates: prepareRatesForSave(members.rates),
  });
}

/**
 * Reserves the id of a new geofence at once, so a flat rate can name it before the write has
 * happened; `save` writes the data to exactly that document.
 */
export function prepareNewGeofence<T extends Record<string, unknown>>(
  companyUid: string,
  data: T,
): { record: T & { id: string }; save: () => Promise<void> } {
  const reference = doc(collection(firestore(), tenantCollectionPath(companyUid, 'geofences')));
  return { record: { ...data, id: reference.id }, save: () => setDoc(reference, data) };
}
