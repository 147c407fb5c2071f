// The benchmark page: seven generated attachments of about 5 MB (noise images, some wrapped in
// PDFs, so nothing compresses them away), then the signed package built by the workspace's own
// modules, timed step by step, beside a baseline measured on the same bytes.
// pdf-lib is imported statically here only to wrap the generated JPEG in a PDF.
import { PDFDocument } from 'pdf-lib';
import { AGREEMENT_ASSET_PATH, DOCUMENT_KEYS } from '../../../app/partners/commercial/commercialCatalog';
import { manifestDigest, manifestOf, prepareDocuments, sha256Hex, type ChosenDocuments, type ChosenFile } from '../../../app/partners/commercial/commercialDocuments';
import { buildSignedPackage, fetchAgreement } from '../../../app/partners/commercial/commercialPackage';

const target = 5_000_000;

async function noiseImage(type: 'image/png' | 'image/jpeg', side: number): Promise<Uint8Array> {
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = side;
  const context = canvas.getContext('2d')!;
  const image = context.createImageData(side, side);
  const words = new Uint32Array(image.data.buffer);
  for (let offset = 0; offset < words.length; offset += 16384) crypto.getRandomValues(words.subarray(offset, Math.min(offset + 16384, words.length)));
  for (let i = 3; i < image.data.length; i += 4) image.data[i] = 255;
  context.putImageData(image, 0, 0);
  const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), type, 1));
  return new Uint8Array(await blob.arrayBuffer());
}

async function pdfAround(jpeg: Uint8Array): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  const image = await document.embedJpg(jpeg);
  document.addPage([612, 792]).drawImage(image, { x: 36, y: 36, width: 540, height: 540 });
  return document.save({ useObjectStreams: false });
}

function fileOf(name: string, bytes: Uint8Array): ChosenFile {
  return { name, type: '', size: bytes.length, arrayBuffer: async () => bytes.slice().buffer };
}

let attachments: Uint8Array[] = [];

async function prepare(): Promise<number[]> {
  // Noise does not compress: shrink each image until it is just under 5 MB (5 000 000 bytes),
  // so seven stay inside the 40 MB total.
  const underTarget = async (type: 'image/png' | 'image/jpeg', maxBytes: number) => {
    for (let side = 1400; ; side = Math.floor(side * 0.97)) {
      const bytes = await noiseImage(type, side);
      if (bytes.length <= maxBytes) return bytes;
    }
  };
  const png = await underTarget('image/png', target);
  const jpeg = await underTarget('image/jpeg', target - 4000);
  const pdf = await pdfAround(jpeg);
  attachments = [pdf, png, pdf, pdf, jpeg, pdf, png];
  return attachments.map((bytes) => bytes.length);
}

async function run(): Promise<Record<string, number>> {
  const form: ChosenDocuments = {};
  DOCUMENT_KEYS.forEach((key, index) => (form[key] = fileOf(`${key}.bin`, attachments[index]!)));
  const started = performance.now();
  const prepared = await prepareDocuments(form, true);
  const manifest = manifestOf(prepared);
  await manifestDigest(manifest);
  const checked = performance.now();
  const agreement = await fetchAgreement(AGREEMENT_ASSET_PATH);
  const bytes = await buildSignedPackage({
    agreement,
    submission: {
      legalCompanyName: 'Hudson Crown Livery Inc.',
      dbaName: 'Hudson Crown',
      entityJurisdiction: 'New York',
      businessAddress: '12 Main Street, New York, NY 10001',
      authorizedRepresentativeName: 'Ana Ortiz',
      authorizedRepresentativeTitle: 'President',
      authorizedRepresentativeEmail: 'ana@hudson.example',
      authorizedRepresentativePhone: '+1 212 555 0100',
      signatureName: 'Ana Ortiz',
      signatureDate: '2026-12-16',
    },
    profileName: 'Hudson Crown',
    documents: prepared,
    manifest,
  });
  const built = performance.now();
  await sha256Hex(bytes);
  const hashed = performance.now();
  return { check: checked - started, build: built - checked, hash: hashed - built, total: hashed - started, packageBytes: bytes.length };
}

/** The floor: hashing the same attachment bytes once and copying them into one buffer. */
async function baseline(): Promise<number> {
  const started = performance.now();
  const total = attachments.reduce((sum, bytes) => sum + bytes.length, 0);
  const joined = new Uint8Array(total);
  let at = 0;
  for (const bytes of attachments) {
    joined.set(bytes, at);
    at += bytes.length;
    await sha256Hex(bytes);
  }
  await sha256Hex(joined);
  return performance.now() - started;
}

Object.assign(window, { benchPrepare: prepare, benchRun: run, benchBaseline: baseline, benchTarget: target });
