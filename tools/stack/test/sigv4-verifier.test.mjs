// The signature check on its own, with a fixed clock: the refusals that depend on time, scope and
// the shape of the Authorization header.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { S3Error } from '../lib/s3/s3-error.mjs';
import { SigV4Verifier, canonicalPath } from '../lib/s3/sigv4-verifier.mjs';
import { signS3Request } from './support/signed-request.mjs';

const NOW = Date.UTC(2025, 5, 1, 12, 0, 0);
const URL_ = 'http://127.0.0.1:4569/zorvek-upload-temp/temp/prod/IMG%200001.JPG';
const verifier = new SigV4Verifier({ credentials: { S3RVER: 'S3RVER' }, region: 'ap-southeast-1', now: () => NOW });

async function request({ signingDate = new Date(NOW), headers = {}, body = Buffer.from('jpeg'), change = (r) => r } = {}) {
  const signed = await signS3Request({
    method: 'PUT',
    url: URL_,
    body,
    headers,
    accessKeyId: 'S3RVER',
    secretAccessKey: 'S3RVER',
    region: 'ap-southeast-1',
    signingDate,
  });
  const target = new URL(URL_);
  return change({
    method: 'PUT',
    rawPath: target.pathname,
    rawQuery: '',
    headers: Object.fromEntries(Object.entries(signed).map(([k, v]) => [k.toLowerCase(), v])),
    body,
  });
}

async function refusal(promise) {
  try {
    await promise;
  } catch (error) {
    assert.ok(error instanceof S3Error, String(error));
    return [error.status, error.code];
  }
  assert.fail('the request was expected to be refused');
}

describe('SigV4 verifier', () => {
  test('accepts a signed request, also with an unsigned payload', async () => {
    assert.deepEqual(await verifier.verify(await request()), { accessKeyId: 'S3RVER' });
    const unsigned = await request({ headers: { 'x-amz-content-sha256': 'UNSIGNED-PAYLOAD' }, body: Buffer.from('any body') });
    assert.deepEqual(await verifier.verify(unsigned), { accessKeyId: 'S3RVER' });
  });

  test('refuses what S3 refuses before comparing signatures', async () => {
    const withoutHeader = (name) => (r) => {
      const headers = { ...r.headers };
      delete headers[name];
      return { ...r, headers };
    };
    const editAuthorization = (edit) => (r) => ({ ...r, headers: { ...r.headers, authorization: edit(r.headers.authorization) } });
    const cases = [
      ['a request more than 15 minutes old', { signingDate: new Date(NOW - 16 * 60 * 1000) }, [403, 'RequestTimeTooSkewed']],
      ['no x-amz-content-sha256', { change: withoutHeader('x-amz-content-sha256') }, [400, 'InvalidRequest']],
      ['no x-amz-date', { change: withoutHeader('x-amz-date') }, [403, 'AccessDenied']],
      ['a payload hash that is no hash', { headers: { 'x-amz-content-sha256': 'abc' } }, [400, 'InvalidArgument']],
      ['host left out of the signed headers', { change: editAuthorization((a) => a.replace('SignedHeaders=host;', 'SignedHeaders=')) }, [403, 'AccessDenied']],
      ['a scope date other than x-amz-date', { change: editAuthorization((a) => a.replace(/\/\d{8}\//, '/20240101/')) }, [400, 'AuthorizationHeaderMalformed']],
      ['a scope for another service', { change: editAuthorization((a) => a.replace('/s3/', '/execute-api/')) }, [400, 'AuthorizationHeaderMalformed']],
      ['a missing Signature', { change: editAuthorization((a) => a.replace(/, Signature=.*/, '')) }, [400, 'AuthorizationHeaderMalformed']],
      ['Signature Version 2', { change: editAuthorization(() => 'AWS S3RVER:c2lnbmF0dXJl') }, [400, 'InvalidRequest']],
    ];
    for (const [name, options, expected] of cases) {
      assert.deepEqual(await refusal(verifier.verify(await request(options))), expected, name);
    }
  });

  test('signs the path as decoded and encoded once', () => {
    assert.equal(canonicalPath('/b/temp/prod/a%20b(1)%2Bc.jpg'), '/b/temp/prod/a%20b%281%29%2Bc.jpg');
    assert.equal(canonicalPath('/b/%E1%BA%A2nh.jpg'), '/b/%E1%BA%A2nh.jpg');
    assert.throws(() => canonicalPath('/b/%zz.jpg'), (error) => error.code === 'InvalidURI');
  });
});
