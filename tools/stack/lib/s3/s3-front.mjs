// The S3 endpoint of the local stack: an HTTP front that checks every request's SigV4 signature,
// answers the multipart calls s3rver gets wrong or lacks (Abort, Complete, ListParts,
// ListMultipartUploads) the way S3 does, stores the bodies of PutObject and UploadPart itself in
// s3rver's layout, injects faults on request, and forwards everything else to s3rver on its
// internal port.
//
// Its admin interface lives under /_admin (no bucket can be named so): GET /_admin/health is
// open; every other route needs the header X-Admin-Token.
import { randomBytes, timingSafeEqual } from 'node:crypto';
import { promises as fs } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { FaultInjector, FaultRuleError, OPERATIONS } from './fault-injector.mjs';
import {
  MultipartUploads,
  completeResultXml,
  listPartsXml,
  listUploadsXml,
  parseCompleteBody,
  parseListPartsQuery,
  parseListUploadsQuery,
  parsePartNumber,
} from './multipart-uploads.mjs';
import { ObjectFiles } from './object-files.mjs';
import { RequestJournal } from './request-journal.mjs';
import { S3Error } from './s3-error.mjs';
import { SigV4Verifier } from './sigv4-verifier.mjs';

const ADMIN_PREFIX = '/_admin';
const DEFAULT_MAX_BODY_BYTES = 512 * 1024 * 1024;
export const IDLE_CONNECTION_MS = 30000;
// Hop-by-hop headers, and the ones the front has already dealt with.
const NOT_FORWARDED = new Set([
  'authorization',
  'connection',
  'expect',
  'host',
  'keep-alive',
  'proxy-authorization',
  'proxy-connection',
  'te',
  'trailer',
  'transfer-encoding',
  'upgrade',
]);

const SUBRESOURCES = new Set([
  'acl', 'attributes', 'cors', 'delete', 'legal-hold', 'lifecycle', 'location', 'partNumber', 'policy',
  'restore', 'retention', 'select', 'tagging', 'torrent', 'uploadId', 'uploads', 'versioning', 'versions', 'website',
]);

// The S3 operation a request stands for, with the parts of its address that faults match on.
export function describeRequest(method, rawPath, query) {
  const [, bucketPart = '', ...keyParts] = rawPath.split('/');
  let bucket;
  let key;
  try {
    bucket = decodeURIComponent(bucketPart) || undefined;
    key = keyParts.length > 0 ? decodeURIComponent(keyParts.join('/')) || undefined : undefined;
  } catch {
    return { operation: 'Other' };
  }
  const has = (name) => Object.hasOwn(query, name);
  // Any sub-resource turns a plain object call into another operation (PUT ?tagging, GET ?acl).
  const plain = !Object.keys(query).some((name) => SUBRESOURCES.has(name));
  let operation = 'Other';
  if (bucket && key) {
    if (method === 'PUT' && has('uploadId') && has('partNumber')) operation = 'UploadPart';
    else if (method === 'PUT' && plain) operation = 'PutObject';
    else if (method === 'POST' && has('uploads')) operation = 'CreateMultipartUpload';
    else if (method === 'POST' && has('uploadId')) operation = 'CompleteMultipartUpload';
    else if (method === 'DELETE' && has('uploadId')) operation = 'AbortMultipartUpload';
    else if (method === 'GET' && has('uploadId') && !has('partNumber')) operation = 'ListParts';
    else if (method === 'DELETE' && plain) operation = 'DeleteObject';
    else if (method === 'GET' && plain) operation = 'GetObject';
    else if (method === 'HEAD' && plain) operation = 'HeadObject';
  } else if (bucket && method === 'GET' && has('uploads')) {
    operation = 'ListMultipartUploads';
  } else if (bucket && method === 'GET' && plain) {
    operation = 'ListObjects';
  }
  const partNumber = /^\d{1,5}$/.test(query.partNumber ?? '') ? Number(query.partNumber) : undefined;
  const uploadId = typeof query.uploadId === 'string' ? query.uploadId : undefined;
  return { operation, bucket, key, uploadId, partNumber };
}

function parseRawQuery(rawQuery) {
  const query = {};
  for (const pair of rawQuery.split('&')) {
    if (pair === '') continue;
    const at = pair.indexOf('=');
    try {
      query[decodeURIComponent(at < 0 ? pair : pair.slice(0, at))] = at < 0 ? '' : decodeURIComponent(pair.slice(at + 1));
    } catch {
      // The signature check answers InvalidURI for it.
    }
  }
  return query;
}

function readBody(req, maxBytes) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    let tooLarge = false;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > maxBytes) tooLarge = true;
      if (!tooLarge) chunks.push(chunk);
    });
    req.on('end', () => {
      if (tooLarge) {
        reject(new S3Error('EntityTooLarge', 'Your proposed upload exceeds the maximum allowed size', {
          details: { ProposedSize: size, MaxSizeAllowed: maxBytes },
        }));
      } else {
        resolve(Buffer.concat(chunks, size));
      }
    });
    req.on('error', reject);
  });
}

function sameToken(given, expected) {
  const a = Buffer.from(given ?? '');
  const b = Buffer.from(expected);
  return a.length === b.length && timingSafeEqual(a, b);
}

function sendJson(res, status, document) {
  const body = status === 204 ? '' : JSON.stringify(document, null, 2);
  res.writeHead(status, status === 204 ? {} : { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) });
  res.end(body);
}

export class S3Front {
  // options: bucket, region, credentials {accessKeyId: secret}, adminToken, upstream {host, port}
  // (s3rver), dataDirectory (s3rver's), maxBodyBytes, log (one line per call).
  constructor(options) {
    if (!options.adminToken) throw new Error('The S3 front needs an admin token');
    this.options = options;
    this.verifier = new SigV4Verifier({ credentials: options.credentials, region: options.region });
    this.objects = new ObjectFiles(options.dataDirectory);
    this.uploads = new MultipartUploads(options.dataDirectory, this.objects);
    this.faults = new FaultInjector();
    this.journal = new RequestJournal();
    this.uploadLocks = new Map();
    this.log = options.log ?? (() => {});
    this.server = http.createServer((req, res) => {
      this.handle(req, res).catch((error) => {
        this.log(`unexpected failure on ${req.method} ${req.url}: ${error.stack ?? error}`);
        if (!res.headersSent) sendJson(res, 500, { error: String(error.message ?? error) });
        else res.destroy();
      });
    });
    // Large parts on a busy machine: never cut a slow upload short.
    this.server.requestTimeout = 0;
    // Idle client connections stay open well beyond a pause between two uploads, so that a
    // client rarely reuses one just as it is being closed.
    this.server.keepAliveTimeout = IDLE_CONNECTION_MS;
    // A fresh loopback connection per call to s3rver: a kept-alive one can be closed by s3rver
    // at the moment it is reused, which would fail a request that did nothing wrong.
    this.upstreamAgent = new http.Agent({ keepAlive: false });
  }

  listen(port, host) {
    return new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(port, host, () => {
        this.server.off('error', reject);
        resolve(this.server.address());
      });
    });
  }

  close() {
    this.server.closeAllConnections?.();
    return new Promise((resolve) => this.server.close(() => resolve()));
  }

  async handle(req, res) {
    const queryAt = req.url.indexOf('?');
    const rawPath = queryAt < 0 ? req.url : req.url.slice(0, queryAt);
    const rawQuery = queryAt < 0 ? '' : req.url.slice(queryAt + 1);
    if (rawPath === ADMIN_PREFIX || rawPath.startsWith(`${ADMIN_PREFIX}/`)) {
      await this.handleAdmin(req, res, rawPath.slice(ADMIN_PREFIX.length), parseRawQuery(rawQuery));
    } else {
      await this.handleS3(req, res, rawPath, rawQuery);
    }
  }

  // Runs fn after every earlier call on the same upload has finished: a Complete never reads
  // parts that an Abort is removing, nor one that is still being written.
  async withUploadLock(uploadId, fn) {
    const previous = this.uploadLocks.get(uploadId) ?? Promise.resolve();
    const current = previous.then(fn, fn);
    const tail = current.catch(() => {});
    this.uploadLocks.set(uploadId, tail);
    try {
      return await current;
    } finally {
      if (this.uploadLocks.get(uploadId) === tail) this.uploadLocks.delete(uploadId);
    }
  }

  async handleS3(req, res, rawPath, rawQuery) {
    const started = Date.now();
    const requestId = randomBytes(8).toString('hex').toUpperCase();
    const target = describeRequest(req.method, rawPath, parseRawQuery(rawQuery));
    const entry = { method: req.method, ...target, status: 0 };
    try {
      const body = await readBody(req, this.options.maxBodyBytes ?? DEFAULT_MAX_BODY_BYTES);
      entry.bytes = body.length;
      await this.verifier.verify({ method: req.method, rawPath, rawQuery, headers: req.headers, body });

      const fault = this.faults.take(target);
      if (fault) {
        entry.fault = fault.id;
        if (fault.delayMs > 0) await sleep(fault.delayMs);
        if (fault.kind === 'drop') {
          entry.status = 'dropped';
          req.socket.destroy();
          return;
        }
        if (fault.kind === 'error') throw new S3Error(fault.code, fault.message, { status: fault.status });
      }

      const { bucket, key, uploadId } = target;
      const stored = (etag) => {
        res.writeHead(200, { ETag: `"${etag}"`, 'Content-Length': 0, 'x-amz-request-id': requestId });
        res.end();
        return 200;
      };
      switch (target.operation) {
        case 'PutObject':
          if (this.objects.canPut(bucket, key, req.headers, this.options.bucket)) {
            entry.status = stored(await this.objects.put(bucket, key, req.headers, body));
          } else {
            entry.status = await this.forward(req, res, body);
          }
          break;
        case 'UploadPart': {
          const partNumber = parsePartNumber(new URLSearchParams(rawQuery).get('partNumber'));
          const etag = await this.withUploadLock(uploadId, async () => {
            await this.uploads.get(bucket, uploadId, key);
            return this.uploads.putPart(bucket, uploadId, partNumber, body);
          });
          entry.status = stored(etag);
          break;
        }
        case 'CompleteMultipartUpload': {
          // A key whose path would leave the bucket's folder is s3rver's to complete.
          const own = this.objects.objectPath(bucket, key) !== undefined;
          const { etag, forwarded } = await this.withUploadLock(uploadId, async () => {
            const upload = await this.uploads.get(bucket, uploadId, key);
            const requested = parseCompleteBody(body);
            MultipartUploads.checkCompletion(upload, requested);
            if (!own) return { forwarded: await this.forward(req, res, body) };
            return { etag: await this.uploads.complete(bucket, upload, requested) };
          });
          if (forwarded) {
            entry.status = forwarded;
            break;
          }
          const xml = completeResultXml(`http://${req.headers.host}${rawPath}`, bucket, key, etag);
          res.writeHead(200, { 'Content-Type': 'application/xml', 'Content-Length': Buffer.byteLength(xml), 'x-amz-request-id': requestId });
          res.end(xml);
          entry.status = 200;
          break;
        }
        case 'ListParts': {
          const page = parseListPartsQuery(parseRawQuery(rawQuery));
          const upload = await this.withUploadLock(uploadId, () => this.uploads.get(bucket, uploadId, key));
          const xml = listPartsXml(bucket, upload, page);
          res.writeHead(200, { 'Content-Type': 'application/xml', 'Content-Length': Buffer.byteLength(xml), 'x-amz-request-id': requestId });
          res.end(xml);
          entry.status = 200;
          break;
        }
        case 'ListMultipartUploads': {
          const page = parseListUploadsQuery(parseRawQuery(rawQuery));
          const xml = listUploadsXml(bucket, await this.uploads.list(bucket), page);
          res.writeHead(200, { 'Content-Type': 'application/xml', 'Content-Length': Buffer.byteLength(xml), 'x-amz-request-id': requestId });
          res.end(xml);
          entry.status = 200;
          break;
        }
        case 'AbortMultipartUpload':
          await this.withUploadLock(uploadId, () => this.uploads.abort(bucket, uploadId, key));
          res.writeHead(204, { 'x-amz-request-id': requestId });
          res.end();
          entry.status = 204;
          break;
        default:
          entry.status = await this.forward(req, res, body);
      }
    } catch (error) {
      const s3Error = error instanceof S3Error ? error : new S3Error('InternalError', `We encountered an internal error: ${error.message}`);
      if (!(error instanceof S3Error)) this.log(`internal error: ${error.stack ?? error}`);
      entry.status = s3Error.status;
      entry.error = s3Error.code;
      this.sendError(req, res, s3Error, requestId, rawPath);
    } finally {
      this.journal.add(entry);
      const what = [target.operation, target.key, target.partNumber && `part ${target.partNumber}`].filter(Boolean).join(' ');
      this.log(`${req.method} ${what} -> ${entry.status}${entry.error ? ` ${entry.error}` : ''}${entry.fault ? ` (fault ${entry.fault})` : ''} ${Date.now() - started}ms`);
    }
  }

  sendError(req, res, error, requestId, resource) {
    if (res.headersSent) {
      res.destroy();
      return;
    }
    const xml = error.toXml({ requestId, resource });
    res.writeHead(error.status, {
      'Content-Type': 'application/xml',
      'Content-Length': req.method === 'HEAD' ? 0 : Buffer.byteLength(xml),
      'x-amz-request-id': requestId,
    });
    res.end(req.method === 'HEAD' ? undefined : xml);
  }

  // Sends the request on to s3rver and its answer back; resolves with the status.
  forward(req, res, body) {
    const { host, port } = this.options.upstream;
    const headers = Object.fromEntries(Object.entries(req.headers).filter(([name]) => !NOT_FORWARDED.has(name)));
    headers.host = `${host}:${port}`;
    headers['content-length'] = String(body.length);
    return new Promise((resolve, reject) => {
      const upstream = http.request({ host, port, method: req.method, path: req.url, headers, agent: this.upstreamAgent }, (answer) => {
        const answerHeaders = { ...answer.headers };
        delete answerHeaders.connection;
        delete answerHeaders['keep-alive'];
        res.writeHead(answer.statusCode, answerHeaders);
        answer.pipe(res);
        answer.on('end', () => resolve(answer.statusCode));
        answer.on('error', reject);
      });
      upstream.on('error', (error) =>
        reject(new S3Error('ServiceUnavailable', `The local S3 server behind the front did not answer: ${error.message}`)),
      );
      upstream.end(body);
    });
  }

  async handleAdmin(req, res, route, query) {
    if (route === '/health' && req.method === 'GET') {
      sendJson(res, 200, { status: 'ok', bucket: this.options.bucket });
      return;
    }
    if (!sameToken(req.headers['x-admin-token'], this.options.adminToken)) {
      sendJson(res, 401, { error: 'The admin interface needs the header X-Admin-Token with the stack admin token' });
      return;
    }
    let body;
    try {
      const raw = await readBody(req, 1024 * 1024);
      body = raw.length > 0 ? JSON.parse(raw.toString('utf8')) : undefined;
    } catch (error) {
      sendJson(res, 400, { error: `The request body is not JSON: ${error.message}` });
      return;
    }
    const method = req.method;
    const faultId = /^\/faults\/(\d+)$/.exec(route)?.[1];
    if (route === '/faults' && method === 'GET') {
      sendJson(res, 200, { faults: this.faults.list() });
    } else if (route === '/faults' && method === 'POST') {
      try {
        sendJson(res, 201, this.faults.add(body));
      } catch (error) {
        if (!(error instanceof FaultRuleError)) throw error;
        sendJson(res, 400, { error: error.message, operations: OPERATIONS });
      }
    } else if (route === '/faults' && method === 'DELETE') {
      sendJson(res, 200, { removed: this.faults.clear(query.keyPrefix) });
    } else if (faultId && method === 'DELETE') {
      if (this.faults.remove(Number(faultId))) sendJson(res, 204);
      else sendJson(res, 404, { error: `There is no fault ${faultId}` });
    } else if (route === '/requests' && method === 'GET') {
      sendJson(res, 200, { requests: this.journal.list(query) });
    } else if (route === '/requests' && method === 'DELETE') {
      this.journal.clear();
      sendJson(res, 204);
    } else if (route === '/uploads' && method === 'GET') {
      const uploads = await this.uploads.list(this.options.bucket);
      sendJson(res, 200, {
        uploads: uploads.map(({ uploadId, key, parts }) => ({
          uploadId,
          key,
          parts: [...parts].sort(([a], [b]) => a - b).map(([partNumber, { size, etag }]) => ({ partNumber, size, etag })),
        })),
      });
    } else if (route === '/reset' && method === 'POST') {
      await this.reset();
      sendJson(res, 200, { status: 'reset', bucket: this.options.bucket });
    } else {
      sendJson(res, 404, { error: `No admin route ${method} ${ADMIN_PREFIX}${route}` });
    }
  }

  // Empties the bucket (objects and unfinished uploads) and forgets faults and requests.
  async reset() {
    const bucketDirectory = path.join(this.options.dataDirectory, this.options.bucket);
    for (const name of await fs.readdir(bucketDirectory).catch(() => [])) {
      await fs.rm(path.join(bucketDirectory, name), { recursive: true, force: true });
    }
    this.faults.clear();
    this.journal.clear();
  }
}
