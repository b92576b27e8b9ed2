// Captures the seed corpora of the answer parsers from the running local stack (scripts/stack up)
// into fuzz/seeds: the bodies the stand-in's gateway answers (gateway_json), the documents the S3
// front answers and the ETag headers of its parts (s3_xml), and the configuration file the stack
// writes (config). Each file is one answer as it came over the wire. Run it again after the
// stand-in or the S3 front changes what they answer:
//   node fuzz/capture-seeds.mjs        (the stack of this checkout, or ZORVEK_LOCAL_STACK_CONFIG)
// It changes the stack's state (it creates an album and injects and clears faults); a
// `scripts/stack reset` puts it back.
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { admin, repositoryRoot, runningStack } from '../tools/stack/test/support/running-stack.mjs';
import { objectUrl, signS3Request } from '../tools/stack/test/support/signed-request.mjs';

const stack = runningStack();
const config = stack.config;
const seeds = path.join(repositoryRoot, 'fuzz', 'seeds');

function save(fuzzer, name, bytes) {
  const folder = path.join(seeds, fuzzer);
  mkdirSync(folder, { recursive: true });
  writeFileSync(path.join(folder, name), bytes);
}

async function signIn() {
  const url = `${config.identity_toolkit_base_url}/v1/accounts:signInWithPassword?key=${config.firebase_api_key}`;
  const response = await fetch(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: stack.demo_email, password: stack.demo_password, returnSecureToken: true }),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`signing in as ${stack.demo_email} failed: ${JSON.stringify(answer)}`);
  return { token: answer.idToken, uid: answer.localId };
}

// One gateway call; saves its body as gateway_json/<name>.json and answers it parsed.
async function gateway(user, name, method, route, body) {
  const headers = {};
  if (user) Object.assign(headers, { Authorization: `Bearer ${user.token}`, FirebaseUID: user.uid });
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  const response = await fetch(`${config.gateway_base_url}${route}`, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const bytes = Buffer.from(await response.arrayBuffer());
  save('gateway_json', `${name}.json`, bytes);
  console.log(`gateway_json/${name}.json: ${method} ${route} [${response.status}] ${bytes.length} bytes`);
  try {
    return JSON.parse(bytes.toString('utf8'));
  } catch {
    return undefined;
  }
}

async function standinAdmin(method, route, body) {
  const response = await fetch(`${stack.admin_url}${route}`, {
    method,
    headers: { 'X-Admin-Token': stack.admin_token, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`stand-in admin ${method} ${route}: ${response.status} ${await response.text()}`);
}

async function captureGateway() {
  const user = await signIn();
  await gateway(user, 'profile', 'GET', '/user/single');
  const first = await gateway(user, 'listing-first-page', 'GET', '/api/v3/events/sections');
  if (first?.data?.next) {
    const next = new URL(first.data.next);
    await gateway(user, 'listing-next-page', 'GET', `/api/v3/events/sections${next.search}`);
  }
  const album = first?.data?.events?.[0];
  if (!album) throw new Error('the demo account lists no album');
  const word = album.name.split(/\s+/)[0];
  await gateway(user, 'search-hits', 'GET', `/events/text?text=${encodeURIComponent(word)}&showSection=true`);
  await gateway(user, 'search-no-hit', 'GET', '/events/text?text=no-such-album-zz&showSection=true');
  await gateway(user, 'album-settings', 'GET', `/api/v3/event-settings/${album.id}`);
  await standinAdmin('PUT', `/events/${album.id}/settings`, { uploadResolution: 'original' });
  await gateway(user, 'album-settings-original', 'GET', `/api/v3/event-settings/${album.id}`);
  await standinAdmin('PUT', `/events/${album.id}/settings`, { uploadResolution: 'small' });
  await gateway(user, 'album-settings-small', 'GET', `/api/v3/event-settings/${album.id}`);
  const created = await gateway(user, 'created-album', 'POST', '/api/v3/android/event', {
    name: 'Fuzz seed album',
    event_date: '2026-12-17T10:00:00Z',
  });
  if (created?.data) {
    await gateway(user, 'created-section', 'POST', `/api/v3/events/${created.data}/sections`, { name: 'Ceremony' });
  }
  await gateway(user, 'validation-failed', 'POST', '/api/v3/android/event', { name: '' });
  await gateway(user, 'album-not-found', 'GET', '/api/v3/event-settings/no-such-album');
  await gateway(undefined, 'not-signed-in', 'GET', '/user/single');
  await gateway(user, 'unknown-route', 'GET', '/api/v3/no-such-route');
  await standinAdmin('POST', '/reset');
}

// One signed S3 call; saves its body as s3_xml/<name>.xml and answers the response and its text.
async function s3(name, method, key, query = '', body = Buffer.alloc(0), secret = config.s3_secret_access_key) {
  const url = objectUrl(stack, key, query);
  const headers = await signS3Request({
    method,
    url,
    body,
    accessKeyId: config.s3_access_key_id,
    secretAccessKey: secret,
    region: stack.region,
  });
  const response = await fetch(url, { method, headers, body: method === 'GET' || method === 'HEAD' ? undefined : body });
  const text = Buffer.from(await response.arrayBuffer());
  if (name) {
    save('s3_xml', `${name}.xml`, text);
    console.log(`s3_xml/${name}.xml: ${method} ${key}${query} [${response.status}] ${text.length} bytes`);
  }
  return { response, text: text.toString('utf8') };
}

async function captureS3() {
  const key = `fuzz-seeds/${Date.now()}.jpg`;
  const started = await s3('initiate-multipart-upload', 'POST', key, '?uploads');
  const uploadId = /<UploadId>([^<]*)<\/UploadId>/.exec(started.text)?.[1];
  if (!uploadId) throw new Error(`no UploadId in ${started.text}`);
  const id = encodeURIComponent(uploadId);
  const part = await s3(undefined, 'PUT', key, `?partNumber=1&uploadId=${id}`, Buffer.alloc(5 * 1024 * 1024, 7));
  const etag = part.response.headers.get('etag');
  save('s3_xml', 'upload-part-etag.txt', etag);
  const complete = Buffer.from(
    `<CompleteMultipartUpload><Part><ETag>${etag}</ETag><PartNumber>1</PartNumber></Part></CompleteMultipartUpload>`,
  );
  await s3('complete-multipart-upload', 'POST', key, `?uploadId=${id}`, complete);
  await s3('no-such-upload', 'POST', key, `?uploadId=${id}`, complete);
  await s3('signature-does-not-match', 'PUT', `${key}.copy`, '', Buffer.from('x'), 'not-the-secret');
  await s3('no-such-key', 'GET', 'fuzz-seeds/no-such-key.jpg');
  await admin(stack, 'POST', '/faults', { kind: 'error', operation: 'PutObject', status: 503, code: 'SlowDown', times: 1 });
  await s3('slow-down', 'PUT', `${key}.fault`, '', Buffer.from('x'));
  await admin(stack, 'DELETE', '/faults');
  await s3(undefined, 'DELETE', key);
}

// The generated configuration file, with this run's admin token replaced: it means nothing after
// the run, but a kept copy should not even look like a credential.
function captureConfig() {
  const file = process.env.ZORVEK_LOCAL_STACK_CONFIG || path.join(repositoryRoot, 'config', 'local-stack.json');
  const document = JSON.parse(readFileSync(file, 'utf8'));
  if (document.stack?.admin_token) document.stack.admin_token = 'captured-admin-token';
  save('config', 'local-stack.json', `${JSON.stringify(document, null, 2)}\n`);
  console.log('config/local-stack.json');
}

for (const fuzzer of ['gateway_json', 's3_xml', 'config']) rmSync(path.join(seeds, fuzzer), { recursive: true, force: true });
await captureGateway();
await captureS3();
captureConfig();
