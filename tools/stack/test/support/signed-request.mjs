// Requests signed by AWS's own signer and then, where a test wants it, changed before they are
// sent: the faults a hand-written client could make.
import { createHash } from 'node:crypto';

import { SignatureV4 } from '@smithy/signature-v4';

import { NodeSha256, escapeUri } from '../../lib/s3/sigv4-verifier.mjs';

// Signs { method, url, body, headers } for S3; returns the headers to send.
export async function signS3Request({ method, url, body = Buffer.alloc(0), headers = {}, accessKeyId, secretAccessKey, region, signingDate }) {
  const target = new URL(url);
  const query = {};
  for (const [name, value] of target.searchParams) query[name] = value;
  const signer = new SignatureV4({
    credentials: { accessKeyId, secretAccessKey },
    region,
    service: 's3',
    sha256: NodeSha256,
    uriEscapePath: false,
    applyChecksum: false,
  });
  const signed = await signer.sign(
    {
      method,
      protocol: target.protocol,
      hostname: target.hostname,
      port: Number(target.port),
      path: target.pathname,
      query,
      headers: {
        host: target.host,
        'x-amz-content-sha256': createHash('sha256').update(body).digest('hex'),
        ...headers,
      },
    },
    { signingDate },
  );
  return signed.headers;
}

export function objectUrl(stack, key, query = '') {
  const path = key.split('/').map(escapeUri).join('/');
  return `${stack.config.s3_endpoint}/${stack.bucket}/${path}${query}`;
}

// The <Code> and the whole <Error> document of an S3 error answer.
export async function s3Answer(response) {
  const text = await response.text();
  return { status: response.status, code: /<Code>([^<]*)<\/Code>/.exec(text)?.[1], text };
}
