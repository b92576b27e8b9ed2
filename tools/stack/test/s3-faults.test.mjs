// Fault injection of the S3 front. Against the running stack, every rule is scoped to this run's
// own key prefix so that tests running beside these are not disturbed; clearing every rule at
// once is checked on a private front.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { CreateMultipartUploadCommand, HeadObjectCommand, PutObjectCommand, UploadPartCommand } from '@aws-sdk/client-s3';

import { startS3Server } from '../lib/s3/s3-server.mjs';
import { admin, runningStack, s3Client, uniquePrefix } from './support/running-stack.mjs';

async function failure(promise) {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  assert.fail('the call was expected to fail');
}

describe('faults on the running stack', () => {
  const stack = runningStack();
  const s3 = s3Client(stack);
  const prefix = uniquePrefix('faults');
  const put = (name, body = 'photo') => s3.send(new PutObjectCommand({ Bucket: stack.bucket, Key: `${prefix}${name}`, Body: body }));
  const stored = async (name) => {
    try {
      await s3.send(new HeadObjectCommand({ Bucket: stack.bucket, Key: `${prefix}${name}` }));
      return true;
    } catch (error) {
      if (error.$metadata?.httpStatusCode === 404) return false;
      throw error;
    }
  };
  const inject = async (rule) => {
    const answer = await admin(stack, 'POST', '/faults', { keyPrefix: prefix, ...rule });
    assert.equal(answer.status, 201, JSON.stringify(answer.body));
    return answer.body;
  };

  after(() => admin(stack, 'DELETE', `/faults?keyPrefix=${encodeURIComponent(prefix)}`));

  test('a failing UploadPart n fails that part only, as often as asked', async () => {
    const key = `${prefix}parts.jpg`;
    const fault = await inject({ kind: 'error', operation: 'UploadPart', partNumber: 2, times: 1 });
    const { UploadId } = await s3.send(new CreateMultipartUploadCommand({ Bucket: stack.bucket, Key: key }));
    const part = (n) => s3.send(new UploadPartCommand({ Bucket: stack.bucket, Key: key, UploadId, PartNumber: n, Body: randomBytes(1000) }));
    await part(1);
    const error = await failure(part(2));
    assert.deepEqual([error.name, error.$metadata.httpStatusCode], ['InternalError', 500]);
    await part(2);
    const { body } = await admin(stack, 'GET', `/requests?keyPrefix=${encodeURIComponent(key)}&operation=UploadPart`);
    assert.deepEqual(
      body.requests.map((r) => [r.partNumber, r.status, r.fault ?? null]),
      [[1, 200, null], [2, 500, fault.id], [2, 200, null]],
    );
  });

  test('a failing PutObject answers the status and code asked for until it is cleared', async () => {
    await inject({ kind: 'error', operation: 'PutObject', status: 503, code: 'SlowDown', message: 'Please reduce your request rate.' });
    for (const name of ['a.jpg', 'b.jpg']) {
      const error = await failure(put(name));
      assert.deepEqual([error.name, error.$metadata.httpStatusCode, error.message], ['SlowDown', 503, 'Please reduce your request rate.']);
      assert.equal(await stored(name), false);
    }
    const cleared = await admin(stack, 'DELETE', `/faults?keyPrefix=${encodeURIComponent(prefix)}`);
    assert.deepEqual(cleared.body, { removed: 1 });
    await put('a.jpg');
    assert.equal(await stored('a.jpg'), true);
  });

  test('a delay holds the answer back, then the call goes through', async () => {
    await inject({ kind: 'delay', operation: 'PutObject', delayMs: 1200, times: 1 });
    const started = Date.now();
    await put('slow.jpg');
    assert.ok(Date.now() - started >= 1200, `answered after ${Date.now() - started} ms`);
    assert.equal(await stored('slow.jpg'), true);
  });

  test('a dropped connection reaches the client as a network failure and stores nothing', async () => {
    await inject({ kind: 'drop', operation: 'PutObject', keyPrefix: `${prefix}dropped`, times: 1 });
    const error = await failure(put('dropped.jpg'));
    assert.equal(error.$metadata?.httpStatusCode, undefined, `${error.name}: ${error.message}`);
    assert.match(`${error.code} ${error.message}`, /ECONNRESET|socket hang up/);
    assert.equal(await stored('dropped.jpg'), false);
    await put('dropped.jpg');
    assert.equal(await stored('dropped.jpg'), true);
  });

  test('the admin interface needs the token and names what is wrong with a rule', async () => {
    assert.equal((await fetch(`${stack.s3_admin_url}/health`)).status, 200);
    for (const headers of [{}, { 'X-Admin-Token': 'wrong' }]) {
      assert.equal((await fetch(`${stack.s3_admin_url}/faults`, { headers })).status, 401);
    }
    const bad = [
      [{ kind: 'explode' }, /"kind"/],
      [{ kind: 'delay' }, /"delayMs"/],
      [{ kind: 'error', partNumber: 2 }, /"partNumber" needs/],
      [{ kind: 'error', status: 200 }, /"status"/],
      [{ kind: 'drop', times: 0 }, /"times"/],
      [{ kind: 'drop', status: 500 }, /belong to "kind": "error"/],
      [{ kind: 'error', operation: 'PutBucket' }, /"operation"/],
      [{ kind: 'drop', bucket: 'x' }, /Unknown member "bucket"/],
    ];
    for (const [rule, message] of bad) {
      const answer = await admin(stack, 'POST', '/faults', { keyPrefix: prefix, ...rule });
      assert.equal(answer.status, 400, JSON.stringify(rule));
      assert.match(answer.body.error, message);
    }
  });
});

describe('a private front', () => {
  const adminToken = 'private-token';
  let directory;
  let server;
  const call = async (method, route, body) => {
    const response = await fetch(`${server.url}/_admin${route}`, {
      method,
      headers: { 'X-Admin-Token': adminToken },
      body: body && JSON.stringify(body),
    });
    const text = await response.text();
    return { status: response.status, body: text ? JSON.parse(text) : undefined };
  };

  before(async () => {
    directory = await mkdtemp(path.join(os.tmpdir(), 'zorvek-s3-'));
    server = await startS3Server({
      host: '127.0.0.1',
      port: 0,
      internalPort: 0,
      dataDirectory: directory,
      bucket: 'zorvek-upload-temp',
      region: 'ap-southeast-1',
      credentials: { S3RVER: 'S3RVER' },
      adminToken,
    });
  });
  after(async () => {
    await server.close();
    await rm(directory, { recursive: true, force: true });
  });

  test('faults are cleared one at a time or all at once', async () => {
    const first = await call('POST', '/faults', { kind: 'drop' });
    await call('POST', '/faults', { kind: 'delay', delayMs: 10, keyPrefix: 'a/' });
    await call('POST', '/faults', { kind: 'error', operation: 'PutObject' });
    assert.equal((await call('DELETE', `/faults/${first.body.id}`)).status, 204);
    assert.equal((await call('DELETE', `/faults/${first.body.id}`)).status, 404);
    assert.deepEqual((await call('GET', '/faults')).body.faults.map((f) => f.kind), ['delay', 'error']);
    assert.deepEqual((await call('DELETE', '/faults')).body, { removed: 2 });
    assert.deepEqual((await call('GET', '/faults')).body.faults, []);
  });

  test('reset empties the bucket and forgets faults', async () => {
    const stackLike = { config: { s3_endpoint: server.url, s3_access_key_id: 'S3RVER', s3_secret_access_key: 'S3RVER' }, region: 'ap-southeast-1' };
    const s3 = s3Client(stackLike);
    await s3.send(new PutObjectCommand({ Bucket: 'zorvek-upload-temp', Key: 'kept/a.jpg', Body: 'a' }));
    await s3.send(new CreateMultipartUploadCommand({ Bucket: 'zorvek-upload-temp', Key: 'kept/b.jpg' }));
    await call('POST', '/faults', { kind: 'error', operation: 'GetObject' });
    assert.equal((await call('POST', '/reset')).status, 200);
    assert.deepEqual((await call('GET', '/faults')).body.faults, []);
    assert.deepEqual((await call('GET', '/uploads')).body.uploads, []);
    const error = await failure(s3.send(new HeadObjectCommand({ Bucket: 'zorvek-upload-temp', Key: 'kept/a.jpg' })));
    assert.equal(error.$metadata.httpStatusCode, 404);
    await s3.send(new PutObjectCommand({ Bucket: 'zorvek-upload-temp', Key: 'after/reset.jpg', Body: 'c' }));
  });
});
