import { describe, expect, it } from 'vitest';
import { collectDocuments, detailRows, entryTitle, humanizeKey, profileName, profileSections } from './partnerProfile';

describe('shared partner profile', () => {
  it('orders the known sections first, then the others, without identity members or empty values', () => {
    const sections = profileSections({
      uid: 'u',
      email: 'e',
      customBadges: ['gold'],
      fleet: [{ name: 'Escalade' }, { name: 'Suburban' }],
      general: { name: 'Nadia' },
      notes: '',
      tlc: { number: 'T1', storage: 'https://x/tlc.pdf' },
      areas: [{ name: 'Queens' }],
    });
    expect(sections.map((section) => [section.key, section.label, section.summary])).toEqual([
      ['general', 'Contact', 'Profile details'],
      ['tlc', 'TLC license', 'Documents and details'],
      ['areas', 'Service areas', '1 record'],
      ['fleet', 'Vehicles', '2 records'],
      ['customBadges', 'Custom Badges', '1 record'],
    ]);
  });

  it.each([
    ['mainInfo', 'Main Info'],
    ['tax_id', 'Tax id'],
    ['driver-license', 'Driver license'],
  ])('humanizes %s', (key, label) => {
    expect(humanizeKey(key)).toBe(label);
  });

  it('shows detail rows without document members', () => {
    expect(
      detailRows({
        number: 'T1',
        expiration: '',
        storage: 'gs://x',
        photoUrl: 'https://x/p.jpg',
        website: 'https://hudson.example',
        logoUploadProgress: 40,
        vehicles: ['a', { id: 1 }],
        empty: [],
        mainInfo: { plate: 'T1' },
      }),
    ).toEqual([
      { key: 'number', label: 'Number', value: 'T1' },
      { key: 'website', label: 'Website', value: 'https://hudson.example' },
      { key: 'vehicles', label: 'Vehicles', value: 'a, {"id":1}' },
      { key: 'empty', label: 'Empty', value: 'Not provided' },
      { key: 'mainInfo', label: 'Main Info', value: '{"plate":"T1"}' },
    ]);
    expect(detailRows('Queens')).toEqual([{ key: 'details', label: 'Details', value: 'Queens' }]);
  });

  it('titles list entries', () => {
    expect(entryTitle({ mainInfo: { carModel: 'Escalade' } }, 'fleet', 1)).toBe('Escalade');
    expect(entryTitle({ data: { name: 'Hudson' } }, 'profiles', 1)).toBe('Hudson');
    expect(entryTitle({}, 'fleet', 2)).toBe('Vehicles 2');
  });

  it('collects documents anywhere inside, once per URL, with labels and the PDF test', () => {
    const documents = collectDocuments({
      dmv: { driverLicensePicture: 'front.jpg', storage: 'https://s/dmv?alt=media' },
      tlc: { storage: 'https://s/TLC%20card.pdf?token=1' },
      fleet: [
        { name: 'Escalade', pictures: ['https://s/p1.jpg'], documents: { insurance: { fileName: 'insurance.pdf', documentUrl: 'https://s/ins' } } },
        { registrationStorage: 'https://s/reg.pdf#page=1', pdf: false },
      ],
      again: { attachmentUrl: 'https://s/dmv?alt=media', name: 'DMV again' },
      note: { url: 'not a url' },
    });
    expect(documents.map(({ label, isPdf }) => [label, isPdf])).toEqual([
      ['TLC card.pdf', true],
      ['insurance.pdf', true],
      ['reg.pdf', true],
      ['DMV again', false],
    ]);
  });

  it.each([
    [{ general: { displayName: 'N. Costa', name: 'Nadia' } }, 'N. Costa'],
    [{ general: { name: 'Nadia' }, lastname: 'Costa' }, 'Nadia Costa'],
    [{ displayName: 'Hudson' }, 'Hudson'],
    [{}, 'route@x.io'],
  ])('names the profile %j', (info, name) => {
    expect(profileName(info, 'route@x.io')).toBe(name);
  });
});
