// Checks the AWS Signature Version 4 of an S3 request the way S3 does, with AWS's own JavaScript
// signer: the request is re-signed from what arrived (the headers the client listed as signed,
// the payload hash it claimed, its x-amz-date) with the secret we hold for its access key, and
// the two signatures must be equal. The body is then checked against the claimed hash.
import { createHash, createHmac, timingSafeEqual } from 'node:crypto';

import { SignatureV4, getCanonicalHeaders } from '@smithy/signature-v4';

import { S3Error } from './s3-error.mjs';

const ALGORITHM = 'AWS4-HMAC-SHA256';
const UNSIGNED_PAYLOAD = 'UNSIGNED-PAYLOAD';
const MAX_CLOCK_SKEW_MS = 15 * 60 * 1000;

// The hash the signer is built with: SHA-256, or HMAC-SHA-256 when given a key.
export class NodeSha256 {
  constructor(secret) {
    this.secret = secret;
    this.reset();
  }

  update(data) {
    this.hash.update(toBuffer(data));
  }

  async digest() {
    return new Uint8Array(this.hash.digest());
  }

  reset() {
    this.hash = this.secret ? createHmac('sha256', toBuffer(this.secret)) : createHash('sha256');
  }
}

function toBuffer(data) {
  if (typeof data === 'string') return Buffer.from(data, 'utf8');
  if (ArrayBuffer.isView(data)) return Buffer.from(data.buffer, data.byteOffset, data.byteLength);
  return Buffer.from(data);
}

// RFC 3986 encoding as SigV4 wants it: everything but unreserved characters.
export function escapeUri(text) {
  return encodeURIComponent(text).replace(
    /[!'()*]/g,
    (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`,
  );
}

function decodeComponent(text, what) {
  try {
    return decodeURIComponent(text);
  } catch {
    throw new S3Error('InvalidURI', `Couldn't parse the specified URI: the ${what} is not valid percent-encoding.`);
  }
}

// S3 signs the path as the client meant it: each segment decoded, then encoded once.
export function canonicalPath(rawPath) {
  return rawPath
    .split('/')
    .map((segment) => escapeUri(decodeComponent(segment, 'path')))
    .join('/');
}

export function parseQuery(rawQuery) {
  const query = {};
  for (const pair of rawQuery.split('&')) {
    if (pair === '') continue;
    const at = pair.indexOf('=');
    const name = decodeComponent(at < 0 ? pair : pair.slice(0, at), 'query');
    const value = at < 0 ? '' : decodeComponent(pair.slice(at + 1), 'query');
    if (!Object.hasOwn(query, name)) query[name] = value;
    else query[name] = [].concat(query[name], value);
  }
  return query;
}

function parseAmzDate(text) {
  const match = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})Z$/.exec(text ?? '');
  if (!match) return null;
  const [, y, mo, d, h, mi, s] = match.map(Number);
  const date = new Date(Date.UTC(y, mo - 1, d, h, mi, s));
  return Number.isNaN(date.getTime()) ? null : date;
}

function parseAuthorization(header) {
  const space = header.indexOf(' ');
  const algorithm = space < 0 ? header : header.slice(0, space);
  if (algorithm !== ALGORITHM) {
    throw new S3Error(
      'InvalidRequest',
      `The authorization mechanism you have provided is not supported. Please use ${ALGORITHM}.`,
    );
  }
  const components = new Map();
  for (const part of header.slice(space + 1).split(',')) {
    const at = part.indexOf('=');
    if (at > 0) components.set(part.slice(0, at).trim(), part.slice(at + 1).trim());
  }
  for (const name of ['Credential', 'SignedHeaders', 'Signature']) {
    if (!components.get(name)) {
      throw new S3Error(
        'AuthorizationHeaderMalformed',
        `The authorization header is malformed; missing ${name}.`,
      );
    }
  }
  const scope = components.get('Credential').split('/');
  if (scope.length !== 5) {
    throw new S3Error(
      'AuthorizationHeaderMalformed',
      `The authorization header is malformed; the Credential is mal-formed; expecting "<YOUR-AKID>/YYYYMMDD/REGION/SERVICE/aws4_request".`,
    );
  }
  const [accessKeyId, date, region, service, terminal] = scope;
  return {
    accessKeyId,
    date,
    region,
    service,
    terminal,
    signedHeaders: components.get('SignedHeaders').split(';').map((h) => h.trim().toLowerCase()),
    signature: components.get('Signature'),
  };
}

export class SigV4Verifier {
  // credentials: access key id -> secret access key; region: the bucket's region.
  constructor({ credentials, region, now = () => Date.now() }) {
    this.credentials = new Map(Object.entries(credentials));
    this.region = region;
    this.now = now;
  }

  // request: { method, rawPath, rawQuery, headers (lower-case names, as node gives them), body }.
  // Returns { accessKeyId } or throws the S3Error that S3 would answer.
  async verify(request) {
    const { headers } = request;
    const authorization = headers.authorization;
    if (!authorization) {
      if (/(^|&)(X-Amz-Algorithm|Signature)=/.test(request.rawQuery)) {
        throw new S3Error('NotImplemented', 'Query-string (presigned) authentication is not supported by the local S3 front.');
      }
      throw new S3Error('AccessDenied', 'Access Denied');
    }
    const auth = parseAuthorization(authorization);

    const secret = this.credentials.get(auth.accessKeyId);
    if (secret === undefined) {
      throw new S3Error('InvalidAccessKeyId', 'The AWS Access Key Id you provided does not exist in our records.', {
        details: { AWSAccessKeyId: auth.accessKeyId },
      });
    }

    const amzDate = headers['x-amz-date'];
    const signingDate = parseAmzDate(amzDate);
    if (!signingDate) {
      throw new S3Error('AccessDenied', 'AWS authentication requires a valid Date or x-amz-date header');
    }
    if (auth.date !== amzDate.slice(0, 8)) {
      throw new S3Error(
        'AuthorizationHeaderMalformed',
        `The authorization header is malformed; Invalid credential date "${auth.date}". This date is not the same as X-Amz-Date: "${amzDate.slice(0, 8)}".`,
      );
    }
    if (auth.region !== this.region) {
      throw new S3Error(
        'AuthorizationHeaderMalformed',
        `The authorization header is malformed; the region '${auth.region}' is wrong; expecting '${this.region}'`,
        { details: { Region: this.region } },
      );
    }
    if (auth.service !== 's3' || auth.terminal !== 'aws4_request') {
      throw new S3Error(
        'AuthorizationHeaderMalformed',
        `The authorization header is malformed; the credential scope must end in "/s3/aws4_request", not "/${auth.service}/${auth.terminal}".`,
      );
    }
    const skew = Math.abs(this.now() - signingDate.getTime());
    if (skew > MAX_CLOCK_SKEW_MS) {
      throw new S3Error('RequestTimeTooSkewed', 'The difference between the request time and the current time is too large.', {
        details: { RequestTime: amzDate, ServerTime: new Date(this.now()).toISOString(), MaxAllowedSkewMilliseconds: MAX_CLOCK_SKEW_MS },
      });
    }

    const payloadHash = headers['x-amz-content-sha256'];
    if (payloadHash === undefined) {
      throw new S3Error('InvalidRequest', 'Missing required header for this request: x-amz-content-sha256');
    }
    if (payloadHash.startsWith('STREAMING-')) {
      // s3rver would store the aws-chunked framing as object data.
      throw new S3Error(
        'NotImplemented',
        'Streaming (aws-chunked) payloads are not supported by the local S3 front; send the whole body with its SHA-256 or UNSIGNED-PAYLOAD.',
        { details: { Header: 'x-amz-content-sha256' } },
      );
    }
    if (payloadHash !== UNSIGNED_PAYLOAD && !/^[0-9a-f]{64}$/.test(payloadHash)) {
      throw new S3Error('InvalidArgument', 'x-amz-content-sha256 must be UNSIGNED-PAYLOAD, STREAMING-AWS4-HMAC-SHA256-PAYLOAD, or a valid sha256 value.', {
        details: { ArgumentName: 'x-amz-content-sha256', ArgumentValue: payloadHash },
      });
    }

    const signed = new Set(auth.signedHeaders);
    const notSigned = Object.keys(headers).filter(
      (name) => name.startsWith('x-amz-') && !signed.has(name),
    );
    if (!signed.has('host')) notSigned.unshift('host');
    if (notSigned.length > 0) {
      throw new S3Error('AccessDenied', 'There were headers present in the request which were not signed', {
        details: { HeadersNotSigned: notSigned.join(', ') },
      });
    }

    const signingRequest = {
      method: request.method,
      protocol: 'http:',
      hostname: headers.host,
      path: canonicalPath(request.rawPath),
      query: parseQuery(request.rawQuery),
      headers: Object.fromEntries(
        [...signed].filter((name) => headers[name] !== undefined).map((name) => [name, headers[name]]),
      ),
    };
    // The claimed payload hash is what S3 signs, whether or not the header itself was signed.
    signingRequest.headers['x-amz-content-sha256'] = payloadHash;
    const unsignableHeaders = new Set(Object.keys(headers).filter((name) => !signed.has(name)));
    unsignableHeaders.add('x-amz-content-sha256');
    for (const name of signed) unsignableHeaders.delete(name);

    const signer = new SignatureV4({
      credentials: { accessKeyId: auth.accessKeyId, secretAccessKey: secret },
      region: this.region,
      service: 's3',
      sha256: NodeSha256,
      uriEscapePath: false,
      applyChecksum: false,
    });
    const resigned = await signer.sign(signingRequest, {
      signingDate,
      signableHeaders: signed,
      unsignableHeaders,
    });
    const expected = /Signature=([0-9a-f]+)/.exec(resigned.headers.authorization)[1];
    if (!sameText(expected, auth.signature)) {
      const canonicalRequest = signer.createCanonicalRequest(
        { ...signingRequest, headers: { ...signingRequest.headers, 'x-amz-date': amzDate } },
        getCanonicalHeaders(
          { headers: { ...signingRequest.headers, 'x-amz-date': amzDate } },
          unsignableHeaders,
          signed,
        ),
        payloadHash,
      );
      const scope = `${auth.date}/${this.region}/s3/aws4_request`;
      const stringToSign = [
        ALGORITHM,
        amzDate,
        scope,
        createHash('sha256').update(canonicalRequest).digest('hex'),
      ].join('\n');
      throw new S3Error(
        'SignatureDoesNotMatch',
        'The request signature we calculated does not match the signature you provided. Check your key and signing method.',
        {
          details: {
            AWSAccessKeyId: auth.accessKeyId,
            StringToSign: stringToSign,
            SignatureProvided: auth.signature,
            CanonicalRequest: canonicalRequest,
          },
        },
      );
    }

    if (payloadHash !== UNSIGNED_PAYLOAD) {
      const actual = createHash('sha256').update(request.body).digest('hex');
      if (actual !== payloadHash) {
        throw new S3Error('XAmzContentSHA256Mismatch', "The provided 'x-amz-content-sha256' header does not match what was computed.", {
          details: { ClientComputedContentSHA256: payloadHash, S3ComputedContentSHA256: actual },
        });
      }
    }
    return { accessKeyId: auth.accessKeyId };
  }
}

function sameText(a, b) {
  const left = Buffer.from(a);
  const right = Buffer.from(b);
  return left.length === right.length && timingSafeEqual(left, right);
}
