// The benchmark page: ten generated 5 MB images uploaded by the vehicle-type editor's own files
// session (the gallery step of the background save: each image, in order, to the gallery folder
// with its content type, then its download address), beside bare SDK uploads of the same files
// to the same folder in the same page: one after another, and all at once.
import { signInWithEmailAndPassword } from 'firebase/auth';
import { deleteObject, getDownloadURL, ref, uploadBytes } from 'firebase/storage';
import { firebaseAuth } from '../../../app/core/firebaseApp';
import { firebaseStorage } from '../../../app/core/firebaseStorage';
import { resourceDefinition } from '../../../app/resources/catalog/catalog';
import { VehicleFilesSession, type VehicleFileServices } from '../../../app/resources/editor/vehicles/vehicleFilesSession';
import { uploadVehicleFile, vehicleFileStore } from '../../../app/resources/editor/vehicles/vehicleStorage';

const imageBytes = 5 * 1024 * 1024;
const imageCount = 10;
let owner = '';
let files: File[] = [];
let round = 0;

/** Random bytes behind a PNG signature: nothing on the way can compress them. */
function noiseImage(index: number): File {
  const bytes = new Uint8Array(imageBytes);
  for (let offset = 0; offset < bytes.length; offset += 65536) crypto.getRandomValues(bytes.subarray(offset, Math.min(offset + 65536, bytes.length)));
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return new File([bytes], `gallery ${index + 1}.png`, { type: 'image/png' });
}

async function prepare(email: string, password: string): Promise<number[]> {
  const credential = await signInWithEmailAndPassword(firebaseAuth(), email, password);
  owner = credential.user.email ?? credential.user.uid;
  files = Array.from({ length: imageCount }, (_, index) => noiseImage(index));
  return files.map((file) => file.size);
}

const services: VehicleFileServices = {
  createPreview: (file) => URL.createObjectURL(file),
  revokePreview: (address) => URL.revokeObjectURL(address),
  owner: () => owner,
  upload: uploadVehicleFile,
  store: vehicleFileStore,
  now: () => Date.now(),
};

async function removeAll(urls: string[]): Promise<void> {
  const storage = firebaseStorage();
  await Promise.all(urls.map((url) => deleteObject(ref(storage, url))));
}

/** The editor's path: a new vehicle type's session with ten pending images, then its upload step. */
async function editorSave(): Promise<number> {
  const definition = resourceDefinition('vehicleTypes');
  if (!definition) throw new Error('No vehicle-type definition');
  const session = new VehicleFilesSession(definition, null, '', services);
  session.addImages(files);
  const form: Record<string, unknown> = {};
  const started = performance.now();
  await session.beforeSave(form);
  const elapsed = performance.now() - started;
  const pictures = form['pictures'] as string[];
  if (pictures.length !== imageCount) throw new Error(`The save stored ${pictures.length} pictures`);
  await removeAll(pictures);
  return elapsed;
}

/** uploadBytes and getDownloadURL straight through the SDK, into the same folder. */
async function bare(parallel: boolean): Promise<number> {
  const storage = firebaseStorage();
  const stamp = `${Date.now()}-${++round}`;
  const one = async (file: File, index: number) => {
    const uploaded = await uploadBytes(ref(storage, `users/${owner}/vehicles/${stamp}-${index}-bare.png`), file, { contentType: file.type });
    return getDownloadURL(uploaded.ref);
  };
  const started = performance.now();
  let urls: string[] = [];
  if (parallel) urls = await Promise.all(files.map(one));
  else for (const [index, file] of files.entries()) urls.push(await one(file, index));
  const elapsed = performance.now() - started;
  await removeAll(urls);
  return elapsed;
}

Object.assign(window, {
  benchPrepare: prepare,
  benchEditor: editorSave,
  benchBareSequential: () => bare(false),
  benchBareParallel: () => bare(true),
});
