// A linked partner's shared profile as the profile view lays it out: ordered sections, detail
// rows without the raw document members, and the documents found anywhere inside a section.
type Plain = Record<string, unknown>;

function isObject(value: unknown): value is Plain {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

const knownSections = ['general', 'dmv', 'tlc', 'otherLicenses', 'taxInfo', 'areas', 'fleet', 'profiles'] as const;
const identityKeys = new Set(['uid', 'email', 'code', 'role', 'displayName']);

export const sectionLabels: Record<string, string> = {
  general: 'Contact',
  dmv: 'DMV license',
  tlc: 'TLC license',
  otherLicenses: 'Other licenses',
  taxInfo: 'Tax information',
  fleet: 'Vehicles',
  areas: 'Service areas',
  profiles: 'Company profiles',
};

/** mainInfo → Main Info, tax_id → Tax id. */
export function humanizeKey(key: string): string {
  const spaced = key.replace(/([A-Z])/g, ' $1').replace(/[_-]/g, ' ').replace(/\s+/g, ' ').trim();
  return spaced ? spaced[0]!.toUpperCase() + spaced.slice(1) : spaced;
}

export function sectionLabel(key: string): string {
  return sectionLabels[key] ?? humanizeKey(key);
}

export function isUrlText(value: unknown): value is string {
  return typeof value === 'string' && /^https?:\/\//i.test(value.trim());
}

const documentKeyWords = ['storage', 'document', 'picture', 'photo', 'image', 'url'];
const hiddenKeys = new Set(['storage', 'image', 'pdf', 'driverlicensepicture']);

export function isHiddenMember(key: string, value: unknown): boolean {
  const lowered = key.toLowerCase();
  if (hiddenKeys.has(lowered) || lowered.endsWith('uploadprogress')) return true;
  return isUrlText(value) && documentKeyWords.some((word) => lowered.includes(word));
}

function isEmpty(value: unknown): boolean {
  return value === undefined || value === null || value === '';
}

export interface ProfileSection {
  key: string;
  label: string;
  value: unknown;
  isList: boolean;
  count: number;
  summary: string;
  documents: ProfileDocument[];
}

export function profileSections(info: Plain): ProfileSection[] {
  const keys: string[] = knownSections.filter((key) => key in info);
  for (const key of Object.keys(info)) {
    if (!keys.includes(key) && !identityKeys.has(key)) keys.push(key);
  }
  return keys
    .filter((key) => !isEmpty(info[key]))
    .map((key) => {
      const value = info[key];
      const isList = Array.isArray(value);
      const count = isList ? value.length : 0;
      const documents = collectDocuments(value);
      const summary = isList
        ? `${count} ${count === 1 ? 'record' : 'records'}`
        : isObject(value) && documents.length > 0
          ? 'Documents and details'
          : 'Profile details';
      return { key, label: sectionLabel(key), value, isList, count, summary, documents };
    });
}

/** The heading of one element of a list section. */
export function entryTitle(entry: unknown, section: string, position: number): string {
  if (isObject(entry)) {
    const data = isObject(entry['data']) ? entry['data'] : {};
    const main = isObject(entry['mainInfo']) ? entry['mainInfo'] : {};
    for (const candidate of [entry['name'], data['name'], entry['vehicleName'], main['carModel']]) {
      if (typeof candidate === 'string' && candidate.trim()) return candidate;
      if (typeof candidate === 'number') return String(candidate);
    }
  }
  return `${sectionLabel(section)} ${position}`;
}

export function valueText(value: unknown): string {
  if (value === undefined || value === null) return 'Not provided';
  if (Array.isArray(value)) {
    if (value.length === 0) return 'Not provided';
    return value.map((element) => (element !== null && typeof element === 'object' ? JSON.stringify(element) : String(element))).join(', ');
  }
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

export interface DetailRow {
  key: string;
  label: string;
  value: string;
}

export function detailRows(value: unknown): DetailRow[] {
  if (!isObject(value)) return [{ key: 'details', label: 'Details', value: valueText(value) }];
  return Object.entries(value)
    .filter(([key, member]) => !isEmpty(member) && !isHiddenMember(key, member))
    .map(([key, member]) => ({ key, label: humanizeKey(key), value: valueText(member) }));
}

export interface ProfileDocument {
  key: string;
  url: string;
  label: string;
  isPdf: boolean;
}

const documentKeyWordsWithAttachments = [...documentKeyWords, 'attachment'];

function lastSegment(url: string): string {
  const path = url.split(/[?#]/)[0] ?? '';
  const segment = path.slice(path.lastIndexOf('/') + 1);
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

function documentLabel(owner: Plain, key: string, url: string): string {
  for (const member of ['driverLicensePicture', 'fileName', 'filename', 'name']) {
    const candidate = owner[member];
    if (typeof candidate === 'string' && candidate.trim() && !isUrlText(candidate)) return candidate;
  }
  return lastSegment(url) || humanizeKey(key).replace(/storage/gi, 'document');
}

function looksLikePdf(owner: Plain, key: string, url: string): boolean {
  if (owner['pdf'] === true) return true;
  const named = text(owner['driverLicensePicture']) || text(owner['fileName']);
  return [key, url, named].some((part) => /\.pdf(?:$|[?#])/i.test(part));
}

/** Every document URL inside a value, nested ones labelled by where they were found; the last of each URL wins. */
export function collectDocuments(value: unknown): ProfileDocument[] {
  const byUrl = new Map<string, ProfileDocument>();
  const visit = (node: unknown, foundKey: string) => {
    if (Array.isArray(node)) {
      node.forEach((element) => visit(element, foundKey));
      return;
    }
    if (!isObject(node)) return;
    for (const [key, member] of Object.entries(node)) {
      if (isUrlText(member) && documentKeyWordsWithAttachments.some((word) => key.toLowerCase().includes(word))) {
        const url = member.trim();
        const label = documentLabel(node, key, url);
        byUrl.delete(url);
        byUrl.set(url, { key: foundKey || key, url, label, isPdf: looksLikePdf(node, key, url) });
      } else if (member !== null && typeof member === 'object') {
        visit(member, key);
      }
    }
  };
  visit(value, '');
  return [...byUrl.values()];
}

/** The profile header's name. */
export function profileName(info: Plain, routeEmail: string): string {
  const general = isObject(info['general']) ? info['general'] : {};
  const displayName = text(general['displayName']).trim();
  if (displayName) return displayName;
  const joined = [text(general['name']) || text(info['name']), text(general['lastname']) || text(info['lastname'])]
    .map((part) => part.trim())
    .filter(Boolean)
    .join(' ');
  return joined || text(info['displayName']).trim() || routeEmail || 'Partner';
}

export function profileRoleIcon(role: string): string {
  if (role === 'driver') return 'directions_car';
  if (role === 'company-admin') return 'business';
  return 'person';
}
