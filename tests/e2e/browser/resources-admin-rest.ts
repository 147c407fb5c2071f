// Writes and reads as another client of the same company would: the demo admin signed in over
// the Auth REST interface, documents through Firestore's REST commit, clients through the
// company API. Used to set up and change resource lists behind the workspace's back.
import type { LocalCloud } from './support/localcloud';

const projectId = 'tovra-local';
const webApiKey = 'local-cloud-web-api-key-0000000000000000';

export type Plain = null | boolean | number | string | Plain[] | { [member: string]: Plain };

export type AdminWrite = { set: string; record: { [member: string]: Plain } } | { remove: string };

export interface AdminRest {
  uid: string;
  /** users/{uid}/{collection}/{id} */
  tenant(collection: string, id: string): string;
  commit(writes: AdminWrite[]): Promise<void>;
  /** The stored fields of one document, in Firestore's REST encoding. */
  read(path: string): Promise<Record<string, Record<string, unknown>>>;
  createClient(client: Record<string, string>): Promise<void>;
  /** Calls the company API as the admin; resolves with the parsed answer of a 200. */
  callApi(method: 'POST' | 'PUT' | 'PATCH', path: string, body: unknown): Promise<unknown>;
  /** The id of the first document of a tenant collection, in document id order. */
  firstId(collection: string): Promise<string>;
  /** The stored fields of every document of a sub-collection of `parent` (a document path). */
  list(parent: string, collection: string): Promise<Array<Record<string, Record<string, unknown>>>>;
}

function firestoreValue(value: Plain): Record<string, unknown> {
  if (value === null) return { nullValue: null };
  if (typeof value === 'boolean') return { booleanValue: value };
  if (typeof value === 'number') return Number.isInteger(value) ? { integerValue: String(value) } : { doubleValue: value };
  if (typeof value === 'string') return { stringValue: value };
  if (Array.isArray(value)) return { arrayValue: { values: value.map(firestoreValue) } };
  return { mapValue: { fields: firestoreFields(value) } };
}

function firestoreFields(record: { [member: string]: Plain }): Record<string, unknown> {
  return Object.fromEntries(Object.entries(record).map(([member, value]) => [member, firestoreValue(value)]));
}

const documentName = (path: string) => `projects/${projectId}/databases/(default)/documents/${path}`;

async function expectOk(response: Response, what: string): Promise<unknown> {
  const text = await response.text();
  if (response.status !== 200) throw new Error(`${what} answered ${response.status}: ${text}`);
  return text === '' ? undefined : (JSON.parse(text) as unknown);
}

export async function adminRest(cloud: LocalCloud): Promise<AdminRest> {
  const signedIn = (await expectOk(
    await fetch(`${cloud.url}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=${webApiKey}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: cloud.adminEmail, password: cloud.adminPassword, returnSecureToken: true }),
    }),
    'Sign-in',
  )) as { localId: string; idToken: string };
  const uid = signedIn.localId;
  const authorization = `Bearer ${signedIn.idToken}`;
  return {
    uid,
    tenant: (collection, id) => `users/${uid}/${collection}/${id}`,
    async commit(writes) {
      await expectOk(
        await fetch(`${cloud.url}/v1/projects/${projectId}/databases/(default)/documents:commit`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Authorization: authorization },
          body: JSON.stringify({
            writes: writes.map((write) =>
              'set' in write
                ? { update: { name: documentName(write.set), fields: firestoreFields(write.record) } }
                : { delete: documentName(write.remove) },
            ),
          }),
        }),
        'Commit',
      );
    },
    async read(path) {
      const document = (await expectOk(
        await fetch(`${cloud.url}/v1/${documentName(path)}`, { headers: { Authorization: authorization } }),
        `Reading ${path}`,
      )) as { fields: Record<string, Record<string, unknown>> };
      return document.fields;
    },
    async firstId(collection) {
      const answer = (await expectOk(
        await fetch(`${cloud.url}/v1/${documentName(`users/${uid}`)}:runQuery`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Authorization: authorization },
          body: JSON.stringify({ structuredQuery: { from: [{ collectionId: collection }], limit: 1 } }),
        }),
        `Querying ${collection}`,
      )) as Array<{ document?: { name: string } }>;
      const name = answer.find((entry) => entry.document)?.document?.name ?? '';
      return name.split('/').pop() ?? '';
    },
    async list(parent, collection) {
      const answer = (await expectOk(
        await fetch(`${cloud.url}/v1/${documentName(parent)}:runQuery`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Authorization: authorization },
          body: JSON.stringify({ structuredQuery: { from: [{ collectionId: collection }] } }),
        }),
        `Querying ${parent}/${collection}`,
      )) as Array<{ document?: { fields?: Record<string, Record<string, unknown>> } }>;
      return answer.flatMap((entry) => (entry.document ? [entry.document.fields ?? {}] : []));
    },
    async callApi(method, path, body) {
      return expectOk(
        await fetch(`${cloud.url}/${projectId}/us-central1/api/${path}`, {
          method,
          headers: { 'Content-Type': 'application/json', Authorization: authorization },
          body: JSON.stringify(body),
        }),
        `${method} ${path}`,
      );
    },
    async createClient(client) {
      await expectOk(
        await fetch(`${cloud.url}/${projectId}/us-central1/api/clients`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Authorization: authorization },
          body: JSON.stringify({
            client: { type: 'individual', additionalPhone: '', name: '', ...client },
            passengers: [],
            adminUid: uid,
          }),
        }),
        'POST clients',
      );
    },
  };
}
