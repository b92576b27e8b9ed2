// How each service of the stack is started, how it says it is ready, and how to ask it whether
// it is well.
import { promises as fs, readFileSync } from 'node:fs';
import path from 'node:path';

import { stackUrls } from './stack-settings.mjs';

// The emulator needs longer on a busy machine: it loads the whole Firebase CLI first.
const EMULATOR_READY_TIMEOUT_MS = 180000;
const READY_TIMEOUT_MS = 60000;

// The services inherit our environment, less the secrets that only the S3 service is given.
function childEnvironment(extra) {
  const env = { ...process.env };
  delete env.ZORVEK_STACK_ADMIN_TOKEN;
  delete env.ZORVEK_S3_SECRET_ACCESS_KEY;
  return { ...env, ...extra };
}

async function writeFirebaseConfig(settings, directory) {
  const template = JSON.parse(readFileSync(path.join(settings.toolsDirectory, 'firebase.json'), 'utf8'));
  const emulators = template.emulators;
  const set = (name, port) => {
    emulators[name] = { ...emulators[name], host: settings.host, port };
  };
  set('auth', settings.ports.auth);
  set('hub', settings.ports.emulatorHub);
  set('logging', settings.ports.emulatorLogging);
  await fs.mkdir(directory, { recursive: true });
  await fs.writeFile(path.join(directory, 'firebase.json'), `${JSON.stringify(template, null, 2)}\n`);
}

export function servicePlans(settings, adminToken) {
  const urls = stackUrls(settings);
  const firebaseDirectory = path.join(settings.stateDirectory, 'firebase');
  return {
    auth: {
      what: 'the Auth emulator',
      url: urls.auth,
      command: process.execPath,
      args: [
        path.join(settings.toolsDirectory, 'node_modules', 'firebase-tools', 'lib', 'bin', 'firebase.js'),
        'emulators:start',
        '--only',
        'auth',
        '--project',
        settings.project,
        '--config',
        path.join(firebaseDirectory, 'firebase.json'),
      ],
      // The emulator writes its debug logs into its working folder.
      cwd: firebaseDirectory,
      env: childEnvironment({ CI: '1', NO_UPDATE_NOTIFIER: '1' }),
      ready: /All emulators ready/,
      timeoutMs: EMULATOR_READY_TIMEOUT_MS,
      prepare: () => writeFirebaseConfig(settings, firebaseDirectory),
      health: { url: `${urls.auth}/emulator/v1/projects/${encodeURIComponent(settings.project)}/config` },
    },
    s3: {
      what: 'the S3 front and s3rver',
      url: urls.s3,
      command: process.execPath,
      args: [
        path.join(settings.toolsDirectory, 'bin', 's3-server.mjs'),
        '--host',
        settings.host,
        '--port',
        String(settings.ports.s3),
        '--internal-port',
        String(settings.ports.s3Internal),
        '--data',
        path.join(settings.stateDirectory, 's3'),
        '--bucket',
        settings.bucket,
        '--region',
        settings.region,
        '--access-key-id',
        settings.s3Credentials.accessKeyId,
      ],
      cwd: settings.root,
      env: childEnvironment({
        ZORVEK_S3_SECRET_ACCESS_KEY: settings.s3Credentials.secretAccessKey,
        ZORVEK_STACK_ADMIN_TOKEN: adminToken,
      }),
      ready: /^zorvek-s3 ready on /m,
      timeoutMs: READY_TIMEOUT_MS,
      prepare: async () => {},
      health: { url: `${urls.s3}/_admin/health` },
    },
    standin: {
      what: 'the stand-in',
      url: urls.gateway,
      command: settings.standinBinary,
      args: [
        '--host',
        settings.host,
        '--port',
        String(settings.ports.gateway),
        '--data',
        '.stack/standin',
        '--seed',
        'tools/stack/seed.json',
        '--admin-token',
        adminToken,
        '--auth-emulator',
        urls.auth,
        '--firebase-project',
        settings.project,
        '--s3-direct',
        urls.s3Internal,
        '--bucket',
        settings.bucket,
      ],
      cwd: settings.root,
      env: childEnvironment({ QT_QPA_PLATFORM: 'offscreen' }),
      ready: /^zorvek-standin ready on http:\/\//m,
      timeoutMs: READY_TIMEOUT_MS,
      prepare: async () => {},
      health: { url: `${urls.gateway}/admin/health` },
    },
  };
}

// Whether the service answers its health route: true, or the reason it does not.
export async function checkHealth(plan) {
  try {
    const response = await fetch(plan.health.url, { signal: AbortSignal.timeout(3000) });
    await response.arrayBuffer();
    return response.ok ? true : `answered ${response.status}`;
  } catch (error) {
    return `does not answer (${error.cause?.code ?? error.name})`;
  }
}
