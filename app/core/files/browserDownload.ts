// Hands a file to the embedded browser as a download. The temporary object address lives on for
// a while after the click: WebKitGTK reads it after the click returns, and releasing it at once
// can leave an empty or failed download.

/** How long the object address outlives the click. */
export const DOWNLOAD_ADDRESS_LIFETIME_MS = 1000;

export interface DownloadEnvironment {
  document: Document;
  createObjectURL(blob: Blob): string;
  revokeObjectURL(address: string): void;
  setTimeout(run: () => void, delayMs: number): unknown;
}

function browserEnvironment(): DownloadEnvironment {
  return {
    document,
    createObjectURL: (blob) => URL.createObjectURL(blob),
    revokeObjectURL: (address) => URL.revokeObjectURL(address),
    setTimeout: (run, delayMs) => setTimeout(run, delayMs),
  };
}

export function downloadBlob(blob: Blob, fileName: string, environment: DownloadEnvironment = browserEnvironment()): void {
  const address = environment.createObjectURL(blob);
  const link = environment.document.createElement('a');
  link.href = address;
  link.download = fileName;
  link.style.display = 'none';
  environment.document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    environment.setTimeout(() => environment.revokeObjectURL(address), DOWNLOAD_ADDRESS_LIFETIME_MS);
  }
}

/** A text file (a CSV, for example) under that name and MIME type. */
export function downloadText(text: string, fileName: string, mimeType: string, environment?: DownloadEnvironment): void {
  downloadBlob(new Blob([text], { type: mimeType }), fileName, environment);
}
