// The company's TLC trip-record file for 50 000 trips from a running local cloud, beside a
// baseline of the same request over an empty period (the scan of the company's reservations
// without a trip to compute or write). Prints median and worst of five runs, and the load.
//
// Usage (after building tovra-localcloud and lc_bulk_tlc_trips): node bench/reports/tlc-file.mjs [trips]
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir, loadavg } from 'node:os';
import { join } from 'node:path';

const root = new URL('../..', import.meta.url).pathname;
const server = join(root, 'build/localcloud/tovra-localcloud');
const bulk = join(root, 'build/localcloud/src/api/reports/lc_bulk_tlc_trips');
const trips = Number(process.argv[2] ?? 50000);
const firstDay = 1577836800; // 2020-01-01, long before anything the seed writes
const runs = 5;

const data = mkdtempSync(join(tmpdir(), 'tovra-tlc-bench-'));
const seeded = execFileSync(server, ['seed', 'demo', '--data', data], { encoding: 'utf8' });
const [, email, password] = /Sign in as (\S+) with password (\S+)/.exec(seeded);

function serve() {
  return new Promise((resolve, reject) => {
    const child = spawn(server, ['serve', '--port', '0', '--data', data], { stdio: ['ignore', 'pipe', 'pipe'] });
    let seen = '';
    const onData = (chunk) => {
      seen += chunk.toString();
      const match = /serving http:\/\/127\.0\.0\.1:(\d+)\//.exec(seen);
      if (match) resolve({ child, url: `http://127.0.0.1:${match[1]}` });
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', (code) => reject(new Error(`server exited ${code}: ${seen}`)));
  });
}

async function signIn(url) {
  const answer = await fetch(`${url}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=local-cloud-web-api-key-0000000000000000`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password, returnSecureToken: true }),
  });
  const body = await answer.json();
  return { uid: body.localId, token: body.idToken };
}

async function stop(child) {
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  await exited;
}

let { child, url } = await serve();
const { uid } = await signIn(url);
await stop(child);
console.log(execFileSync(bulk, [data, uid, String(trips), String(firstDay)], { encoding: 'utf8' }).trim());
({ child, url } = await serve());
const { token } = await signIn(url);

async function timed(path) {
  const times = [];
  let bytes = 0;
  for (let run = 0; run < runs; run++) {
    const started = performance.now();
    const answer = await fetch(`${url}/tovra-local/us-central1/api/${path}`, { headers: { Authorization: `Bearer ${token}` } });
    const body = await answer.arrayBuffer();
    times.push(performance.now() - started);
    if (answer.status !== 200) throw new Error(`${path}: ${answer.status} ${Buffer.from(body).toString().slice(0, 300)}`);
    bytes = body.byteLength;
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(runs / 2)], worst: times.at(-1), bytes };
}

const period = `from=${firstDay - 86400}&to=${firstDay + 29 * 86400}`;
const empty = `from=${firstDay - 400 * 86400}&to=${firstDay - 300 * 86400}`;
const results = {
  'baseline: file for an empty period': await timed(`reports/tlc-trip-records?${empty}`),
  [`validation of ${trips} trips`]: await timed(`reports/tlc-trip-records/validate?${period}`),
  [`file of ${trips} trips`]: await timed(`reports/tlc-trip-records?${period}`),
};
for (const [what, { median, worst, bytes }] of Object.entries(results)) {
  console.log(`${what.padEnd(40)} median ${(median / 1000).toFixed(2)} s, worst ${(worst / 1000).toFixed(2)} s, ${bytes} bytes`);
}
console.log(`load average ${loadavg().map((value) => value.toFixed(2)).join(' ')}`);
await stop(child);
rmSync(data, { recursive: true, force: true });
