#!/usr/bin/env node
// The local stack's S3 service: s3rver behind the SigV4-checking front. scripts/stack starts it;
// the secret access key and the admin token come from the environment, never the command line.
//
//   ZORVEK_S3_SECRET_ACCESS_KEY=... ZORVEK_STACK_ADMIN_TOKEN=... node bin/s3-server.mjs \
//     --port 4569 --internal-port 4570 --data .stack/s3 --access-key-id S3RVER
import { parseArgs } from 'node:util';

import { startS3Server } from '../lib/s3/s3-server.mjs';

function fail(message) {
  process.stderr.write(`s3-server: ${message}\n`);
  process.exit(2);
}

const { values } = parseArgs({
  options: {
    host: { type: 'string', default: '127.0.0.1' },
    port: { type: 'string', default: '4569' },
    'internal-port': { type: 'string', default: '4570' },
    data: { type: 'string' },
    bucket: { type: 'string', default: 'zorvek-upload-temp' },
    region: { type: 'string', default: 'ap-southeast-1' },
    'access-key-id': { type: 'string', default: 'S3RVER' },
  },
});
const port = (name) => {
  const value = Number(values[name]);
  if (!Number.isInteger(value) || value < 0 || value > 65535) fail(`--${name} must be a port number`);
  return value;
};
if (!values.data) fail('--data DIR (where s3rver keeps the bucket) is required');
const secret = process.env.ZORVEK_S3_SECRET_ACCESS_KEY;
const adminToken = process.env.ZORVEK_STACK_ADMIN_TOKEN;
if (!secret) fail('ZORVEK_S3_SECRET_ACCESS_KEY must hold the secret access key');
if (!adminToken) fail('ZORVEK_STACK_ADMIN_TOKEN must hold the admin token');

const log = (line) => process.stdout.write(`${new Date().toISOString()} ${line}\n`);
let server;
try {
  server = await startS3Server({
    host: values.host,
    port: port('port'),
    internalPort: port('internal-port'),
    dataDirectory: values.data,
    bucket: values.bucket,
    region: values.region,
    credentials: { [values['access-key-id']]: secret },
    adminToken,
    log,
  });
} catch (error) {
  fail(error.code === 'EADDRINUSE' ? `port ${error.port} on ${error.address} is taken` : error.message);
}
process.stdout.write(
  `zorvek-s3 ready on ${server.url} (s3rver on ${server.internalUrl}, bucket ${values.bucket}, region ${values.region})\n`,
);

const stop = async (signal) => {
  log(`${signal}: stopping`);
  await server.close();
  process.exit(0);
};
process.on('SIGTERM', () => stop('SIGTERM'));
process.on('SIGINT', () => stop('SIGINT'));
