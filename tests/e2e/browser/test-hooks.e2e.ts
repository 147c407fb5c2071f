// The test-only routes exist only under `serve --test-hooks`, and the NYC Open Data stand-in
// answers with Socrata's filter rules at the real resource paths (no browser needed).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startLocalCloud, type LocalCloud } from './support/localcloud';

let plain: LocalCloud;
let hooked: LocalCloud;

beforeAll(async () => {
  [plain, hooked] = await Promise.all([startLocalCloud({ seed: false }), startLocalCloud({ seed: false, testHooks: true })]);
});

afterAll(async () => {
  await Promise.all([plain?.stop(), hooked?.stop()]);
});

async function post(cloud: LocalCloud, path: string, body: unknown): Promise<{ status: number; body: { message?: string } }> {
  const response = await fetch(`${cloud.url}${path}`, { method: 'POST', body: JSON.stringify(body) });
  return { status: response.status, body: await response.json() };
}

describe('test hooks', () => {
  it('answer only when the server was started with --test-hooks', async () => {
    const body = { officialSourceAvailable: false };
    expect(await post(hooked, '/__tovra/test/tlc-registry', body)).toEqual({ status: 200, body: { officialSourceAvailable: false } });
    expect((await post(plain, '/__tovra/test/tlc-registry', body)).status).toBe(404);
    const missing = await post(hooked, '/__tovra/test/offers/answer', { tenantUid: 'nobody', reservationId: 'r1', offerId: 'x', answer: 'accept' });
    expect(missing.status).toBe(404);
    expect(missing.body.message).toMatch(/no longer exists/);
    expect((await post(plain, '/__tovra/test/offers/answer', {})).status).toBe(404);
    expect((await post(hooked, '/__tovra/test/dispatch-failures', { path: 'reservations/offers/send', status: 200 })).status).toBe(400);
  });
});

describe('NYC Open Data stand-in', () => {
  it('filters by exact equality and refuses unknown columns', async () => {
    const driver = await fetch(`${plain.url}/resource/xjfq-wh2d.json?license_number=5801234`);
    expect(driver.status).toBe(200);
    expect(await driver.json()).toEqual([expect.objectContaining({ license_number: '5801234', type: 'FHV DRIVER' })]);
    const plates = await (await fetch(`${plain.url}/resource/8wbx-tsch.json?dmv_license_plate_number=T661188C`)).json();
    expect(plates).toHaveLength(1);
    expect(plates[0].base_name).toBeUndefined();
    expect(await (await fetch(`${plain.url}/resource/8wbx-tsch.json?dmv_license_plate_number=t661188c`)).json()).toEqual([]);
    const unknown = await fetch(`${plain.url}/resource/xjfq-wh2d.json?licence=5801234`);
    expect(unknown.status).toBe(400);
    expect((await unknown.json()).message).toBe('No such column: licence');
    expect((await fetch(`${plain.url}/resource/xjfq-wh2d.json?license_number=5550500`)).status).toBe(500);
  });
});
