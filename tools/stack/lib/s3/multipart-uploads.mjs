// The multipart uploads that s3rver keeps on disk, read and checked the way S3 checks them.
//
// s3rver stores an upload as <data>/<bucket>/._S3rver_uploads/<uploadId>/ holding "key",
// "metadata" and one file per part ("<n>" and "<n>.md5"). It does not check an upload id on
// UploadPart (it creates the folder), answers AbortMultipartUpload with 405, and crashes on a
// Complete that names a part it does not have; so the front validates here and forwards only
// requests that s3rver handles correctly. Parts are stored and uploads completed here: s3rver
// would hash every byte of the object again at completion and answer the whole object's MD5 as
// its ETag, where S3 answers the MD5 of the parts' MD5s.
import { createHash } from 'node:crypto';
import { promises as fs } from 'node:fs';
import path from 'node:path';

import { XMLParser } from 'fast-xml-parser';

import { md5Hex } from './object-files.mjs';
import { escapeXml, S3Error } from './s3-error.mjs';

const COPY_BUFFER_BYTES = 1024 * 1024;

export const MIN_PART_SIZE = 5 * 1024 * 1024;
const MAX_PART_NUMBER = 10000;
const UPLOADS_FOLDER = '._S3rver_uploads';
const UPLOAD_ID = /^[0-9a-f]{32}$/;

function noSuchUpload(uploadId) {
  return new S3Error(
    'NoSuchUpload',
    'The specified upload does not exist. The upload ID may be invalid, or the upload may have been aborted or completed.',
    { details: { UploadId: uploadId } },
  );
}

export function parsePartNumber(text) {
  const number = /^\d{1,5}$/.test(text ?? '') ? Number(text) : NaN;
  if (!(number >= 1 && number <= MAX_PART_NUMBER)) {
    throw new S3Error('InvalidArgument', 'Part number must be an integer between 1 and 10000, inclusive', {
      details: { ArgumentName: 'partNumber', ArgumentValue: text ?? '' },
    });
  }
  return number;
}

const DEFAULT_MAX_PARTS = 1000;

// The page a ListParts asks for: max-parts (1 to 1000, default 1000) and part-number-marker (the
// parts after it; default 0), refused with InvalidArgument as S3 refuses them.
export function parseListPartsQuery(query) {
  const integer = (name, fallback, min) => {
    const text = query[name];
    if (text === undefined) return fallback;
    const value = /^\d{1,9}$/.test(text) ? Number(text) : NaN;
    if (!(value >= min)) {
      throw new S3Error('InvalidArgument', `Provided ${name} not an integer or within integer range`, {
        details: { ArgumentName: name, ArgumentValue: text },
      });
    }
    return value;
  };
  return {
    maxParts: Math.min(integer('max-parts', DEFAULT_MAX_PARTS, 1), DEFAULT_MAX_PARTS),
    marker: integer('part-number-marker', 0, 0),
  };
}

// The ListPartsResult of one page of an upload's parts, in part order, ETags quoted as UploadPart
// answered them.
export function listPartsXml(bucket, upload, { maxParts, marker }) {
  const numbers = [...upload.parts.keys()].filter((n) => n > marker).sort((a, b) => a - b);
  const page = numbers.slice(0, maxParts);
  const truncated = numbers.length > page.length;
  const element = (name, value) => `<${name}>${escapeXml(String(value))}</${name}>`;
  const parts = page.map((n) => {
    const { size, etag, modified } = upload.parts.get(n);
    return `<Part>${element('PartNumber', n)}${element('LastModified', modified.toISOString())}${element('ETag', `"${etag}"`)}${element('Size', size)}</Part>`;
  });
  return (
    '<?xml version="1.0" encoding="UTF-8"?>\n<ListPartsResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">' +
    element('Bucket', bucket) +
    element('Key', upload.key) +
    element('UploadId', upload.uploadId) +
    element('PartNumberMarker', marker) +
    element('NextPartNumberMarker', page.length > 0 ? page[page.length - 1] : marker) +
    element('MaxParts', maxParts) +
    element('IsTruncated', truncated) +
    element('StorageClass', 'STANDARD') +
    parts.join('') +
    '</ListPartsResult>'
  );
}

const DEFAULT_MAX_UPLOADS = 1000;

// The page a ListMultipartUploads asks for: prefix, key-marker and upload-id-marker (the uploads
// after that one of the marker's key), max-uploads (1 to 1000, default 1000).
export function parseListUploadsQuery(query) {
  const text = query['max-uploads'];
  let maxUploads = DEFAULT_MAX_UPLOADS;
  if (text !== undefined) {
    maxUploads = /^\d{1,9}$/.test(text) ? Number(text) : NaN;
    if (!(maxUploads >= 1)) {
      throw new S3Error('InvalidArgument', 'Provided max-uploads not an integer or within integer range', {
        details: { ArgumentName: 'max-uploads', ArgumentValue: text },
      });
    }
  }
  return {
    prefix: query.prefix ?? '',
    keyMarker: query['key-marker'] ?? '',
    uploadIdMarker: query['upload-id-marker'] ?? '',
    maxUploads: Math.min(maxUploads, DEFAULT_MAX_UPLOADS),
  };
}

// The ListMultipartUploadsResult of one page of the bucket's unfinished uploads, as S3 orders
// them: by key, and the uploads of one key in the order they were begun.
export function listUploadsXml(bucket, uploads, { prefix, keyMarker, uploadIdMarker, maxUploads }) {
  const ordered = uploads
    .filter((upload) => upload.key.startsWith(prefix))
    .sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : a.initiated - b.initiated || (a.uploadId < b.uploadId ? -1 : 1)));
  let start = ordered.findIndex((upload) => upload.key > keyMarker);
  if (start < 0) start = ordered.length;
  if (uploadIdMarker !== '') {
    const marked = ordered.findIndex((upload) => upload.key === keyMarker && upload.uploadId === uploadIdMarker);
    if (marked >= 0) start = marked + 1;
  }
  const page = ordered.slice(start, start + maxUploads);
  const truncated = start + page.length < ordered.length;
  const last = page[page.length - 1];
  const element = (name, value) => `<${name}>${escapeXml(String(value))}</${name}>`;
  const entries = page.map(
    (upload) =>
      `<Upload>${element('Key', upload.key)}${element('UploadId', upload.uploadId)}` +
      `<Initiator><ID>local</ID><DisplayName>local</DisplayName></Initiator>` +
      `<Owner><ID>local</ID><DisplayName>local</DisplayName></Owner>` +
      `${element('StorageClass', 'STANDARD')}${element('Initiated', upload.initiated.toISOString())}</Upload>`,
  );
  return (
    '<?xml version="1.0" encoding="UTF-8"?>\n<ListMultipartUploadsResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">' +
    element('Bucket', bucket) +
    element('KeyMarker', keyMarker) +
    element('UploadIdMarker', uploadIdMarker) +
    element('NextKeyMarker', last ? last.key : '') +
    element('NextUploadIdMarker', last ? last.uploadId : '') +
    element('Prefix', prefix) +
    element('MaxUploads', maxUploads) +
    element('IsTruncated', truncated) +
    entries.join('') +
    '</ListMultipartUploadsResult>'
  );
}

const xmlParser = new XMLParser({ ignoreAttributes: true, parseTagValue: false, trimValues: true });

// The (part number, ETag) list of a CompleteMultipartUpload body, in the order given.
export function parseCompleteBody(body) {
  const malformed = () =>
    new S3Error('MalformedXML', 'The XML you provided was not well-formed or did not validate against our published schema');
  let document;
  try {
    document = xmlParser.parse(body.toString('utf8'), true);
  } catch {
    throw malformed();
  }
  const parts = document?.CompleteMultipartUpload?.Part;
  if (parts === undefined || parts === '') throw malformed();
  return [].concat(parts).map((part) => {
    if (typeof part !== 'object' || typeof part.ETag !== 'string' || typeof part.PartNumber !== 'string') {
      throw malformed();
    }
    return { partNumber: parsePartNumber(part.PartNumber), etag: part.ETag.replace(/"/g, '').toLowerCase() };
  });
}

// S3's ETag of an object made by a multipart upload: the MD5 of its parts' binary MD5s, a dash
// and the number of parts.
export function multipartETag(partMd5s) {
  const hash = createHash('md5');
  for (const md5 of partMd5s) hash.update(Buffer.from(md5, 'hex'));
  return `${hash.digest('hex')}-${partMd5s.length}`;
}

// The CompleteMultipartUploadResult S3 answers.
export function completeResultXml(location, bucket, key, etag) {
  const element = (name, value) => `<${name}>${escapeXml(String(value))}</${name}>`;
  return (
    '<?xml version="1.0" encoding="UTF-8"?>\n<CompleteMultipartUploadResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">' +
    element('Location', location) +
    element('Bucket', bucket) +
    element('Key', key) +
    element('ETag', `"${etag}"`) +
    '</CompleteMultipartUploadResult>'
  );
}

// Appends the file at source to the open handle target through one reused buffer.
async function appendFile(target, source, buffer) {
  const input = await fs.open(source, 'r');
  try {
    for (;;) {
      const { bytesRead } = await input.read(buffer, 0, buffer.length, null);
      if (bytesRead === 0) return;
      await target.write(buffer, 0, bytesRead);
    }
  } finally {
    await input.close();
  }
}

export class MultipartUploads {
  // objects: the ObjectFiles of the same data directory.
  constructor(dataDirectory, objects) {
    this.dataDirectory = dataDirectory;
    this.objects = objects;
  }

  uploadsDirectory(bucket) {
    return path.join(this.dataDirectory, bucket, UPLOADS_FOLDER);
  }

  // { uploadId, key, initiated, parts: Map(partNumber -> { size, etag }) } or NoSuchUpload. An upload
  // whose key differs from the request's is not found either, as in S3.
  async get(bucket, uploadId, key) {
    if (!UPLOAD_ID.test(uploadId ?? '')) throw noSuchUpload(uploadId ?? '');
    const directory = path.join(this.uploadsDirectory(bucket), uploadId);
    let storedKey;
    let initiated;
    try {
      storedKey = await fs.readFile(path.join(directory, 'key'), 'utf8');
      // s3rver writes the key once, when the upload begins.
      initiated = (await fs.stat(path.join(directory, 'key'))).mtime;
    } catch {
      throw noSuchUpload(uploadId);
    }
    if (key !== undefined && storedKey !== key) throw noSuchUpload(uploadId);
    const parts = new Map();
    for (const name of await fs.readdir(directory)) {
      if (!/^\d+$/.test(name)) continue;
      try {
        const [stat, md5] = await Promise.all([
          fs.stat(path.join(directory, name)),
          fs.readFile(path.join(directory, `${name}.md5`), 'utf8'),
        ]);
        parts.set(Number(name), { size: stat.size, etag: md5.trim(), modified: stat.mtime });
      } catch {
        // A part still being written has no checksum yet; it does not count until it has one.
      }
    }
    return { uploadId, key: storedKey, initiated, parts };
  }

  async list(bucket) {
    let ids;
    try {
      ids = await fs.readdir(this.uploadsDirectory(bucket));
    } catch {
      return [];
    }
    const uploads = [];
    for (const uploadId of ids.filter((id) => UPLOAD_ID.test(id)).sort()) {
      try {
        uploads.push(await this.get(bucket, uploadId));
      } catch {
        // Completed or aborted while listing.
      }
    }
    return uploads;
  }

  async abort(bucket, uploadId, key) {
    await this.get(bucket, uploadId, key);
    await fs.rm(path.join(this.uploadsDirectory(bucket), uploadId), { recursive: true, force: true });
  }

  // Joins the requested parts (already checked) into the upload's object, stores it with the
  // metadata given when the upload began and removes the upload. Resolves with the object's
  // ETag. The object is assembled inside the upload's folder and moved into place whole.
  async complete(bucket, upload, requested) {
    const directory = path.join(this.uploadsDirectory(bucket), upload.uploadId);
    const metadata = JSON.parse(await fs.readFile(path.join(directory, 'metadata'), 'utf8'));
    const assembled = path.join(directory, 'assembled');
    const target = await fs.open(assembled, 'w');
    try {
      const buffer = Buffer.allocUnsafe(COPY_BUFFER_BYTES);
      for (const { partNumber } of requested) await appendFile(target, path.join(directory, String(partNumber)), buffer);
    } finally {
      await target.close();
    }
    const etag = multipartETag(requested.map(({ etag: md5 }) => md5));
    await this.objects.place(bucket, upload.key, assembled, metadata, etag);
    await fs.rm(directory, { recursive: true, force: true });
    return etag;
  }

  // Stores a part of an existing upload the way s3rver does: its bytes, then its MD5, which
  // makes it count (see get). Resolves with the part's ETag.
  async putPart(bucket, uploadId, partNumber, body) {
    const file = path.join(this.uploadsDirectory(bucket), uploadId, String(partNumber));
    const etag = md5Hex(body);
    await fs.writeFile(file, body);
    await fs.writeFile(`${file}.md5`, etag);
    return etag;
  }

  // Throws the error S3 answers for a Complete whose part list does not fit the upload:
  // InvalidPartOrder, InvalidPart (unknown part or ETag), EntityTooSmall (a part other than the
  // last below 5 MiB).
  static checkCompletion(upload, requested) {
    for (let i = 1; i < requested.length; i++) {
      if (requested[i].partNumber <= requested[i - 1].partNumber) {
        throw new S3Error(
          'InvalidPartOrder',
          'The list of parts was not in ascending order. Parts must be ordered by part number.',
          { details: { UploadId: upload.uploadId } },
        );
      }
    }
    for (const { partNumber, etag } of requested) {
      const stored = upload.parts.get(partNumber);
      if (!stored || stored.etag !== etag) {
        throw new S3Error(
          'InvalidPart',
          "One or more of the specified parts could not be found.  The part may not have been uploaded, or the specified entity tag may not match the part's entity tag.",
          { details: { UploadId: upload.uploadId, PartNumber: partNumber, ETag: `"${etag}"` } },
        );
      }
    }
    requested.slice(0, -1).forEach(({ partNumber, etag }) => {
      const { size } = upload.parts.get(partNumber);
      if (size < MIN_PART_SIZE) {
        throw new S3Error('EntityTooSmall', 'Your proposed upload is smaller than the minimum allowed size', {
          details: {
            ProposedSize: size,
            MinSizeAllowed: MIN_PART_SIZE,
            PartNumber: partNumber,
            ETag: `"${etag}"`,
          },
        });
      }
    });
  }
}
