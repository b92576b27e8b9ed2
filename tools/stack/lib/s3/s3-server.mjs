// s3rver on an internal loopback port with the bucket created, and the signature-checking front
// on the public port, in one process.
import { promises as fs } from 'node:fs';

import S3rver from 's3rver';

import { IDLE_CONNECTION_MS, S3Front } from './s3-front.mjs';

// options: host, port (public), internalPort, dataDirectory, bucket, region, credentials
// {accessKeyId: secret}, adminToken, log. Port 0 picks a free port. Resolves with
// { front, s3rver, url, internalUrl, close() }.
export async function startS3Server(options) {
  await fs.mkdir(options.dataDirectory, { recursive: true });
  const s3rver = new S3rver({
    address: options.host,
    port: options.internalPort,
    directory: options.dataDirectory,
    silent: true,
    configureBuckets: [{ name: options.bucket }],
    // Path-style addresses only: the bucket is always the first path segment.
    vhostBuckets: false,
  });
  const internal = await s3rver.run();
  // Clients that go to s3rver directly (the stand-in checks objects there) keep idle
  // connections as long as at the front.
  s3rver.httpServer.keepAliveTimeout = IDLE_CONNECTION_MS;
  const front = new S3Front({
    bucket: options.bucket,
    region: options.region,
    credentials: options.credentials,
    adminToken: options.adminToken,
    upstream: { host: options.host, port: internal.port },
    dataDirectory: options.dataDirectory,
    log: options.log,
  });
  let address;
  try {
    address = await front.listen(options.port, options.host);
  } catch (error) {
    await s3rver.close();
    throw error;
  }
  return {
    front,
    s3rver,
    url: `http://${options.host}:${address.port}`,
    internalUrl: `http://${options.host}:${internal.port}`,
    async close() {
      await front.close();
      await s3rver.close();
    },
  };
}
