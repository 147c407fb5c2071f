// The covered-area documents of a company profile (users/{uid}/company-profiles/{id}/areas):
// read when the profile opens, written one by one and pruned after an existing profile is saved.
import { addDoc, collection, deleteDoc, doc, getDocs, setDoc } from 'firebase/firestore';
import { firestore } from '../../core/firebase';
import { tenantCollectionPath } from '../../core/tenant/tenantData';

function areasPath(companyUid: string, profileId: string): string {
  return tenantCollectionPath(companyUid, 'company-profiles', profileId, 'areas');
}

export async function loadProfileAreas(companyUid: string, profileId: string): Promise<{ id: string; data: Record<string, unknown> }[]> {
  const snapshot = await getDocs(collection(firestore(), areasPath(companyUid, profileId)));
  return snapshot.docs.map((document) => ({ id: document.id, data: document.data() }));
}

/** Writes a whole area document; a new one gets an id of its own, which is returned. */
export async function writeProfileArea(companyUid: string, profileId: string, areaId: string | null, data: Record<string, unknown>): Promise<string> {
  const areas = collection(firestore(), areasPath(companyUid, profileId));
  if (areaId) {
    await setDoc(doc(areas, areaId), data);
    return areaId;
  }
  return (await addDoc(areas, data)).id;
}

export async function deleteProfileArea(companyUid: string, profileId: string, areaId: string): Promise<void> {
  await deleteDoc(doc(firestore(), areasPath(companyUid, profileId), areaId));
}
