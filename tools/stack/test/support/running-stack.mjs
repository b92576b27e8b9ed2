// The running local stack as config/local-stack.json (or ZORVEK_LOCAL_STACK_CONFIG) describes
// it, and clients for it. A stack that is not running fails the test with the way to start it.
import { randomUUID } from 'node:crypto';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { S3Client } from '@aws-sdk/client-s3';

export const repositoryRoot = path.resolve(fileURLToPath(new URL('../../../..', import.meta.url)));

export function runningStack() {
  const file = process.env.ZORVEK_LOCAL_STACK_CONFIG || path.join(repositoryRoot, 'config', 'local-stack.json');
  let config;
  try {
    config = JSON.parse(readFileSync(file, 'utf8'));
  } catch (error) {
    throw new Error(`The local stack is not running (${file}: ${error.code ?? error.message}); start it with scripts/stack up`);
  }
  return { config, ...config.stack };
}

// An SDK client for the stack's S3 endpoint; one attempt only, so that an injected failure
// reaches the test instead of being retried away.
export function s3Client(stack, { secretAccessKey = stack.config.s3_secret_access_key, accessKeyId = stack.config.s3_access_key_id, region = stack.region } = {}) {
  return new S3Client({
    endpoint: stack.config.s3_endpoint,
    region,
    forcePathStyle: true,
    maxAttempts: 1,
    credentials: { accessKeyId, secretAccessKey },
  });
}

// A key prefix of this test run's own, so that tests running beside others touch only their keys.
export function uniquePrefix(name) {
  return `stack-tests/${name}/${randomUUID()}/`;
}

export async function admin(stack, method, route, body) {
  const response = await fetch(`${stack.s3_admin_url}${route}`, {
    method,
    headers: { 'X-Admin-Token': stack.admin_token, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, body: text ? JSON.parse(text) : undefined };
}
