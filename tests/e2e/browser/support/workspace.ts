// The setup of a browser test of the built workspace: the front end built into build/app/, a
// seeded local cloud serving it, a fresh Chromium, and signing in through the form. Closing
// checks that no request tried to leave the machine.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { expect } from 'vitest';
import { launchBrowser, type LaunchedBrowser } from './browser';
import { startLocalCloud, type LocalCloud, type StartOptions } from './localcloud';
import { repoRoot } from './sdkHarnessBuild';

export interface WorkspaceRun {
  cloud: LocalCloud;
  browser: LaunchedBrowser;
}

export async function startWorkspace(
  options: { cloud?: Omit<StartOptions, 'staticDir'>; timezoneId?: string } = {},
): Promise<WorkspaceRun> {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  const cloud = await startLocalCloud({ seed: true, ...options.cloud, staticDir: join(repoRoot, 'build/app') });
  const browser = await launchBrowser(options.timezoneId ? { timezoneId: options.timezoneId } : {});
  return { cloud, browser };
}

/** For afterAll: tolerates a run whose start failed part-way. */
export async function stopWorkspace(run: Partial<WorkspaceRun> | undefined): Promise<void> {
  expect(run?.browser?.blockedRequests ?? []).toEqual([]);
  await run?.browser?.close();
  await run?.cloud?.stop();
}

/** Signs the seeded admin in through the sign-in view and waits for the shell. */
export async function signInThroughForm(page: Page, cloud: LocalCloud): Promise<void> {
  await page.goto(`${cloud.url}/#/login`);
  await page.fill('input[name=email]', cloud.adminEmail);
  await page.fill('input[name=password]', cloud.adminPassword);
  await page.click('button[type=submit]');
  await page.waitForSelector('.desktop-shell');
}
