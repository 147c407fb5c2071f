// The desktop host announces itself with a frozen presence object before any script runs.
// Every host command name lives here so the bridge's vocabulary is in one place.

export interface HostEventMessage {
  event?: unknown;
  data?: unknown;
  [key: string]: unknown;
}

export interface TovraHostBridge {
  readonly present: true;
  readonly version?: string;
  readonly localCloud?: string | null;
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  channel(onEvent: (message: HostEventMessage) => void): { id: number | string };
}

declare global {
  interface Window {
    __TOVRA_HOST__?: TovraHostBridge;
  }
}

export const hostCommands = {
  saveCsv: 'save_csv',
  appVersion: 'app_version',
  updateCheck: 'update_check',
  updateDownloadAndInstall: 'update_download_and_install',
  updateRelease: 'update_release',
  restart: 'restart',
} as const;

export function hostBridge(): TovraHostBridge | null {
  if (typeof window === 'undefined') return null;
  const bridge = window.__TOVRA_HOST__;
  return bridge && bridge.present === true && typeof bridge.invoke === 'function' ? bridge : null;
}

export function isHostPresent(): boolean {
  return hostBridge() !== null;
}

function requireBridge(): TovraHostBridge {
  const bridge = hostBridge();
  if (!bridge) throw new Error('The desktop host is not available.');
  return bridge;
}

export async function invokeHost<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await requireBridge().invoke(command, args)) as T;
}

export function saveCsvToDownloads(filename: string, contents: string): Promise<string> {
  return invokeHost<string>(hostCommands.saveCsv, { filename, contents });
}

export async function queryHostVersion(): Promise<string> {
  return String(await invokeHost(hostCommands.appVersion));
}

/** The host's description of an offered release; `handle` identifies it in later calls. */
export interface HostUpdateOffer {
  handle: number | string;
  version: string;
  currentVersion: string;
  date: string;
  notes: string;
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : value == null ? '' : String(value);
}

export function readUpdateOffer(result: unknown): HostUpdateOffer | null {
  if (!result || typeof result !== 'object') return null;
  const raw = result as Record<string, unknown>;
  const handle = raw.handle ?? raw.rid ?? raw.id;
  if (typeof handle !== 'number' && typeof handle !== 'string') return null;
  return {
    handle,
    version: textOf(raw.version),
    currentVersion: textOf(raw.currentVersion ?? raw.current_version),
    date: textOf(raw.date ?? raw.pub_date),
    notes: textOf(raw.notes ?? raw.body),
  };
}

export async function checkHostForUpdate(): Promise<HostUpdateOffer | null> {
  return readUpdateOffer(await invokeHost(hostCommands.updateCheck, {}));
}

export type UpdateProgressEvent = { kind: 'started' } | { kind: 'progress'; chunkLength: number };

export function readUpdateProgressEvent(message: HostEventMessage): UpdateProgressEvent | null {
  const name = textOf(message.event ?? message.type);
  const data = (message.data && typeof message.data === 'object' ? message.data : message) as Record<string, unknown>;
  if (name === 'Started') return { kind: 'started' };
  if (name === 'Progress') {
    const length = Number(data.chunkLength ?? data.chunk_length ?? 0);
    return { kind: 'progress', chunkLength: Number.isFinite(length) && length > 0 ? length : 0 };
  }
  return null;
}

export async function downloadAndInstallHostUpdate(
  handle: number | string,
  onProgress: (event: UpdateProgressEvent) => void,
): Promise<void> {
  const bridge = requireBridge();
  const channel = bridge.channel((message) => {
    const event = readUpdateProgressEvent(message);
    if (event) onProgress(event);
  });
  await bridge.invoke(hostCommands.updateDownloadAndInstall, { handle, channel: channel.id, headers: {} });
}

export async function releaseHostUpdate(handle: number | string): Promise<void> {
  await invokeHost(hostCommands.updateRelease, { handle });
}

export async function restartHost(): Promise<void> {
  await invokeHost(hostCommands.restart);
}
