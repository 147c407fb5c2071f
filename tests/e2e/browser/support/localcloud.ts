// Starts the real tovra-localcloud on a free port with a fresh data directory, optionally seeded
// with the demo company, serving the SDK harness page (or another front end) at "/".
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ensureSdkHarness, repoRoot } from './sdkHarnessBuild';



/** The binary under test; TOVRA_LOCALCLOUD_BIN overrides the build tree's. */
export const localCloudBinary =
  process.env.TOVRA_LOCALCLOUD_BIN ?? join(repoRoot, 'build/localcloud/tovra-localcloud');

export interface StartOptions {
  /** Run `seed demo` first and read the printed sign-in (default true). */
  seed?: boolean;
  /** What "/" serves; the SDK harness page by default. */
  staticDir?: string;
  /** Reuse a data directory (it is then not removed by stop()). */
  dataDir?: string;
  /** Start with `--test-hooks` (the /__tovra/test/ routes; default false). */
  testHooks?: boolean;
  /** Further `serve` options, e.g. `--allow-sign-up` (sign-up is off by default). */
  serveArgs?: string[];
}

export interface CliResult {
  code: number;
  stdout: string;
  stderr: string;
}

export interface LocalCloud {
  url: string;
  port: number;
  dataDir: string;
  adminEmail: string;
  adminPassword: string;
  /** The running server's process id (for reading its /proc entries). */
  readonly pid: number;
  /** Log lines the server wrote so far. */
  log(): string;
  /** Runs a tovra-localcloud command against this data directory (`--data` is appended). */
  cli(args: string[], input?: string): Promise<CliResult>;
  /** Kills the server with SIGKILL (no chance to flush anything) and waits for it to exit. */
  crash(): Promise<void>;
  /** Starts the server again on the same data directory and port. */
  restart(): Promise<void>;
  /** Stops the server (SIGTERM) and removes the data directory it created. */
  stop(): Promise<void>;
}

const signInPattern = /Sign in as (\S+) with password (\S+)/;
const servingPattern = /serving http:\/\/127\.0\.0\.1:(\d+)\//;

async function runCli(args: string[], input?: string): Promise<CliResult> {
  return new Promise((resolve, reject) => {
    const child = spawn(localCloudBinary, args, { stdio: ['pipe', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk: Buffer) => (stdout += chunk.toString()));
    child.stderr.on('data', (chunk: Buffer) => (stderr += chunk.toString()));
    child.on('error', reject);
    child.on('close', (code) => resolve({ code: code ?? -1, stdout, stderr }));
    // A command that reads no input may exit before it is written: that is not a failure.
    child.stdin.on('error', () => undefined);
    child.stdin.end(input ?? '');
  });
}

function waitForExit(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => child.once('exit', () => resolve()));
}

async function startServer(
  dataDir: string,
  staticDir: string,
  port: number,
  logLines: string[],
  serveArgs: string[],
): Promise<{ child: ChildProcess; port: number }> {
  const child = spawn(
    localCloudBinary,
    ['serve', '--port', String(port), '--data', dataDir, '--static', staticDir, ...serveArgs],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  const boundPort = await new Promise<number>((resolve, reject) => {
    let pending = '';
    const onData = (chunk: Buffer): void => {
      const text = chunk.toString();
      logLines.push(text);
      pending += text;
      const match = servingPattern.exec(pending);
      if (match?.[1]) resolve(Number(match[1]));
    };
    child.stdout!.on('data', onData);
    child.stderr!.on('data', onData);
    child.once('exit', (code) =>
      reject(new Error(`tovra-localcloud serve exited with ${code}: ${logLines.join('')}`)),
    );
    child.once('error', reject);
  });
  return { child, port: boundPort };
}

export async function startLocalCloud(options: StartOptions = {}): Promise<LocalCloud> {
  const ownsDataDir = options.dataDir === undefined;
  const dataDir = options.dataDir ?? (await mkdtemp(join(tmpdir(), 'tovra-localcloud-')));
  const staticDir = options.staticDir ?? (await ensureSdkHarness());
  let adminEmail = '';
  let adminPassword = '';
  if (options.seed ?? true) {
    const seeded = await runCli(['seed', 'demo', '--data', dataDir]);
    const match = signInPattern.exec(seeded.stdout);
    if (seeded.code !== 0 || !match?.[1] || !match[2]) {
      throw new Error(`seed demo failed (${seeded.code}): ${seeded.stdout}${seeded.stderr}`);
    }
    adminEmail = match[1];
    adminPassword = match[2];
  }
  const logLines: string[] = [];
  const serveArgs = [...((options.testHooks ?? false) ? ['--test-hooks'] : []), ...(options.serveArgs ?? [])];
  let { child, port } = await startServer(dataDir, staticDir, 0, logLines, serveArgs);
  const cloud: LocalCloud = {
    url: `http://127.0.0.1:${port}`,
    port,
    dataDir,
    adminEmail,
    adminPassword,
    get pid() {
      return child.pid ?? -1;
    },
    log: () => logLines.join(''),
    cli: (args, input) => runCli([...args, '--data', dataDir], input),
    async crash() {
      child.kill('SIGKILL');
      await waitForExit(child);
    },
    async restart() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
        await waitForExit(child);
      }
      ({ child } = await startServer(dataDir, staticDir, port, logLines, serveArgs));
    },
    async stop() {
      child.kill('SIGTERM');
      await waitForExit(child);
      if (ownsDataDir) await rm(dataDir, { recursive: true, force: true });
    },
  };
  return cloud;
}


