// What `scripts/stack` starts and where: ports (from config/development.json, overridable through
// the environment), folders under .stack/, and config/local-stack.json, which points the program
// and the tests at the running stack.
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';

export const SERVICE_NAMES = ['auth', 's3', 'standin'];
export const BUCKET = 'zorvek-upload-temp';
export const REGION = 'ap-southeast-1';
export const LOOPBACK = '127.0.0.1';

export class SettingsError extends Error {}

// Every port the stack listens on: its environment variable and where its default comes from.
// The defaults differ in their last two digits and offsets come in steps of 100, so two stacks
// with different offsets never reach for the same port.
export const PORT_OFFSET_STEP = 100;
const PORTS = {
  gateway: { variable: 'ZORVEK_STACK_GATEWAY_PORT', what: 'the stand-in (gateway)', fromConfig: 'gateway_base_url' },
  auth: { variable: 'ZORVEK_STACK_AUTH_PORT', what: 'the Auth emulator', fromConfig: 'identity_toolkit_base_url' },
  s3: { variable: 'ZORVEK_STACK_S3_PORT', what: 'the S3 front', fromConfig: 's3_endpoint' },
  s3Internal: { variable: 'ZORVEK_STACK_S3_INTERNAL_PORT', what: 's3rver (internal)', fallback: 4570 },
  emulatorHub: { variable: 'ZORVEK_STACK_EMULATOR_HUB_PORT', what: 'the emulator hub', fallback: 4400 },
  emulatorLogging: { variable: 'ZORVEK_STACK_EMULATOR_LOGGING_PORT', what: 'the emulator log stream', fallback: 4510 },
};

// Which ports each service opens.
export const SERVICE_PORTS = {
  auth: ['auth', 'emulatorHub', 'emulatorLogging'],
  s3: ['s3', 's3Internal'],
  standin: ['gateway'],
};

const LOCAL_URL = /^(https?:\/\/(?:127\.0\.0\.1|localhost)):(\d+)(?=[/?#]|$)/;

function readJson(file, what) {
  let text;
  try {
    text = readFileSync(file, 'utf8');
  } catch (error) {
    throw new SettingsError(`Cannot read ${what} ${file}: ${error.message}`);
  }
  try {
    return JSON.parse(text);
  } catch (error) {
    throw new SettingsError(`${what} ${file} is not valid JSON: ${error.message}`);
  }
}

function parsePort(text, variable) {
  const port = Number(text);
  if (!/^\d+$/.test(String(text).trim()) || port < 1 || port > 65535) {
    throw new SettingsError(`${variable}=${text} is not a port number (1-65535)`);
  }
  return port;
}

function configPort(config, key) {
  const match = LOCAL_URL.exec(config[key] ?? '');
  if (!match) throw new SettingsError(`config/development.json: "${key}" must be a loopback URL with a port`);
  return Number(match[2]);
}

// root: the repository. env: the environment (process.env).
export function loadStackSettings(root, env = process.env) {
  const developmentFile = path.join(root, 'config', 'development.json');
  const development = readJson(developmentFile, 'the development configuration');
  const seedFile = path.join(root, 'tools', 'stack', 'seed.json');
  const seed = readJson(seedFile, 'the stack seed');

  const offset = env.ZORVEK_STACK_PORT_OFFSET ? Number(env.ZORVEK_STACK_PORT_OFFSET) : 0;
  if (!Number.isInteger(offset) || offset < 0 || offset > 60000 || offset % PORT_OFFSET_STEP !== 0) {
    throw new SettingsError(
      `ZORVEK_STACK_PORT_OFFSET=${env.ZORVEK_STACK_PORT_OFFSET} must be a multiple of ${PORT_OFFSET_STEP} from 0 to 60000`,
    );
  }
  const developmentPorts = {};
  const ports = {};
  for (const [name, port] of Object.entries(PORTS)) {
    const base = port.fromConfig ? configPort(development, port.fromConfig) : port.fallback;
    if (port.fromConfig) developmentPorts[name] = base;
    ports[name] = env[port.variable] ? parsePort(env[port.variable], port.variable) : parsePort(base + offset, 'ZORVEK_STACK_PORT_OFFSET');
  }
  const taken = new Map();
  for (const [name, port] of Object.entries(ports)) {
    if (taken.has(port)) {
      throw new SettingsError(`${PORTS[name].what} and ${PORTS[taken.get(port)].what} would both use port ${port}`);
    }
    taken.set(port, name);
  }

  // Without the stand-in's sources in this checkout, the default is the other two services.
  const standinPresent = existsSync(path.join(root, 'tools', 'standin', 'CMakeLists.txt'));
  const defaultServices = SERVICE_NAMES.filter((name) => name !== 'standin' || standinPresent);
  const services = (env.ZORVEK_STACK_SERVICES ?? defaultServices.join(','))
    .split(',')
    .map((s) => s.trim())
    .filter(Boolean);
  const unknown = services.filter((s) => !SERVICE_NAMES.includes(s));
  if (unknown.length > 0 || services.length === 0) {
    throw new SettingsError(`ZORVEK_STACK_SERVICES must list some of ${SERVICE_NAMES.join(', ')}`);
  }

  if (typeof development.s3_access_key_id !== 'string' || typeof development.s3_secret_access_key !== 'string') {
    throw new SettingsError('config/development.json needs "s3_access_key_id" and "s3_secret_access_key"');
  }

  const stateDirectory = path.join(root, '.stack');
  return {
    root,
    toolsDirectory: path.join(root, 'tools', 'stack'),
    stateDirectory,
    logsDirectory: path.join(stateDirectory, 'logs'),
    stateFile: path.join(stateDirectory, 'state.json'),
    localStackFile: env.ZORVEK_LOCAL_STACK_CONFIG || path.join(root, 'config', 'local-stack.json'),
    standinBinary: path.join(root, 'build', 'release', 'tools', 'standin', 'zorvek-standin'),
    host: LOOPBACK,
    ports,
    portVariables: Object.fromEntries(Object.entries(PORTS).map(([name, port]) => [name, port.variable])),
    portNames: Object.fromEntries(Object.entries(PORTS).map(([name, port]) => [name, port.what])),
    developmentPorts,
    services: SERVICE_NAMES.filter((s) => services.includes(s)),
    development,
    seedFile,
    seed,
    project: typeof seed.project === 'string' && seed.project ? seed.project : 'demo-zorvek',
    bucket: BUCKET,
    region: REGION,
    s3Credentials: { accessKeyId: development.s3_access_key_id, secretAccessKey: development.s3_secret_access_key },
  };
}

export function stackUrls(settings) {
  const base = (port) => `http://${settings.host}:${port}`;
  return {
    gateway: base(settings.ports.gateway),
    auth: base(settings.ports.auth),
    s3: base(settings.ports.s3),
    s3Internal: base(settings.ports.s3Internal),
  };
}

// The account a person signs in with to try the program: the seed's first account that has a
// password, may sign in, and is known to the gateway.
export function demoAccount(seed) {
  return (seed.accounts ?? []).find(
    (a) => a?.auth === true && a.gateway === true && a.disabled !== true && typeof a.password === 'string',
  );
}

// config/local-stack.json: every setting of config/development.json with the stack's real ports,
// the stand-in's installer public key (its data folder makes its own key pair) when there is one,
// and under "stack" what tests need to drive the stack.
export function buildLocalStackConfig(settings, adminToken, installerPublicKey = undefined) {
  const byDevelopmentPort = new Map(
    Object.entries(settings.developmentPorts).map(([name, port]) => [port, settings.ports[name]]),
  );
  const config = {};
  for (const [key, value] of Object.entries(settings.development)) {
    config[key] =
      typeof value === 'string'
        ? value.replace(LOCAL_URL, (whole, origin, port) =>
            byDevelopmentPort.has(Number(port)) ? `${origin}:${byDevelopmentPort.get(Number(port))}` : whole,
          )
        : value;
  }
  if (installerPublicKey) config.installer_public_key = installerPublicKey;
  config._comment =
    'Written by scripts/stack up for the local stack running from this checkout; rewritten at every start and removed by scripts/stack down. Nothing here is a secret of any real system; the admin token is this run\'s own.';
  const urls = stackUrls(settings);
  const demo = demoAccount(settings.seed);
  config.stack = {
    services: settings.services,
    admin_url: `${urls.gateway}/admin`,
    admin_token: adminToken,
    s3_admin_url: `${urls.s3}/_admin`,
    auth_emulator_url: urls.auth,
    firebase_project: settings.project,
    bucket: settings.bucket,
    region: settings.region,
    s3_direct_url: urls.s3Internal,
    seed_file: settings.seedFile,
    demo_uid: demo?.uid ?? '',
    demo_email: demo?.email ?? '',
    demo_password: demo?.password ?? '',
  };
  return config;
}

// The stand-in's installer public key (GET /downloads/signing-key), checked for its shape: base64
// of an Ed25519 key's 32 bytes.
export async function fetchInstallerPublicKey(gatewayUrl) {
  const response = await fetch(`${gatewayUrl}/downloads/signing-key`, { signal: AbortSignal.timeout(5000) });
  if (!response.ok) throw new Error(`the stand-in's signing key answered ${response.status}`);
  const answer = await response.json();
  const key = typeof answer?.publicKey === 'string' ? answer.publicKey : '';
  if (answer?.algorithm !== 'ed25519' || Buffer.from(key, 'base64').length !== 32) {
    throw new Error("the stand-in's signing key is not an Ed25519 public key in base64");
  }
  return key;
}
