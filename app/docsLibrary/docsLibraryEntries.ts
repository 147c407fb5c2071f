// The Docs library's folder tree as plain data: what a folder holds and in which order, the
// path down to it, how entries are renumbered after a move, and how sizes and names read.
export type DocsEntryKind = 'folder' | 'file';

export interface DocsEntry {
  id: string;
  kind?: unknown;
  name?: unknown;
  parentId?: unknown;
  order?: unknown;
  mimeType?: unknown;
  size?: unknown;
  storagePath?: unknown;
  [member: string]: unknown;
}

export const folderNameMaxLength = 80;
/** Guards against a parent cycle written by someone else. */
const breadcrumbDepthLimit = 20;

export function entryName(entry: DocsEntry): string {
  return typeof entry.name === 'string' ? entry.name : '';
}

export function parentOf(entry: DocsEntry): string | null {
  return typeof entry.parentId === 'string' && entry.parentId !== '' ? entry.parentId : null;
}

export function isFolder(entry: DocsEntry): boolean {
  return entry.kind === 'folder';
}

export function isImageEntry(entry: DocsEntry): boolean {
  return !isFolder(entry) && typeof entry.mimeType === 'string' && entry.mimeType.startsWith('image/');
}

function orderOf(entry: DocsEntry): number {
  return typeof entry.order === 'number' && Number.isFinite(entry.order) ? entry.order : 0;
}

/** The entries of one folder (null = top level), by position and then by name. */
export function folderContents<T extends DocsEntry>(entries: readonly T[], folderId: string | null): T[] {
  return entries
    .filter((entry) => parentOf(entry) === folderId)
    .sort((first, second) => orderOf(first) - orderOf(second) || entryName(first).localeCompare(entryName(second)));
}

export function folderExists(entries: readonly DocsEntry[], folderId: string): boolean {
  return entries.some((entry) => entry.id === folderId && isFolder(entry));
}

export function hasChildren(entries: readonly DocsEntry[], folderId: string): boolean {
  return entries.some((entry) => parentOf(entry) === folderId);
}

/** The folders from the top level down to the current one. */
export function breadcrumbFolders<T extends DocsEntry>(entries: readonly T[], folderId: string | null): T[] {
  const byId = new Map(entries.filter(isFolder).map((entry) => [entry.id, entry]));
  const chain: T[] = [];
  let current = folderId === null ? undefined : byId.get(folderId);
  while (current && chain.length < breadcrumbDepthLimit) {
    chain.unshift(current);
    const parent = parentOf(current);
    current = parent === null ? undefined : byId.get(parent);
  }
  return chain;
}

/** Ids of a folder's contents after moving the entry at `index` one place; null when it cannot move. */
export function movedOrder(contents: readonly DocsEntry[], index: number, direction: -1 | 1): string[] | null {
  const target = index + direction;
  if (index < 0 || index >= contents.length || target < 0 || target >= contents.length) return null;
  const ids = contents.map((entry) => entry.id);
  [ids[index], ids[target]] = [ids[target]!, ids[index]!];
  return ids;
}

export function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

export function itemCountText(count: number): string {
  return `${count} ${count === 1 ? 'item' : 'items'}`;
}

export function uploadedCountText(count: number): string {
  return `${count} ${count === 1 ? 'file' : 'files'} uploaded.`;
}

export function isAcceptedUpload(mimeType: string): boolean {
  return mimeType.startsWith('image/') || mimeType === 'application/pdf';
}

export function uploadPercent(transferred: number, total: number): number {
  return total > 0 ? Math.round((transferred / total) * 100) : 0;
}

/** The new name a rename answer asks for, or null when it changes nothing. */
export function renamedName(current: string, answer: string | null): string | null {
  const trimmed = answer?.trim() ?? '';
  return trimmed === '' || trimmed === current ? null : trimmed;
}

export function docsStoragePath(tenantUid: string, entryId: string): string {
  return `users/${tenantUid}/docs-library/${entryId}`;
}
