/** The "Check TLC" and "Check DMV" lookups against NYC Open Data's TLC datasets. */

type Members = Record<string, unknown>;

export const TLC_DRIVER_DATASET = 'xjfq-wh2d';
export const TLC_VEHICLE_DATASET = '8wbx-tsch';

function get(value: unknown, path: string): unknown {
  return path
    .split('.')
    .reduce<unknown>((current, name) => (current && typeof current === 'object' ? (current as Members)[name] : undefined), value);
}

function text(value: unknown): string {
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

export function tlcNumber(o: unknown): string {
  return text(get(o, 'tlc.number')) || text(get(o, 'tlcNumber')) || text(get(o, 'license_number'));
}

export function vehiclePlates(o: unknown): string[] {
  const fleet = get(o, 'fleet');
  if (!Array.isArray(fleet)) return [];
  return fleet
    .map((vehicle) => text(get(vehicle, 'mainInfo.plate')) || text(get(vehicle, 'plate')) || text(get(vehicle, 'dmv_license_plate_number')))
    .filter(Boolean)
    .map((plate) => plate.toUpperCase());
}

export type FetchJson = (url: string) => Promise<{ ok: boolean; status: number; json(): Promise<unknown> }>;

function resourceUrl(base: string, dataset: string, key: string, value: string): string {
  return `${base.replace(/\/+$/, '')}/resource/${dataset}.json?${new URLSearchParams({ [key]: value }).toString()}`;
}

async function rows(fetchJson: FetchJson, url: string, failure: (status: number) => string): Promise<Members[]> {
  const response = await fetchJson(url);
  if (!response.ok) throw new Error(failure(response.status));
  const body = await response.json();
  return Array.isArray(body) ? (body.filter((row) => row && typeof row === 'object') as Members[]) : [];
}

export async function checkTlc(o: unknown, base: string, fetchJson: FetchJson): Promise<string> {
  const number = tlcNumber(o);
  if (!number) return 'No TLC number';
  const found = await rows(fetchJson, resourceUrl(base, TLC_DRIVER_DATASET, 'license_number', number), (status) => `TLC lookup failed (${status}).`);
  const first = found[0];
  if (!first) return 'Not found';
  const kind = text(first['type']) || text(first['status_code']) || 'Found';
  const expires = text(first['expiration_date']);
  return expires ? `${kind} · expires ${expires.slice(0, 10)}` : kind;
}

export async function checkDmv(o: unknown, base: string, fetchJson: FetchJson): Promise<string> {
  const plates = vehiclePlates(o);
  if (plates.length === 0) return 'No vehicle plate';
  const results = await Promise.all(
    plates.map(async (plate) => {
      const found = await rows(
        fetchJson,
        resourceUrl(base, TLC_VEHICLE_DATASET, 'dmv_license_plate_number', plate),
        (status) => `DMV lookup failed (${status}).`,
      );
      const first = found[0];
      const active = first ? text(first['active']) || 'Not found' : 'Not found';
      const baseName = first ? text(first['base_name']) : '';
      return `${plate}: ${active}${baseName ? ` · ${baseName}` : ''}`;
    }),
  );
  return results.join(' · ');
}

export type CheckMark = 'problem' | 'good' | 'neutral';

export function checkMark(result: string | undefined): CheckMark {
  if (!result) return 'neutral';
  return /not found|no tlc|no vehicle|fail|inactive/i.test(result) ? 'problem' : 'good';
}
