// Objects written straight into s3rver's data directory, in s3rver's own layout, so that they
// read back through s3rver like ones it stored itself. The front stores the bodies it has already
// read and checked this way: handing them on to s3rver over HTTP cost the stack as much CPU again
// as the check, on the machine whose own work the benchmarks measure.
import { createHash, randomBytes } from 'node:crypto';
import { promises as fs } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(import.meta.url);
const FilesystemStore = require('s3rver/lib/stores/filesystem');
const S3Object = require('s3rver/lib/models/object');

export function md5Hex(body) {
  return createHash('md5').update(body).digest('hex');
}

export class ObjectFiles {
  constructor(dataDirectory) {
    this.dataDirectory = dataDirectory;
    this.store = new FilesystemStore(dataDirectory);
  }

  // Where s3rver keeps the object's bytes; undefined for a key that would lead out of its bucket
  // folder (such keys are left to s3rver).
  objectPath(bucket, key) {
    const bucketDirectory = path.resolve(this.dataDirectory, bucket);
    const objectPath = path.resolve(this.store.getResourcePath(bucket, key, 'object'));
    return objectPath.startsWith(bucketDirectory + path.sep) ? objectPath : undefined;
  }

  // Whether a PutObject can be stored here: the front's bucket, a key inside it, and none of the
  // headers whose meaning s3rver decides (a copy, a storage class it validates).
  canPut(bucket, key, headers, ownBucket) {
    return (
      bucket === ownBucket &&
      this.objectPath(bucket, key) !== undefined &&
      headers['x-amz-copy-source'] === undefined &&
      headers['x-amz-storage-class'] === undefined
    );
  }

  // Stores body under key with the metadata s3rver keeps from the request's headers; resolves
  // with the ETag (the body's MD5).
  async put(bucket, key, headers, body) {
    const objectPath = this.objectPath(bucket, key);
    await fs.mkdir(path.dirname(objectPath), { recursive: true });
    const temporary = `${objectPath}.${randomBytes(6).toString('hex')}.writing`;
    const etag = md5Hex(body);
    await fs.writeFile(temporary, body);
    return this.place(bucket, key, temporary, headers, etag);
  }

  // Moves the finished file at source into place as key's object, readers seeing either the old
  // object or the whole new one, then writes its ETag and metadata.
  async place(bucket, key, source, headers, etag) {
    const objectPath = this.objectPath(bucket, key);
    await fs.mkdir(path.dirname(objectPath), { recursive: true });
    await fs.rename(source, objectPath);
    await this.store.putMetadata(bucket, key, new S3Object(bucket, key, null, headers).metadata, etag);
    return etag;
  }
}
