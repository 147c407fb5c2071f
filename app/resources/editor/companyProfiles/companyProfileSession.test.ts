import { describe, expect, it } from 'vitest';
import type { FormState, ResourceDefinition } from '../../catalog/resourceTypes';
import { CompanyProfileSession, type CompanyProfileServices } from './companyProfileSession';

const square = [
  { lat: 1, lng: 1 },
  { lat: 1, lng: 2 },
  { lat: 2, lng: 2 },
];

interface Fake {
  services: CompanyProfileServices;
  calls: string[];
  checkAnswers: Record<string, unknown>;
}

/** Services that record what they are asked and refuse anything they were not told about. */
function fake(options: { areas?: { id: string; data: Record<string, unknown> }[]; email?: string } = {}): Fake {
  const calls: string[] = [];
  const checkAnswers: Record<string, unknown> = {};
  let added = 0;
  const services: CompanyProfileServices = {
    companyUid: () => 'UID1',
    accountEmail: () => options.email ?? 'admin@tovra.local',
    operatorEmail: () => 'operator@tovra.local',
    loadAreas: async () => options.areas ?? [],
    writeArea: async (_uid, profileId, areaId) => {
      calls.push(`write ${profileId}/${areaId ?? 'new'}`);
      return areaId ?? `added-${++added}`;
    },
    deleteArea: async (_uid, profileId, areaId) => void calls.push(`delete ${profileId}/${areaId}`),
    checkAddress: async (url) => {
      calls.push(`check ${url}`);
      const answer = checkAnswers[url];
      if (answer instanceof Error) throw answer;
      if (answer === undefined) throw new Error(`unexpected check of ${url}`);
      return answer;
    },
    uploadLogo: async (kind, file) => (calls.push(`upload ${kind} ${file.name}`), `https://files.example/${file.name}`),
    createPreview: (file) => `blob:${file.name}`,
    revokePreview: (address) => void calls.push(`revoke ${address}`),
  };
  return { services, calls, checkAnswers };
}

const definition = { key: 'companyProfiles' } as ResourceDefinition;
const form = (): FormState => ({
  'webwidget.websiteDomain': 'https://hudson.example',
  'webwidget.termsUrl': 'https://hudson.example/terms',
  licenses: [{ name: ' TLC ', number: '' }, { name: '', number: ' ' }],
  'webwidget.widgetUrls': 'https://hudson.example/book, ,',
  'webwidget.analytics.measurementId': ' g-abc123 ',
  saleTax: 5,
});

async function settled(): Promise<void> {
  await new Promise((resolve) => setTimeout(resolve, 0));
}

describe('company profile session', () => {
  it('cleans the form, checks both addresses, uploads the logos and sends new areas with the create call', async () => {
    const { services, calls, checkAnswers } = fake({ email: 'operator@tovra.local' });
    checkAnswers['https://hudson.example'] = { status: 200 };
    checkAnswers['https://hudson.example/terms'] = { status: 204 };
    const session = new CompanyProfileSession(definition, null, '', services);
    session.chooseLogo('companyLogo', new File(['x'], 'logo.png'));
    session.chooseLogo('passengerAppLogo', new File(['y'], 'app.png'));
    session.setRings([square]);
    const built = form();
    await session.beforeSave(built);
    expect(built).toMatchObject({
      saleTax: 8.875,
      licenses: [{ name: 'TLC', number: '' }],
      'webwidget.widgetUrls': ['https://hudson.example/book'],
      'webwidget.analytics.provider': 'ga4',
      'webwidget.analytics.measurementId': 'G-ABC123',
      logo: ['https://files.example/logo.png'],
      'passengerApp.logo': 'https://files.example/app.png',
    });
    expect(built['__areas']).toEqual([{ name: 'Covered area 1', formatted_address: 'Covered area 1', geometry: square[0], paths: [square] }]);
    expect(calls).toEqual([
      'revoke blob:logo.png',
      'revoke blob:app.png',
      'check https://hudson.example',
      'check https://hudson.example/terms',
      'upload companyLogo logo.png',
      'upload passengerAppLogo app.png',
    ]);
  });

  it.each([
    ['a website domain answered 404', { 'https://hudson.example': { status: 404 } }, 'Website domain must be a reachable HTTP or HTTPS URL.'],
    ['a failed terms check', { 'https://hudson.example': { status: 200 }, 'https://hudson.example/terms': new Error('offline') }, 'Terms URL must be a reachable HTTP or HTTPS URL.'],
  ])('fails the save on %s, opens the web widget tab and uploads nothing', async (_, answers, message) => {
    const { services, calls, checkAnswers } = fake();
    Object.assign(checkAnswers, answers);
    const session = new CompanyProfileSession(definition, null, '', services);
    session.chooseLogo('companyLogo', new File(['x'], 'logo.png'));
    await expect(session.beforeSave(form())).rejects.toThrow(message);
    expect(session.view.tab).toBe('webwidget');
    expect(calls.some((call) => call.startsWith('upload'))).toBe(false);
  });

  it('writes every area of an existing profile and deletes the documents no longer present', async () => {
    const stored = ['a1', 'a2', 'a3', 'a4', 'a5'].map((id) => ({ id, data: { name: id, paths: { '0': square } } }));
    const { services, calls } = fake({ areas: stored });
    const session = new CompanyProfileSession(definition, {}, 'cp-1', services);
    expect(session.blocksSave()).toBe(true);
    await settled();
    expect(session.blocksSave()).toBe(false);
    expect(session.view.areas).toHaveLength(5);
    session.removeArea(1);
    session.removeArea(1);
    session.setRings([...session.rings(), square]);
    await session.afterSave('cp-1', {});
    expect(calls).toEqual(['write cp-1/a1', 'write cp-1/a4', 'write cp-1/a5', 'write cp-1/new', 'delete cp-1/a2', 'delete cp-1/a3']);
    expect(session.view.areas.map((area) => area.id)).toEqual(['a1', 'a4', 'a5', 'added-1']);
  });

  it('opens the tab of the first problem and asks for its focus', async () => {
    const session = new CompanyProfileSession(definition, null, '', fake().services);
    session.bind({ name: 'x' });
    expect(session.focusFirstInvalid()).toBe('address');
    expect(session.view).toMatchObject({ showErrors: true, tab: 'general', focus: { key: 'address', serial: 1 } });
    expect(session.focusFirstInvalid('mailList')).toBe('mailList');
    expect(session.view.tab).toBe('notifications');
    const problem = session.checks({ name: 'x' }).companyProfileChecks?.();
    expect(problem).toEqual({ message: 'Company address is required.', invalidKeys: ['address'] });
  });
});
