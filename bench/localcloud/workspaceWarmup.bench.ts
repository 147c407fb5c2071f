// @vitest-environment node
// On demand: the workspace opened the way a person opens it, on a freshly seeded demo company and,
// beside it in the same run, on an existing data directory given by TOVRA_BENCH_DATA (one filled
// by lc_bulk_reservations, say). For each directory: the server's spawn to its first health
// answer; the sign-in form drawn; the sign-in's submit to the shell and to the dashboard drawn
// with its data; each main view opened twice in turn (the first open also loads the view's code)
// until it is drawn with its data; then the server's resident memory and its peak. Beside each
// open, the slowest request the server answered meanwhile (from its log). Only that every view
// drew is asserted.
import { execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { expect, it } from 'vitest';
import { launchBrowser, type LaunchedBrowser } from '../../tests/e2e/browser/support/browser';
import { localCloudBinary, startLocalCloud, type LocalCloud } from '../../tests/e2e/browser/support/localcloud';
import { repoRoot } from '../../tests/e2e/browser/support/sdkHarnessBuild';

const ADMIN = 'admin@tovra.local';
const PASSWORD = 'bench-password-0001';
// How long a view may take to draw; after two views in a row that never drew, the rest are skipped.
const VIEW_TIMEOUT_MS = Number(process.env['TOVRA_BENCH_VIEW_TIMEOUT_S'] ?? 120) * 1000;
// The machine is shared: a server that grows past this is killed before the kernel has to step in
// (on 200 000 reservations one grew to 23 GB and was killed by the kernel's out-of-memory killer).
const RSS_LIMIT_MIB = Number(process.env['TOVRA_BENCH_RSS_LIMIT_MIB'] ?? 4096);
const screenshots = join(repoRoot, 'build/screenshots');

/**
 * When a view counts as drawn with its data: every `ready` selector matches (a comma inside one
 * is an "or"), no `pending` selector matches and no `pendingTexts` element shows its text. A view
 * that shows its empty state before its first load starts sets `waitsForLoad`: it counts only
 * once one of its `pending` selectors has appeared.
 */
interface Readiness {
  ready: string[];
  pending: string[];
  pendingTexts?: { selector: string; text: string }[];
  waitsForLoad?: boolean;
}

interface View extends Readiness {
  name: string;
  hash: string;
}

const resourceList = (name: string, key: string): View => ({
  name,
  hash: `/resources/${key}`,
  ready: [`.resource-list[data-resource="${key}"] .resource-row`],
  pending: [],
});

const dashboard: View = {
  name: 'dashboard',
  hash: '/',
  ready: [
    '[data-testid=live-drivers-map][data-map-state=ready]',
    '[data-testid=upcoming-card], [data-testid=upcoming-reservations] .upcoming__empty',
    '[data-testid=income-widget]',
    '[data-testid=metric-clients]',
  ],
  pending: ['[data-testid=upcoming-reservations] [aria-busy=true]', '[data-testid=income-widget] [aria-busy=true]'],
  pendingTexts: ['clients', 'linked-drivers', 'company-profiles', 'vehicle-types'].map((key) => ({
    selector: `[data-testid=metric-${key}] .dashboard-metric__value`,
    text: '…',
  })),
};

// The order a person might take through the navigation; the dashboard, where the sign-in lands,
// comes last so that its second open is a navigation like the others.
const views: View[] = [
  {
    name: 'reservations list, first page with dispatch states',
    hash: '/reservations',
    ready: ['[data-testid=reservation-row]', '[data-testid=assignment-state]', '[data-testid=page-of]'],
    pending: ['.list-placeholder[aria-busy=true]'],
  },
  resourceList('fleet (vehicles)', 'fleet'),
  resourceList('vehicle types', 'vehicleTypes'),
  resourceList('clients', 'clients'),
  resourceList('company profiles', 'companyProfiles'),
  { name: 'rates', hash: '/rates', ready: ['.rate-row'], pending: [] },
  {
    name: 'partners',
    hash: '/partners',
    ready: ['.partners-view__table-wrap, .partners-view__empty'],
    pending: ['.partners-view__loading'],
  },
  { name: 'income', hash: '/income', ready: ['[data-testid=income-table]'], pending: ['.income-view__loading'] },
  {
    name: 'reports (today)',
    hash: '/reports',
    ready: ['[data-testid=result-table], [data-testid=result-panel] .reports-view__empty'],
    pending: ['[data-testid=result-panel] [aria-busy=true]'],
    waitsForLoad: true,
  },
  {
    name: 'notifications',
    hash: '/notifications',
    ready: ['.notice-row, .notifications-view__placeholder:not([aria-busy])'],
    pending: ['.notifications-view__placeholder[aria-busy=true]'],
  },
  dashboard,
];

interface Opened {
  /** ms from the action to the frame after the view was drawn; NaN when it never drew */
  drawn: number;
  /** ms from the action to the first appearance of each mark selector */
  marks: Record<string, number>;
  /** the condition of the drawn state met last, and when */
  lastMet?: string;
  failure?: string;
}

/**
 * Navigates to `hash` (or clicks `click`) inside the page and waits for the view to be drawn,
 * watching the document's mutations so that a loading state shown only briefly is seen too.
 */
async function openTimed(
  page: Page,
  action: { hash: string } | { click: string },
  view: Readiness,
  marks: string[] = [],
): Promise<Opened> {
  return page.evaluate(
    ({ action, view, marks, timeoutMs }) =>
      new Promise<Opened>((resolve) => {
        const started = performance.now();
        const now = () => performance.now() - started;
        const present = (selector: string) => document.querySelector(selector) !== null;
        const shows = (wanted: { selector: string; text: string }) =>
          Array.from(document.querySelectorAll(wanted.selector)).some((element) => (element.textContent ?? '').includes(wanted.text));
        // Every condition of the drawn state, with the time since when it has held: the one met
        // last names what the view waited for.
        const conditions: { name: string; holds: () => boolean; since?: number }[] = [
          ...view.ready.map((selector) => ({ name: selector, holds: () => present(selector) })),
          ...view.pending.map((selector) => ({ name: `no ${selector}`, holds: () => !present(selector) })),
        ];
        const pendingTexts = view.pendingTexts ?? [];
        for (const wanted of pendingTexts) conditions.push({ name: `no "${wanted.text}" in ${wanted.selector}`, holds: () => !shows(wanted) });
        const seen: Record<string, number> = {};
        let loadSeen = false;
        const isDrawn = (): boolean => {
          for (const mark of marks) if (seen[mark] === undefined && present(mark)) seen[mark] = now();
          let holds = true;
          for (const condition of conditions) {
            if (condition.holds()) {
              condition.since ??= now();
            } else {
              condition.since = undefined;
              holds = false;
            }
          }
          if (view.pending.some(present) || pendingTexts.some(shows)) loadSeen = true;
          return holds && (!view.waitsForLoad || loadSeen);
        };
        const addedPending = (records: MutationRecord[]): boolean =>
          records.some((record) =>
            Array.from(record.addedNodes).some(
              (node) =>
                node instanceof Element &&
                view.pending.some((selector) => node.matches(selector) || node.querySelector(selector) !== null),
            ),
          );
        let finished = false;
        const finish = (result: Opened): void => {
          if (finished) return;
          finished = true;
          observer.disconnect();
          clearTimeout(timer);
          resolve(result);
        };
        const check = (): void => {
          if (!isDrawn()) return;
          const last = conditions.reduce((latest, condition) => ((condition.since ?? 0) > (latest.since ?? 0) ? condition : latest));
          const lastMet = `${last.name} at ${(last.since ?? 0).toFixed(0)} ms`;
          requestAnimationFrame(() => finish({ drawn: now(), marks: seen, lastMet }));
        };
        const observer = new MutationObserver((records) => {
          if (addedPending(records)) loadSeen = true;
          check();
        });
        const timer = setTimeout(() => {
          const unmet = conditions.filter((condition) => !condition.holds()).map((condition) => condition.name);
          finish({ drawn: Number.NaN, marks: seen, failure: `not drawn after ${timeoutMs} ms: unmet ${unmet.join(' | ') || 'nothing (no load seen)'}` });
        }, timeoutMs);
        observer.observe(document.body, { childList: true, subtree: true, attributes: true, characterData: true });
        if ('hash' in action) location.hash = action.hash;
        else (document.querySelector(action.click) as HTMLElement).click();
        check();
      }),
    { action, view, marks, timeoutMs: VIEW_TIMEOUT_MS },
  );
}

/**
 * What the server did since log offset `from`: how many requests it answered, the one it took
 * longest over, and any line of its own that is not a request's (a warning, say).
 */
function serverSince(cloud: LocalCloud, from: number): string {
  const answered = /^\S+ ([A-Z]+) (\S+) (\d{3}) \d+ B ([\d.]+) ms$/;
  let slowest: { line: string; ms: number } | undefined;
  let count = 0;
  const other: string[] = [];
  for (const line of cloud.log().slice(from).split('\n')) {
    const match = answered.exec(line);
    if (match) {
      count += 1;
      const ms = Number(match[4]);
      if (!slowest || ms > slowest.ms) slowest = { line: `${match[1]} ${match[2]} ${match[3]}`, ms };
    } else if (line.trim() && !/ stream [\d.]+ ms/.test(line)) {
      other.push(line.trim());
    }
  }
  const requests = slowest ? `${count} requests, slowest ${slowest.line} ${slowest.ms.toFixed(1)} ms` : 'no requests';
  return other.length > 0 ? `${requests}; server also wrote: ${other.slice(0, 3).join(' / ')}` : requests;
}

async function memoryOf(pid: number): Promise<{ rss: number; peak: number }> {
  const status = await readFile(`/proc/${pid}/status`, 'utf8');
  const kib = (field: string) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(status)?.[1] ?? NaN);
  return { rss: kib('VmRSS') / 1024, peak: kib('VmHWM') / 1024 };
}

async function untilHealthy(url: string): Promise<void> {
  const deadline = performance.now() + 120_000;
  while (performance.now() < deadline) {
    try {
      if ((await fetch(`${url}/__tovra/health`)).ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 1));
  }
  throw new Error(`${url} gave no health answer within 120 s`);
}

const ms = (value: number) => (Number.isFinite(value) ? `${value.toFixed(0)} ms` : 'not drawn');

interface Column {
  label: string;
  figures: Map<string, string>;
  allDrew: boolean;
}

/** Opens the workspace on `dataDir` (whose admin password this sets) and returns its figures by row. */
async function warmUp(label: string, dataDir: string): Promise<Column> {
  const figures = new Map<string, string>();
  const notes: string[] = [];
  const drawn: number[] = [];
  await mkdir(screenshots, { recursive: true });
  execFileSync(localCloudBinary, ['accounts', 'set-password', '--email', ADMIN, '--data', dataDir], {
    input: `${PASSWORD}\n`,
    stdio: ['pipe', 'ignore', 'inherit'],
  });
  const spawned = performance.now();
  const cloud = await startLocalCloud({ dataDir, seed: false, staticDir: join(repoRoot, 'build/app') });
  let browser: LaunchedBrowser | undefined;
  let watchdog: ReturnType<typeof setInterval> | undefined;
  let killedAt: number | undefined;
  try {
    await untilHealthy(cloud.url);
    figures.set('server spawn to first health answer', ms(performance.now() - spawned));
    const atStart = await memoryOf(cloud.pid);
    figures.set('resident memory after start-up', `${atStart.rss.toFixed(1)} MiB`);
    browser = await launchBrowser();
    watchdog = setInterval(() => {
      void memoryOf(cloud.pid)
        .then(async ({ rss }) => {
          if (rss <= RSS_LIMIT_MIB || killedAt !== undefined) return;
          killedAt = rss;
          notes.push(`the server grew to ${rss.toFixed(0)} MiB: killed by the bench (limit ${RSS_LIMIT_MIB} MiB)`);
          await cloud.crash();
        })
        .catch(() => undefined);
    }, 200);

    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1500, height: 950 });
    // A stalled server also holds back the page's fonts, which a screenshot waits for.
    const screenshot = (what: string) =>
      page
        .screenshot({ path: join(screenshots, `workspaceWarmup-${label.replace(/\W+/g, '-')}-${what}.png`), timeout: 20_000 })
        .catch((failure: unknown) => notes.push(`no screenshot of ${what}: ${String(failure).slice(0, 100)}`));
    const pageErrors: string[] = [];
    page.on('console', (message) => {
      if (message.type() === 'error') pageErrors.push(message.text().slice(0, 200));
    });
    page.on('pageerror', (failure) => pageErrors.push(failure.message.slice(0, 200)));
    /** One line on an open: what it waited for last (or why it never drew), the server, the page's errors. */
    const note = async (row: string, opened: Opened, logFrom: number): Promise<void> => {
      const alert = await page.evaluate(() => document.querySelector('.desktop-shell [role=alert]')?.textContent?.trim() ?? '');
      const parts = [opened.failure ?? `last met ${opened.lastMet ?? '?'}`, serverSince(cloud, logFrom)];
      if (alert) parts.push(`alert shown: ${alert}`);
      if (pageErrors.length > 0) parts.push(`page errors: ${pageErrors.splice(0).slice(0, 3).join(' / ')}`);
      notes.push(`${row}: ${parts.join('; ')}`);
      if (opened.failure) await screenshot(row.replace(/\W+/g, '-'));
    };

    const loading = performance.now();
    await page.goto(`${cloud.url}/#/login`);
    await page.waitForSelector('input[name=email]');
    figures.set('app loaded to the sign-in form', ms(performance.now() - loading));
    await page.fill('input[name=email]', ADMIN);
    await page.fill('input[name=password]', PASSWORD);
    let logFrom = cloud.log().length;
    const signedIn = await openTimed(page, { click: 'button[type=submit]' }, dashboard, ['.desktop-shell']);
    figures.set('sign-in submit to the shell drawn', ms(signedIn.marks['.desktop-shell'] ?? NaN));
    figures.set('dashboard (first: from the sign-in submit)', ms(signedIn.drawn));
    drawn.push(signedIn.drawn);
    await note('dashboard (first)', signedIn, logFrom);

    let failedInARow = Number.isFinite(signedIn.drawn) ? 0 : 1;
    for (const pass of ['first', 'warm'] as const) {
      for (const view of views) {
        if (pass === 'first' && view === dashboard) continue;
        const row = `${view.name} (${pass})`;
        if (failedInARow >= 2) {
          figures.set(row, 'skipped');
          drawn.push(Number.NaN);
          continue;
        }
        logFrom = cloud.log().length;
        const opened = await openTimed(page, { hash: view.hash }, view);
        figures.set(row, ms(opened.drawn));
        drawn.push(opened.drawn);
        failedInARow = Number.isFinite(opened.drawn) ? 0 : failedInARow + 1;
        await note(row, opened, logFrom);
        if (view === views[0] && pass === 'first') {
          const summary = await page.textContent('[data-testid=query-summary]', { timeout: 5_000 }).catch(() => 'no summary');
          const pages = await page.textContent('[data-testid=page-of]', { timeout: 5_000 }).catch(() => 'no pages');
          notes.push(`reservations list: ${summary}, ${pages}`);
          await screenshot('reservations');
        }
      }
    }

    const warmedUp = await memoryOf(cloud.pid).catch(() => undefined);
    const gone = killedAt !== undefined ? `server killed at ${killedAt.toFixed(0)} MiB` : 'server gone (see dmesg)';
    figures.set('resident memory after the warm-up (VmRSS)', warmedUp ? `${warmedUp.rss.toFixed(1)} MiB` : gone);
    figures.set('peak resident memory (VmHWM)', warmedUp ? `${warmedUp.peak.toFixed(1)} MiB` : gone);
    return { label, figures, allDrew: drawn.every(Number.isFinite) };
  } finally {
    clearInterval(watchdog);
    console.info(`[bench] ${label}:\n  ${notes.join('\n  ')}`);
    await browser?.close();
    await cloud.stop();
  }
}

it('opens the workspace and its main views on the demo company and on a large data directory', async () => {
  execFileSync(join(repoRoot, 'scripts/build-app.sh'), { stdio: 'inherit' });
  const loadAtStart = loadavg()[0] ?? NaN;
  const columns: Column[] = [];

  const demoDir = await mkdtemp(join(tmpdir(), 'tovra-warmup-demo-'));
  try {
    execFileSync(localCloudBinary, ['seed', 'demo', '--data', demoDir], { stdio: 'ignore' });
    columns.push(await warmUp('demo company', demoDir));
  } finally {
    await rm(demoDir, { recursive: true, force: true });
  }

  const given = process.env['TOVRA_BENCH_DATA'];
  if (given) {
    // Never removed nor rebuilt here: only the demo admin's password is set.
    columns.push(await warmUp(given, given));
  } else {
    console.info('[bench] TOVRA_BENCH_DATA is unset: only the demo company is measured (set it to an existing data directory to add it)');
  }

  const rows = [...(columns[0]?.figures.keys() ?? [])];
  const table = [
    `| what | ${columns.map((column) => column.label).join(' | ')} |`,
    `| --- |${columns.map(() => ' --- |').join('')}`,
    ...rows.map((row) => `| ${row} | ${columns.map((column) => column.figures.get(row) ?? '').join(' | ')} |`),
  ];
  console.info(
    `[bench] workspace warm-up (load average ${loadAtStart.toFixed(2)} at start, ${(loadavg()[0] ?? NaN).toFixed(2)} at end):\n${table.join('\n')}`,
  );
  for (const column of columns) expect(column.allDrew, `every view drew on ${column.label}`).toBe(true);
});
