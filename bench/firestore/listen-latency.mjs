// Commit-to-snapshot latency on loopback: 50 Listen channels (the wire protocol the browser SDK
// speaks) each watching an ordered query, then 200 commits over REST; for each commit, the time
// until the last channel has received the changed document and its snapshot marker. With
// --while-filtering, another client pages the reservations list in a loop meanwhile, as a
// dispatcher does (the server has one thread: what one request costs, every listener waits).
//   node bench/firestore/listen-latency.mjs http://127.0.0.1:PORT EMAIL PASSWORD [--while-filtering]
import http from 'node:http';

const [base, email, password, mode] = process.argv.slice(2);
const whileFiltering = mode === '--while-filtering';
if (!base || !email || !password) {
  console.error('usage: node listen-latency.mjs BASE_URL EMAIL PASSWORD');
  process.exit(2);
}
const project = 'tovra-local';
const database = `projects/${project}/databases/(default)`;
const agent = new http.Agent({ keepAlive: true, maxSockets: 500 });

function request(method, path, body, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(new URL(path, base), { method, headers, agent }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => (text += chunk));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, text }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

const signIn = await request(
  'POST',
  '/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=bench',
  JSON.stringify({ email, password, returnSecureToken: true }),
  { 'Content-Type': 'application/json' },
);
const { idToken, localId: uid } = JSON.parse(signIn.text);
if (!idToken) throw new Error(`sign-in failed: ${signIn.text}`);

const channelPath = '/google.firestore.v1.Firestore/Listen/channel';
const waiters = new Set();

async function openChannel(index) {
  const addTarget = {
    database,
    addTarget: {
      targetId: 2,
      query: {
        parent: `${database}/documents/users/${uid}`,
        structuredQuery: { from: [{ collectionId: 'docs-library' }], orderBy: [{ field: { fieldPath: 'order' } }] },
      },
    },
  };
  const form = new URLSearchParams({
    headers: `Authorization:Bearer ${idToken}\r\n`,
    count: '1',
    ofs: '0',
    req0___data__: JSON.stringify(addTarget),
  });
  const handshake = await request('POST', `${channelPath}?VER=8&RID=1&CVER=22&t=1`, form.toString(), {
    'Content-Type': 'application/x-www-form-urlencoded',
  });
  const sid = JSON.parse(handshake.text.slice(handshake.text.indexOf('\n') + 1))[0][1][1];
  const channel = { index, received: '' };
  http.get(new URL(`${channelPath}?VER=8&RID=rpc&SID=${sid}&AID=0&CI=0&TYPE=xmlhttp&t=1`, base), { agent }, (res) => {
    res.setEncoding('utf8');
    res.on('data', (chunk) => {
      channel.received += chunk;
      for (const waiter of waiters) waiter(channel);
    });
  });
  return channel;
}

const channels = await Promise.all(Array.from({ length: 50 }, (_, i) => openChannel(i)));
await new Promise((resolve) => setTimeout(resolve, 500));

let filtering = whileFiltering;
let filterPages = 0;
const filterLoop = (async () => {
  for (let page = 1; filtering; page = (page % 400) + 1) {
    const query = new URLSearchParams({ user: uid, resOwnerUid: uid, page: String(page), pageSize: '50', sort: 'day', sortOrder: 'asc' });
    const answer = await request('GET', `/tovra-local/us-central1/api/reservations/filter?${query}`, undefined, {
      Authorization: `Bearer ${idToken}`,
    });
    if (answer.status !== 200) throw new Error(`filter failed: ${answer.status} ${answer.text.slice(0, 200)}`);
    filterPages++;
  }
})();

const samples = [];
for (let commit = 0; commit < 200; commit++) {
  const marker = `bench-${commit}-${Date.now()}`;
  const pending = new Set(channels);
  for (const channel of channels) channel.received = '';
  const done = new Promise((resolve) => {
    const waiter = (channel) => {
      if (channel.received.includes(marker) && channel.received.includes('"NO_CHANGE"')) pending.delete(channel);
      if (pending.size === 0) {
        waiters.delete(waiter);
        resolve();
      }
    };
    waiters.add(waiter);
  });
  const start = process.hrtime.bigint();
  const body = {
    writes: [
      {
        update: {
          name: `${database}/documents/users/${uid}/docs-library/entry${commit % 20}`,
          fields: { order: { integerValue: String(commit) }, name: { stringValue: marker } },
        },
      },
    ],
  };
  const answer = await request('POST', `/v1/${database}/documents:commit`, JSON.stringify(body), {
    Authorization: `Bearer ${idToken}`,
    'Content-Type': 'application/json',
  });
  if (answer.status !== 200) throw new Error(`commit failed: ${answer.status} ${answer.text}`);
  await done;
  samples.push(Number(process.hrtime.bigint() - start) / 1e6);
}
filtering = false;
await filterLoop;
samples.sort((a, b) => a - b);
const at = (fraction) => samples[Math.min(samples.length - 1, Math.floor(fraction * samples.length))];
const during = whileFiltering ? `, while another client paged the list (${filterPages} pages)` : '';
console.log(`commit-to-snapshot with 50 listen channels${during}: p50 ${at(0.5).toFixed(2)} ms, p99 ${at(0.99).toFixed(2)} ms`);
process.exit(0);
