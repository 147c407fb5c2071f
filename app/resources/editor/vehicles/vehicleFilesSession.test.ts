import { describe, expect, it } from 'vitest';
import { resourceDefinition } from '../../catalog/catalog';
import { fillFormState } from '../editorFormState';
import { formForSaving } from '../editorSave';
import { VehicleFilesSession, type VehicleFileServices } from './vehicleFilesSession';

const pdf = { pdf: true, image: false, contentType: 'application/pdf' };

function services(options: { owner?: string | null; failOn?: string } = {}) {
  const calls: string[] = [];
  const live = new Set<string>();
  let previews = 0;
  const fake: VehicleFileServices = {
    createPreview(file) {
      const address = `blob:${++previews}-${file.name}`;
      live.add(address);
      return address;
    },
    revokePreview: (address) => void live.delete(address),
    owner: () => (options.owner === undefined ? 'ops@example.com' : options.owner),
    async upload(owner, target, file, type) {
      calls.push(`upload ${target.kind} ${file.name} ${type}`);
      if (file.name === options.failOn) throw new Error('upload refused');
      return `url:${file.name}`;
    },
    store: () => ({
      reference: (address) => address,
      fullPath: (reference) => String(reference),
      remove: async (reference) => void calls.push(`remove ${String(reference)}`),
      listVehicleFolder: async () => [],
    }),
    now: () => 1000,
  };
  return { fake, calls, live };
}

const file = (name: string, type: string) => new File(['x'], name, { type });

function openVehicle(record: Record<string, unknown> | null, fake: VehicleFileServices) {
  const definition = resourceDefinition('fleet')!;
  const state = fillFormState(definition, record);
  const session = new VehicleFilesSession(definition, record, record ? 'v1' : '', fake);
  session.bind(state);
  return { definition, state, session };
}

describe('vehicle files session', () => {
  it('uploads gallery, documents and licenses in order, saves their addresses and revokes every preview', async () => {
    const { fake, calls, live } = services();
    const stored = { pictures: ['url:old.png', 'url:kept.png'], documents: { fh1: { storage: 'url:fh1-old.pdf', fileName: 'fh1-old.pdf', expiration: 1 } } };
    const { definition, state, session } = openVehicle(stored, fake);
    session.gallery.selected = 0;
    session.removeSelected();
    session.addImages([file('a.png', 'image/png'), file('b.png', 'image/png')]);
    const documents = state['documents'] as Record<string, Record<string, unknown>>;
    session.setDocument(documents['fh1']!, 'fh1', file('fh1.pdf', 'application/pdf'), pdf);
    const license = session.newLicense();
    (state['otherLicenses'] as unknown[]).push(license);
    session.setLicenseAttachment(license, file('port.pdf', 'application/pdf'), pdf);
    expect(live.size).toBe(4);

    const form = formForSaving({ definition, state, record: stored, optionRecords: {} });
    form['__documentId'] = 'v1';
    await session.beforeSave(form);
    await session.afterSave();

    expect(calls).toEqual([
      'upload vehicleGallery a.png image/png',
      'upload vehicleGallery b.png image/png',
      'upload vehicleDocument fh1.pdf application/pdf',
      'upload vehicleLicense port.pdf application/pdf',
      'remove url:old.png',
      'remove url:fh1-old.pdf',
    ]);
    expect(form['pictures']).toEqual(['url:kept.png', 'url:a.png', 'url:b.png']);
    expect((form['documents'] as Record<string, unknown>)['fh1']).toMatchObject({ storage: 'url:fh1.pdf', fileName: 'fh1.pdf', pdf: true });
    expect((form['otherLicenses'] as Record<string, unknown>[])[0]).toEqual({
      name: '',
      expiration: null,
      attachment: { fileName: 'port.pdf', name: 'port.pdf', pdf: true, image: false, storage: 'url:port.pdf' },
    });
    expect(live.size).toBe(0);
  });

  it.each([
    [null, undefined, 'Authentication is required to upload vehicle images.'],
    ['ops@example.com', 'b.png', 'upload refused'],
  ])('fails the save before writing and still revokes the previews (owner %j)', async (owner, failOn, message) => {
    const { fake, live } = services({ owner, ...(failOn ? { failOn } : {}) });
    const { definition, state, session } = openVehicle(null, fake);
    session.addImages([file('a.png', 'image/png'), file('b.png', 'image/png')]);
    const form = formForSaving({ definition, state, record: null, optionRecords: {} });
    await expect(session.beforeSave(form)).rejects.toThrow(message);
    expect(live.size).toBe(0);
  });

  it('counts pending document files as files for the issue rules', () => {
    const { fake } = services();
    const { state, session } = openVehicle(null, fake);
    const documents = state['documents'] as Record<string, Record<string, unknown>>;
    session.setDocument(documents['tlc']!, 'tlc', file('tlc.pdf', 'application/pdf'), pdf);
    documents['tlc']!['fileName'] = null;
    expect(session.checks(state).vehicleIssueKeys).toContain('documents.tlc.expiration');
    expect(session.checks(state).vehicleIssueKeys).not.toContain('documents.tlc.fileName');
  });

  it('bounds the passengers by the chosen vehicle type once the panel knows it', () => {
    const { fake } = services();
    const { state, session } = openVehicle(null, fake);
    Object.assign(state, { name: 'Car', base: 'suv', passengers: 4, luggage: 2 });
    expect(session.checks(state).vehicleChecks?.()).toBeNull();
    session.vehicleType.value = { id: 'suv', passengers: 3 };
    expect(session.checks(state).vehicleChecks?.()).toEqual({ message: 'Passengers must be between 1 and 3.', invalidKeys: ['passengers'] });
  });
});
