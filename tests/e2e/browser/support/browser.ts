// Debian's Chromium driven by playwright-core: headless, a fresh profile per launch, and every
// request to a non-loopback address aborted so no test can reach outside this machine.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import type { LocalCloud } from './localcloud';

export interface LaunchedBrowser {
  context: BrowserContext;
  /** URLs of requests that were aborted because they left the machine. */
  blockedRequests: string[];
  close(): Promise<void>;
}

const chromiumFlags = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export function isLoopbackUrl(url: string): boolean {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  if (parsed.protocol === 'data:' || parsed.protocol === 'blob:' || parsed.protocol === 'about:') {
    return true;
  }
  const host = parsed.hostname;
  return host === 'localhost' || host === '[::1]' || /^127(\.\d{1,3}){3}$/.test(host);
}

/** `timezoneId` runs the pages on another clock than the machine's (e.g. "Asia/Tokyo"). */
export async function launchBrowser(options: { timezoneId?: string } = {}): Promise<LaunchedBrowser> {
  const profile = await mkdtemp(join(tmpdir(), 'tovra-chromium-'));
  // launchPersistentContext is playwright's way to pass a fresh --user-data-dir.
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: chromiumFlags,
    ...(options.timezoneId ? { timezoneId: options.timezoneId } : {}),
  });
  const blockedRequests: string[] = [];
  // The browser's own pages (its built-in PDF viewer) are served from inside it, never the network.
  const insideBrowser = (url: string) => url.startsWith('chrome://') || url.startsWith('chrome-extension://');
  await context.route('**/*', async (route) => {
    const url = route.request().url();
    if (isLoopbackUrl(url) || insideBrowser(url)) {
      await route.continue();
    } else {
      blockedRequests.push(url);
      await route.abort('blockedbyclient');
    }
  });
  return {
    context,
    blockedRequests,
    async close() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

/**
 * Opens the SDK harness page served by `cloud` (started with the default staticDir) and waits
 * until the SDK has restored any persisted session.
 */
export async function openHarness(context: BrowserContext, cloud: LocalCloud): Promise<Page> {
  const page = await context.newPage();
  await page.goto(`${cloud.url}/`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30_000 });
  return page;
}
