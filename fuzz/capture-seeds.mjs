// Captures the seed corpora of the answer parsers from the running local stack (scripts/stack up)
// into fuzz/seeds: the bodies the stand-in's gateway answers (gateway_json), the documents the S3
// front answers and the ETag headers of its parts (s3_xml), the configuration file the stack
// writes (config), the version service's answer in each of its variants (update_info), the
// installer's signature file in each of its options (installer_signature) and what a browser
// sends the sign-in listener at the end of a Google and an Apple sign-in (loopback_request), and
// the sign-in service's answers to a sign-in, a refused one, a refresh and an IdP sign-in
// (firebase_answer). Each
// file is one answer or request as it came over the wire. Run it again after the stand-in or the
// S3 front changes what they answer:
//   node fuzz/capture-seeds.mjs        (the stack of this checkout, or ZORVEK_LOCAL_STACK_CONFIG)
// The browser requests need Debian's "chromium". It changes the stack's state (it creates an
// album, injects and clears faults, changes the release); a `scripts/stack reset` puts it back.
import { spawn } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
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
  const last = await s3(undefined, 'PUT', key, `?partNumber=2&uploadId=${id}`, Buffer.alloc(1000, 8));
  const lastEtag = last.response.headers.get('etag');
  await s3('list-parts', 'GET', key, `?uploadId=${id}`);
  await s3('list-parts-first-page', 'GET', key, `?max-parts=1&uploadId=${id}`);
  await s3('list-parts-last-page', 'GET', key, `?max-parts=1&part-number-marker=1&uploadId=${id}`);
  const other = await s3(undefined, 'POST', `${key}.other`, '?uploads');
  const otherId = encodeURIComponent(/<UploadId>([^<]*)<\/UploadId>/.exec(other.text)?.[1] ?? '');
  await s3('list-multipart-uploads', 'GET', '', '?prefix=fuzz-seeds%2F&uploads');
  await s3('list-multipart-uploads-first-page', 'GET', '', '?max-uploads=1&prefix=fuzz-seeds%2F&uploads');
  await s3(undefined, 'DELETE', `${key}.other`, `?uploadId=${otherId}`);
  const complete = Buffer.from(
    '<CompleteMultipartUpload>' +
      `<Part><ETag>${etag}</ETag><PartNumber>1</PartNumber></Part>` +
      `<Part><ETag>${lastEtag}</ETag><PartNumber>2</PartNumber></Part>` +
      '</CompleteMultipartUpload>',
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

// The relay's address without "/callback": the stand-in's own pages (version service, downloads).
function standinBase() {
  return config.relay_url.replace(/\/callback\/?$/, '');
}

async function saveFetched(fuzzer, name, url) {
  const response = await fetch(url);
  const bytes = Buffer.from(await response.arrayBuffer());
  save(fuzzer, name, bytes);
  console.log(`${fuzzer}/${name}: GET ${url} [${response.status}] ${bytes.length} bytes`);
}

// The version service's answer in every variant the stand-in can give (each wrong on purpose but
// "valid"), release notes as text, and its refusals.
// One call of the Auth emulator's REST interface; saves its body as firebase_answer/<name>.json.
async function signInService(name, url, contentType, body) {
  const response = await fetch(url, { method: 'POST', headers: { 'Content-Type': contentType }, body });
  const bytes = Buffer.from(await response.arrayBuffer());
  save('firebase_answer', `${name}.json`, bytes);
  console.log(`firebase_answer/${name}.json: [${response.status}] ${bytes.length} bytes`);
  return JSON.parse(bytes.toString('utf8'));
}

async function captureSignInAnswers() {
  const toolkit = (route) => `${config.identity_toolkit_base_url}/v1/${route}?key=${config.firebase_api_key}`;
  const signedIn = await signInService(
    'sign-in',
    toolkit('accounts:signInWithPassword'),
    'application/json',
    JSON.stringify({ email: stack.demo_email, password: stack.demo_password, returnSecureToken: true }),
  );
  await signInService(
    'sign-in-refused',
    toolkit('accounts:signInWithPassword'),
    'application/json',
    JSON.stringify({ email: stack.demo_email, password: 'not-the-password', returnSecureToken: true }),
  );
  await signInService(
    'refresh',
    `${config.secure_token_base_url}/v1/token?key=${config.firebase_api_key}`,
    'application/x-www-form-urlencoded',
    `grant_type=refresh_token&refresh_token=${encodeURIComponent(signedIn.refreshToken)}`,
  );
  // The emulator takes an unsigned id_token: the claims as JSON.
  const claims = JSON.stringify({ sub: 'fuzz-seed-google', email: 'seed@example.com', email_verified: true });
  await signInService(
    'sign-in-with-idp',
    toolkit('accounts:signInWithIdp'),
    'application/json',
    JSON.stringify({
      requestUri: 'http://localhost',
      postBody: `id_token=${encodeURIComponent(claims)}&providerId=google.com`,
      returnSecureToken: true,
      returnIdpCredential: true,
    }),
  );
}

async function captureVersionAnswers() {
  const variants = ['valid', 'versionCodeAsString', 'versionCodeAsReal', 'missingVersionName', 'missingVersionCode',
    'missingDownloadUrl', 'releaseNotesNotText', 'notAnObject', 'notJson', 'emptyBody'];
  const version = `${standinBase()}/version`;
  for (const variant of variants) {
    await standinAdmin('PUT', '/version', { variant });
    await saveFetched('update_info', `${variant}.json`, `${version}?platform=windows`);
  }
  await standinAdmin('PUT', '/version', {
    variant: 'valid', versionName: '2.1.0 "Über"', versionCode: 2147483648, releaseNotes: 'Faster uploads.\nFixes.',
  });
  await saveFetched('update_info', 'release-notes.json', `${version}?platform=windows`);
  await saveFetched('update_info', 'no-platform.json', version);
  await saveFetched('update_info', 'other-platform.json', `${version}?platform=plan9`);
}

// The installer's detached signature file in each option: valid, invalid (the signature's first
// byte flipped), signed by another publisher, and missing (the 404 page).
async function captureInstallerSignatures() {
  const response = await fetch(`${stack.admin_url}/installer`, { headers: { 'X-Admin-Token': stack.admin_token } });
  const installer = await response.json();
  for (const signature of ['valid', 'invalid', 'wrongPublisher', 'missing']) {
    await standinAdmin('PUT', '/installer/options', { signature });
    await saveFetched('installer_signature', `${signature}.sig`, installer.signatureUrl);
  }
}

// A listener on a free loopback port that keeps the first request sent to "/" byte for byte (head
// and, per Content-Length, body) and serves its `page` at "/page".
async function recordingListener() {
  const listener = { page: '' };
  let received;
  const request = new Promise((resolve) => {
    received = resolve;
  });
  const server = net.createServer((socket) => {
    let bytes = Buffer.alloc(0);
    socket.on('data', (chunk) => {
      bytes = Buffer.concat([bytes, chunk]);
      const headEnd = bytes.indexOf('\r\n\r\n');
      if (headEnd < 0) return;
      const head = bytes.subarray(0, headEnd).toString('latin1');
      const length = Number(/\r\ncontent-length:\s*(\d+)/i.exec(head)?.[1] ?? 0);
      if (bytes.length < headEnd + 4 + length) return;
      const isPage = head.startsWith('GET /page ');
      const body = isPage ? listener.page : '<!doctype html><title>Signed in</title><p>Signed in.</p>';
      socket.end(`HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`);
      if (!isPage) received(bytes.subarray(0, headEnd + 4 + length));
    });
    socket.on('error', () => {});
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return Object.assign(listener, { port: server.address().port, request, close: () => server.close() });
}

// Opens `url` in a headless chromium of its own and answers what the listener received.
async function browserRequest(listener, url) {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'zorvek-seed-browser-'));
  const browser = spawn('chromium', ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, url],
  { stdio: 'ignore', detached: true });
  try {
    const timeout = new Promise((_, reject) => {
      setTimeout(() => reject(new Error(`no request reached the listener from ${url}`)), 30000).unref();
    });
    return await Promise.race([listener.request, timeout]);
  } finally {
    // Chromium's helper processes share its process group and write to the profile until they end.
    const exited = new Promise((resolve) => browser.once('exit', resolve));
    if (browser.exitCode === null && browser.signalCode === null) {
      process.kill(-browser.pid, 'SIGTERM');
      await exited;
    }
    listener.close();
    rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

function authorizationUrl(endpoint, fields) {
  const url = new URL(endpoint);
  for (const [name, value] of Object.entries(fields)) url.searchParams.set(name, value);
  return url.toString();
}

// What the sign-in listener receives at the end of a sign-in: Google's answer and Apple's, each
// sent on by the relay as a GET with the fields in the query, and Apple's form_post as the browser
// posts it when the redirect address is the listener itself. The stand-in's authorization pages
// answer at once as one of the seeded identities.
async function captureBrowserCallbacks() {
  const state = (port) => `${port}:${randomBytes(16).toString('base64url')}`;
  const verifier = randomBytes(32).toString('base64url');
  const challenge = createHash('sha256').update(verifier).digest('base64url');
  const nonce = createHash('sha256').update(randomBytes(16)).digest('hex');
  const apple = (port) => authorizationUrl(config.apple_authorization_endpoint, {
    client_id: config.apple_services_id, redirect_uri: config.relay_url, response_type: 'code id_token',
    scope: 'name email', response_mode: 'form_post', state: state(port), nonce,
  });

  await standinAdmin('PUT', '/oauth/google', { identity: 'google-sub-9001' });
  let listener = await recordingListener();
  save('loopback_request', 'google-callback.http', await browserRequest(listener, authorizationUrl(
    config.google_authorization_endpoint, {
      client_id: config.google_client_id, redirect_uri: config.relay_url, response_type: 'code',
      scope: 'openid email profile', state: state(listener.port), code_challenge: challenge,
      code_challenge_method: 'S256', access_type: 'offline', prompt: 'select_account',
    })));
  console.log('loopback_request/google-callback.http');

  await standinAdmin('PUT', '/oauth/google', { error: 'access_denied' });
  listener = await recordingListener();
  save('loopback_request', 'google-denied.http', await browserRequest(listener, authorizationUrl(
    config.google_authorization_endpoint, {
      client_id: config.google_client_id, redirect_uri: config.relay_url, response_type: 'code',
      scope: 'openid email profile', state: state(listener.port), code_challenge: challenge,
      code_challenge_method: 'S256',
    })));
  console.log('loopback_request/google-denied.http');

  await standinAdmin('PUT', '/oauth/apple', { identity: 'apple-sub-9002', includeUser: true });
  listener = await recordingListener();
  save('loopback_request', 'apple-callback.http', await browserRequest(listener, apple(listener.port)));
  console.log('loopback_request/apple-callback.http');

  // The page Apple's authorization answers with posts its form to the relay; the same page with
  // the listener as the form's address makes the browser post the fields straight to it.
  listener = await recordingListener();
  const form = await (await fetch(apple(listener.port))).text();
  listener.page = form.replace(/action="[^"]*"/, `action="http://127.0.0.1:${listener.port}/"`);
  save('loopback_request', 'apple-form-post.http',
    await browserRequest(listener, `http://127.0.0.1:${listener.port}/page`));
  console.log('loopback_request/apple-form-post.http');
  await standinAdmin('DELETE', '/oauth/google');
  await standinAdmin('DELETE', '/oauth/apple');
}

// The generated configuration file, with this run's admin token replaced: it means nothing after
// the run, but a kept copy should not even look like a credential.
function captureConfig() {
  const file = process.env.ZORVEK_LOCAL_STACK_CONFIG || path.join(repositoryRoot, 'config', 'local-stack.json');
  const document = JSON.parse(readFileSync(file, 'utf8'));
  if (document.stack?.admin_token) document.stack.admin_token = 'captured-admin-token';
  save('config', 'local-stack.json', `${JSON.stringify(document, null, 2)}\n`);
  console.log('config/local-stack.json');
  // The same file as a browser sign-in test sets it up: a browser command of its own.
  document.browser_command = ['/usr/bin/chromium', '--headless', '--user-data-dir=/tmp/sign-in profile'];
  save('config', 'local-stack-browser-command.json', `${JSON.stringify(document, null, 2)}\n`);
  console.log('config/local-stack-browser-command.json');
}

const fuzzers = ['gateway_json', 's3_xml', 'config', 'update_info', 'installer_signature', 'loopback_request'];
for (const fuzzer of fuzzers) rmSync(path.join(seeds, fuzzer), { recursive: true, force: true });
await captureGateway();
await captureS3();
await captureSignInAnswers();
captureConfig();
await captureVersionAnswers();
await captureInstallerSignatures();
await captureBrowserCallbacks();
await standinAdmin('POST', '/reset');
