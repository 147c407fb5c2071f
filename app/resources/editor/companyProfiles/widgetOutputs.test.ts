// The widget readiness, the embed code, the passenger links and the cancellation-rule edits.
import { describe, expect, it } from 'vitest';
import { wrapBold, wrapLink } from './cancellationRules';
import { embedCode, WIDGET_CONTAINER } from './embedCode';
import { passengerLinks, qrImageAddress } from './passengerLinks';
import { FALLBACK_TIME_ZONES, timeZoneOptions } from './timeZones';
import { readinessChecklist, readinessLine, readinessPercent } from './widgetReadiness';

const ready = {
  serviceTypes: ['st'],
  vehicleTypes: ['vt'],
  merchantAccount: 'ma',
  leadTime: 120,
  editionLeadTime: 240,
  cancelationLeadTime: 180,
  'webwidget.termsUrl': 'https://x.example/terms',
  'webwidget.websiteDomain': 'https://x.example',
};

describe('widget readiness', () => {
  it.each([
    ['everything set', ready, 1, 100, '8/8 required fields complete'],
    ['no merchant options: seven items', { ...ready, merchantAccount: '' }, 0, 100, '7/7 required fields complete'],
    ['merchant options and none chosen', { ...ready, merchantAccount: '' }, 2, 88, '7/8 required fields complete · Missing: Merchant account'],
    ['three missing', { ...ready, serviceTypes: [], leadTime: null, 'webwidget.termsUrl': ' ' }, 1, 63, '5/8 required fields complete · Missing: Service types, Lead time, Terms URL'],
  ])('%s', (_, state, merchants, percent, line) => {
    const items = readinessChecklist(state, merchants);
    expect(readinessPercent(items)).toBe(percent);
    expect(readinessLine(items)).toBe(line);
  });
});

describe('embed code', () => {
  it('loads the widget with its configuration and injects it into the container when run', () => {
    const code = embedCode({ companyUid: 'UID1', profileId: 'cp-1', mapsBrowserKey: 'key', widgetBase: 'https://widget.example/' });
    expect(code.startsWith('<script>\n')).toBe(true);
    expect(code.endsWith('\n</script>')).toBe(true);
    expect(WIDGET_CONTAINER).toBe('<div id="widget-container"></div>');

    // Run the body against a small document that records what it is asked to do.
    const created: Record<string, unknown>[] = [];
    const appended: unknown[] = [];
    const injected: string[] = [];
    const element: Record<string, unknown> = { attributes: {} as Record<string, string> };
    element['setAttribute'] = (name: string, value: string) => ((element['attributes'] as Record<string, string>)[name] = value);
    const document = {
      createElement: (tag: string) => (created.push({ tag }), element),
      head: { appendChild: (node: unknown) => appended.push(node) },
    };
    const window = { TovraWidget: { inject: (id: string) => injected.push(id) } };
    const body = code.slice('<script>'.length, -'</script>'.length);
    new Function('document', 'window', 'Date', body)(document, window, { now: () => 1700000000000 });
    expect(created).toEqual([{ tag: 'script' }]);
    expect(appended).toEqual([element]);
    expect(element).toMatchObject({ id: 'widget-script', async: true, src: 'https://widget.example/latest/widget.iife.js?ts=1700000000000' });
    expect(JSON.parse((element['attributes'] as Record<string, string>)['data-config']!)).toEqual({ user: 'UID1', company: 'cp-1', googleMapsApiKey: 'key' });
    (element['onload'] as () => void)();
    expect(injected).toEqual(['widget-container']);
  });

  it('keeps hostile ids inside their literals', () => {
    const code = embedCode({ companyUid: '</script><script>alert(1)</script>', profileId: "'); alert(2); ('", mapsBrowserKey: '', widgetBase: 'https://w.example' });
    expect(code.match(/<\/script>/g)).toHaveLength(1);
    expect(code).toContain(`"company":"'); alert(2); ('"`);
  });
});

describe('passenger links', () => {
  const inputs = { companyUid: 'UID 1', profileId: 'cp&1', name: 'Hudson Crown & Co' };

  it('builds the share link, the deep links and the QR address, encoding the link once', () => {
    const links = passengerLinks('https://book.example/', inputs);
    const query = 'ownerId=UID+1&userId=UID+1&companyId=cp%261&name=Hudson+Crown+%26+Co';
    expect(links).toEqual({
      shareLink: `https://book.example/passenger-app?${query}`,
      deepLink: `quorvan://company?${query}`,
      alternateLink: `stelvo-passenger://company?${query}`,
    });
    const qr = new URL(qrImageAddress('https://qr.example', links.shareLink));
    expect(qr.pathname).toBe('/v1/create-qr-code/');
    expect(qr.searchParams.get('size')).toBe('220x220');
    expect(qr.searchParams.get('margin')).toBe('12');
    expect(qr.searchParams.get('data')).toBe(links.shareLink);
    expect(new URL(qr.searchParams.get('data')!).searchParams.get('name')).toBe('Hudson Crown & Co');
  });
});

describe('cancellation rules and time zones', () => {
  it('wraps the selection or a placeholder and puts the caret after it', () => {
    expect(wrapBold('Free until 3 hours', 11, 18)).toEqual({ text: 'Free until <b>3 hours</b>', caret: 25 });
    expect(wrapBold('Free', 4, 4)).toEqual({ text: 'Free<b>bold text</b>', caret: 20 });
    const linked = 'See <a href="https://x.example/t?a=&quot;1&quot;" target="_blank" rel="noopener noreferrer">terms</a>';
    expect(wrapLink('See terms', 4, 9, 'https://x.example/t?a="1"')).toEqual({ text: linked, caret: linked.length });
    expect(wrapLink('', 0, 0, 'https://x.example').text).toBe('<a href="https://x.example" target="_blank" rel="noopener noreferrer">link text</a>');
  });

  it('offers every zone sorted, the fallback list without any, and the current value', () => {
    expect(timeZoneOptions('', []).map((option) => option.value)).toEqual([...FALLBACK_TIME_ZONES].sort());
    const options = timeZoneOptions('Mars/Olympus_Mons', ['Europe/London', 'America/New_York']);
    expect(options.map((option) => option.value)).toEqual(['America/New_York', 'Europe/London', 'Mars/Olympus_Mons']);
    expect(options[0]).toEqual({ value: 'America/New_York', label: 'America/New York', subtitle: 'America/New_York' });
    expect(timeZoneOptions('').length).toBeGreaterThan(300);
  });
});
