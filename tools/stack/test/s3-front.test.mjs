// The running stack's S3 endpoint: its signature check, and the multipart calls it answers the
// way S3 does.
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { describe, test } from 'node:test';

import {
  AbortMultipartUploadCommand,
  CompleteMultipartUploadCommand,
  CreateMultipartUploadCommand,
  GetObjectCommand,
  HeadObjectCommand,
  ListMultipartUploadsCommand,
  ListObjectsV2Command,
  ListPartsCommand,
  PutObjectCommand,
  UploadPartCommand,
} from '@aws-sdk/client-s3';

import { admin, runningStack, s3Client, uniquePrefix } from './support/running-stack.mjs';
import { objectUrl, s3Answer, signS3Request } from './support/signed-request.mjs';

const MIB = 1024 * 1024;
const stack = runningStack();
const s3 = s3Client(stack);

async function rejection(promise) {
  try {
    await promise;
  } catch (error) {
    return { name: error.name, status: error.$metadata?.httpStatusCode };
  }
  assert.fail('the call was expected to fail');
}

async function objectBytes(key) {
  const answer = await s3.send(new GetObjectCommand({ Bucket: stack.bucket, Key: key }));
  return Buffer.from(await answer.Body.transformToByteArray());
}

async function exists(key) {
  try {
    await s3.send(new HeadObjectCommand({ Bucket: stack.bucket, Key: key }));
    return true;
  } catch (error) {
    if (error.$metadata?.httpStatusCode === 404) return false;
    throw error;
  }
}

async function uploadedParts(uploadId) {
  const { body } = await admin(stack, 'GET', '/uploads');
  return body.uploads.find((upload) => upload.uploadId === uploadId)?.parts;
}

describe('signature check', () => {
  const prefix = uniquePrefix('signature');

  test('the AWS SDK stores, lists and reads back an object whose key needs escaping', async () => {
    const key = `${prefix}Ảnh cưới (1) #2+x.jpg`;
    const body = randomBytes(70000);
    const put = await s3.send(
      new PutObjectCommand({ Bucket: stack.bucket, Key: key, Body: body, ContentType: 'image/jpeg', Metadata: { shot: 'a1' } }),
    );
    assert.equal(put.ETag, `"${createHash('md5').update(body).digest('hex')}"`);
    assert.deepEqual(await objectBytes(key), body);
    const head = await s3.send(new HeadObjectCommand({ Bucket: stack.bucket, Key: key }));
    assert.deepEqual([head.ETag, head.ContentType, head.Metadata], [put.ETag, 'image/jpeg', { shot: 'a1' }]);
    const listed = await s3.send(new ListObjectsV2Command({ Bucket: stack.bucket, Prefix: prefix }));
    assert.deepEqual(
      listed.Contents.map(({ Key, Size }) => [Key, Size]),
      [[key, body.length]],
    );
  });

  test('a wrong secret is refused with SignatureDoesNotMatch and stores nothing', async () => {
    const key = `${prefix}wrong-secret.jpg`;
    const wrong = s3Client(stack, { secretAccessKey: 'not-the-secret' });
    assert.deepEqual(await rejection(wrong.send(new PutObjectCommand({ Bucket: stack.bucket, Key: key, Body: 'x' }))), {
      name: 'SignatureDoesNotMatch',
      status: 403,
    });
    assert.equal(await exists(key), false);
  });

  test('an unknown key, no signature and a wrong region are refused as S3 refuses them', async () => {
    const key = `${prefix}refused.jpg`;
    const put = (client) => client.send(new PutObjectCommand({ Bucket: stack.bucket, Key: key, Body: 'x' }));
    assert.deepEqual(await rejection(put(s3Client(stack, { accessKeyId: 'AKIANOTKNOWN' }))), { name: 'InvalidAccessKeyId', status: 403 });
    assert.deepEqual(await rejection(put(s3Client(stack, { region: 'us-east-1' }))), { name: 'AuthorizationHeaderMalformed', status: 400 });
    const anonymous = await s3Answer(await fetch(objectUrl(stack, key), { method: 'PUT', body: 'x' }));
    assert.deepEqual([anonymous.status, anonymous.code], [403, 'AccessDenied']);
    assert.equal(await exists(key), false);
  });

  // What a hand-written signer gets wrong: each request is signed correctly, then changed.
  const tampered = [
    {
      name: 'a body other than the one whose hash was signed',
      change: (request) => ({ ...request, body: Buffer.from('y'.repeat(request.body.length)) }),
      status: 400,
      code: 'XAmzContentSHA256Mismatch',
    },
    {
      name: 'an x-amz header added after signing',
      change: (request) => ({ ...request, headers: { ...request.headers, 'x-amz-meta-late': '1' } }),
      status: 403,
      code: 'AccessDenied',
    },
    {
      name: 'a signed header changed after signing',
      change: (request) => ({ ...request, headers: { ...request.headers, 'x-amz-date': request.headers['x-amz-date'].replace(/\d(?=Z$)/, (d) => String((Number(d) + 1) % 10)) } }),
      status: 403,
      code: 'SignatureDoesNotMatch',
    },
    {
      name: 'a query parameter added after signing',
      change: (request) => ({ ...request, url: `${request.url}?x-id=PutObject` }),
      status: 403,
      code: 'SignatureDoesNotMatch',
    },
    {
      name: 'a streaming-signed payload',
      sign: { 'x-amz-content-sha256': 'STREAMING-AWS4-HMAC-SHA256-PAYLOAD' },
      change: (request) => request,
      status: 501,
      code: 'NotImplemented',
    },
  ];
  for (const { name, sign = {}, change, status, code } of tampered) {
    test(`refuses ${name}`, async () => {
      const key = `${prefix}tampered.jpg`;
      const url = objectUrl(stack, key);
      const body = Buffer.from('original body');
      const headers = await signS3Request({
        method: 'PUT',
        url,
        body,
        headers: sign,
        accessKeyId: stack.config.s3_access_key_id,
        secretAccessKey: stack.config.s3_secret_access_key,
        region: stack.region,
      });
      delete headers.host;
      const sent = change({ url, headers, body });
      const answer = await s3Answer(await fetch(sent.url, { method: 'PUT', headers: sent.headers, body: sent.body }));
      assert.deepEqual([answer.status, answer.code], [status, code], answer.text);
      assert.equal(await exists(key), false);
    });
  }

  test('a signature mismatch shows the canonical request the front computed', async () => {
    const url = objectUrl(stack, `${prefix}explained.jpg`);
    const headers = await signS3Request({
      method: 'PUT',
      url,
      accessKeyId: stack.config.s3_access_key_id,
      secretAccessKey: 'not-the-secret',
      region: stack.region,
    });
    delete headers.host;
    const answer = await s3Answer(await fetch(url, { method: 'PUT', headers }));
    assert.equal(answer.code, 'SignatureDoesNotMatch');
    assert.match(answer.text, new RegExp(`<CanonicalRequest>PUT\n/${stack.bucket}/stack-tests/signature/`));
    assert.match(answer.text, /<StringToSign>AWS4-HMAC-SHA256\n\d{8}T\d{6}Z\n\d{8}\/ap-southeast-1\/s3\/aws4_request\n[0-9a-f]{64}<\/StringToSign>/);
  });
});

describe('multipart uploads', () => {
  const prefix = uniquePrefix('multipart');

  async function startUpload(key, partBodies, options = {}) {
    const { UploadId } = await s3.send(new CreateMultipartUploadCommand({ Bucket: stack.bucket, Key: key, ...options }));
    const etags = [];
    for (const [index, body] of partBodies.entries()) {
      const answer = await s3.send(new UploadPartCommand({ Bucket: stack.bucket, Key: key, UploadId, PartNumber: index + 1, Body: body }));
      etags.push(answer.ETag);
    }
    return { uploadId: UploadId, etags };
  }

  const complete = (key, uploadId, parts) =>
    s3.send(new CompleteMultipartUploadCommand({ Bucket: stack.bucket, Key: key, UploadId: uploadId, MultipartUpload: { Parts: parts } }));

  test('5 MiB and one byte more complete into one object with an ETag of its parts', async () => {
    const key = `${prefix}big.jpg`;
    const parts = [randomBytes(5 * MIB), randomBytes(1)];
    const { uploadId, etags } = await startUpload(key, parts, { ContentType: 'image/jpeg' });
    const answer = await complete(key, uploadId, etags.map((ETag, i) => ({ ETag, PartNumber: i + 1 })));
    assert.deepEqual(await objectBytes(key), Buffer.concat(parts));
    const md5s = Buffer.concat(parts.map((part) => createHash('md5').update(part).digest()));
    const etag = `"${createHash('md5').update(md5s).digest('hex')}-2"`;
    assert.equal(answer.ETag, etag);
    assert.equal(answer.Key, key);
    const head = await s3.send(new HeadObjectCommand({ Bucket: stack.bucket, Key: key }));
    assert.deepEqual([head.ETag, head.ContentType, head.ContentLength], [etag, 'image/jpeg', 5 * MIB + 1]);
    assert.equal(await uploadedParts(uploadId), undefined, 'a completed upload is no longer listed');
  });

  test('an aborted upload is gone and leaves no object', async () => {
    const key = `${prefix}aborted.jpg`;
    const { uploadId } = await startUpload(key, [randomBytes(5 * MIB)]);
    assert.equal((await uploadedParts(uploadId)).length, 1);
    const answer = await s3.send(new AbortMultipartUploadCommand({ Bucket: stack.bucket, Key: key, UploadId: uploadId }));
    assert.equal(answer.$metadata.httpStatusCode, 204);
    assert.equal(await uploadedParts(uploadId), undefined);
    assert.deepEqual(
      await rejection(s3.send(new UploadPartCommand({ Bucket: stack.bucket, Key: key, UploadId: uploadId, PartNumber: 2, Body: 'x' }))),
      { name: 'NoSuchUpload', status: 404 },
    );
    assert.deepEqual(await rejection(complete(key, uploadId, [{ ETag: '"x"', PartNumber: 1 }])), { name: 'NoSuchUpload', status: 404 });
    assert.equal(await exists(key), false);
  });

  test('ListParts pages through the parts with the ETags UploadPart answered', async () => {
    const key = `${prefix}listed.jpg`;
    const parts = [randomBytes(5 * MIB), randomBytes(5 * MIB), randomBytes(7)];
    const { uploadId, etags } = await startUpload(key, parts);
    const list = (extra = {}) => s3.send(new ListPartsCommand({ Bucket: stack.bucket, Key: key, UploadId: uploadId, ...extra }));
    const whole = await list();
    assert.equal(whole.IsTruncated, false);
    assert.deepEqual(
      whole.Parts.map(({ PartNumber, ETag, Size }) => [PartNumber, ETag, Size]),
      parts.map((body, i) => [i + 1, etags[i], body.length]),
    );
    const first = await list({ MaxParts: 2 });
    assert.deepEqual([first.IsTruncated, first.NextPartNumberMarker, first.Parts.length], [true, '2', 2]);
    const rest = await list({ MaxParts: 2, PartNumberMarker: first.NextPartNumberMarker });
    assert.deepEqual([rest.IsTruncated, rest.Parts.map((p) => p.PartNumber)], [false, [3]]);
    assert.deepEqual(await rejection(list({ Key: `${prefix}other.jpg` })), { name: 'NoSuchUpload', status: 404 });
    await s3.send(new AbortMultipartUploadCommand({ Bucket: stack.bucket, Key: key, UploadId: uploadId }));
    assert.deepEqual(await rejection(list()), { name: 'NoSuchUpload', status: 404 });
  });

  test('ListMultipartUploads pages through the unfinished uploads of a prefix', async () => {
    const listPrefix = `${prefix}listing/`;
    const create = async (name) => {
      const { UploadId } = await s3.send(new CreateMultipartUploadCommand({ Bucket: stack.bucket, Key: `${listPrefix}${name}` }));
      return [`${listPrefix}${name}`, UploadId];
    };
    // Two uploads of one key, begun one after the other, and one of a key that sorts first.
    const first = await create('b.jpg');
    await new Promise((resolve) => setTimeout(resolve, 20));
    const second = await create('b.jpg');
    const other = await create('a.jpg');
    const expected = [other, first, second];
    const list = (extra = {}) => s3.send(new ListMultipartUploadsCommand({ Bucket: stack.bucket, Prefix: listPrefix, ...extra }));
    const whole = await list();
    assert.equal(whole.IsTruncated, false);
    assert.deepEqual(whole.Uploads.map(({ Key, UploadId }) => [Key, UploadId]), expected);
    assert.ok(whole.Uploads.every(({ Initiated }) => Initiated instanceof Date && Math.abs(Initiated - Date.now()) < 60000));

    const paged = [];
    let markers = {};
    for (;;) {
      const page = await list({ MaxUploads: 1, ...markers });
      paged.push(...page.Uploads.map(({ Key, UploadId }) => [Key, UploadId]));
      if (!page.IsTruncated) break;
      markers = { KeyMarker: page.NextKeyMarker, UploadIdMarker: page.NextUploadIdMarker };
    }
    assert.deepEqual(paged, expected);

    await s3.send(new AbortMultipartUploadCommand({ Bucket: stack.bucket, Key: first[0], UploadId: first[1] }));
    assert.deepEqual((await list()).Uploads.map(({ UploadId }) => UploadId), [other[1], second[1]]);
    assert.equal((await list({ Prefix: `${listPrefix}c` })).Uploads, undefined);
    for (const [Key, UploadId] of [other, second]) {
      await s3.send(new AbortMultipartUploadCommand({ Bucket: stack.bucket, Key, UploadId }));
    }
  });

  test('parts of an upload id that was never created are refused', async () => {
    const key = `${prefix}never.jpg`;
    for (const uploadId of [randomBytes(16).toString('hex'), '../../../escape']) {
      assert.deepEqual(
        await rejection(s3.send(new UploadPartCommand({ Bucket: stack.bucket, Key: key, UploadId: uploadId, PartNumber: 1, Body: 'x' }))),
        { name: 'NoSuchUpload', status: 404 },
      );
      assert.equal(await uploadedParts(uploadId), undefined);
    }
  });

  test('bad part lists at Complete get S3 answers and leave the upload completable', async () => {
    const key = `${prefix}checked.jpg`;
    const parts = [randomBytes(5 * MIB), Buffer.from('b'), Buffer.from('c')];
    const { uploadId, etags } = await startUpload(key, parts);
    const part = (n, etag = etags[n - 1]) => ({ PartNumber: n, ETag: etag });
    const cases = [
      { name: 'a small part that is not the last', parts: [part(2), part(3)], error: 'EntityTooSmall' },
      { name: 'a part never uploaded', parts: [part(1), part(4, etags[1])], error: 'InvalidPart' },
      { name: 'a wrong ETag', parts: [part(1, '"00000000000000000000000000000000"')], error: 'InvalidPart' },
      { name: 'descending part numbers', parts: [part(2), part(1)], error: 'InvalidPartOrder' },
      { name: 'a part named twice', parts: [part(1), part(1)], error: 'InvalidPartOrder' },
    ];
    for (const { name, parts: list, error } of cases) {
      assert.deepEqual(await rejection(complete(key, uploadId, list)), { name: error, status: 400 }, name);
    }
    for (const body of ['<CompleteMultipartUpload><Part>', '<CompleteMultipartUpload/>', 'not xml']) {
      const url = objectUrl(stack, key, `?uploadId=${uploadId}`);
      const headers = await signS3Request({
        method: 'POST',
        url,
        body: Buffer.from(body),
        accessKeyId: stack.config.s3_access_key_id,
        secretAccessKey: stack.config.s3_secret_access_key,
        region: stack.region,
      });
      delete headers.host;
      const answer = await s3Answer(await fetch(url, { method: 'POST', headers, body }));
      assert.deepEqual([answer.status, answer.code], [400, 'MalformedXML'], body);
    }
    // s3rver alone would have died on the missing part; it still answers directly.
    const direct = await fetch(`${stack.s3_direct_url}/${stack.bucket}?max-keys=1`);
    assert.equal(direct.status, 200);
    await complete(key, uploadId, [part(1), part(3)]);
    assert.deepEqual(await objectBytes(key), Buffer.concat([parts[0], parts[2]]));
  });
});
