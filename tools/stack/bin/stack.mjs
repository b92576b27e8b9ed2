#!/usr/bin/env node
// scripts/stack: starts, stops, inspects and resets the local stack (the Auth emulator, the S3
// front with s3rver, and the stand-in). Everything it starts runs detached in its own process
// group; .stack/state.json records the groups so that `down` stops exactly those.
import { spawnSync } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { existsSync, promises as fs, readFileSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { SeedError, seedAuthEmulator } from '../lib/auth/auth-seeder.mjs';
import { groupMembers, logTail, ownedMembers, startDetached, stopGroup, waitForLine } from '../lib/stack/process-groups.mjs';
import { checkHealth, servicePlans } from '../lib/stack/services.mjs';
import {
  SERVICE_PORTS,
  SettingsError,
  buildLocalStackConfig,
  fetchInstallerPublicKey,
  loadStackSettings,
  stackUrls,
} from '../lib/stack/stack-settings.mjs';

const USAGE = `usage: scripts/stack up|down|status|reset|install

  up       install the npm packages if needed, build the stand-in if missing, start the Auth
           emulator, the S3 front with s3rver and the stand-in, seed them, and write
           config/local-stack.json (a no-op when the stack is already up)
  down     stop exactly the processes that up started
  status   tell what runs (exit 0: all up and healthy, 3: not running, 1: partly)
  reset    wipe the bucket and the stand-in's data and seed everything again
  install  only install the npm packages (npm ci), when package-lock.json changed

Ports (loopback): ZORVEK_STACK_GATEWAY_PORT (8790), ZORVEK_STACK_AUTH_PORT (9099),
ZORVEK_STACK_S3_PORT (4569), ZORVEK_STACK_S3_INTERNAL_PORT (4570),
ZORVEK_STACK_EMULATOR_HUB_PORT (4400), ZORVEK_STACK_EMULATOR_LOGGING_PORT (4510), or
ZORVEK_STACK_PORT_OFFSET=N to move every default by N. ZORVEK_STACK_SERVICES=auth,s3,standin
picks the services.`;

class StackError extends Error {}

const say = (line) => process.stdout.write(`stack: ${line}\n`);
const seconds = (ms) => `${(ms / 1000).toFixed(1)} s`;

function readState(settings) {
  try {
    return JSON.parse(readFileSync(settings.stateFile, 'utf8'));
  } catch {
    return undefined;
  }
}

async function writeFileAtomically(file, text, mode) {
  const temporary = `${file}.${process.pid}.tmp`;
  await fs.writeFile(temporary, text, { mode });
  await fs.rename(temporary, file);
}

function writeState(settings, state) {
  writeFileSync(settings.stateFile, `${JSON.stringify(state, null, 2)}\n`);
}

// Which recorded services still run: name -> number of their processes still alive.
function inspectState(state) {
  return Object.fromEntries(
    Object.entries(state.services).map(([name, service]) => [name, ownedMembers(service.pid, state.marker).length]),
  );
}

// npm ci when node_modules was not installed from the current package-lock.json.
function ensureNodeModules(settings) {
  const lockFile = path.join(settings.toolsDirectory, 'package-lock.json');
  const stampFile = path.join(settings.toolsDirectory, 'node_modules', '.zorvek-lockfile-sha256');
  const wanted = createHash('sha256').update(readFileSync(lockFile)).digest('hex');
  if (existsSync(stampFile) && readFileSync(stampFile, 'utf8').trim() === wanted) return;
  say('installing the npm packages of tools/stack from package-lock.json (npm ci)');
  const started = Date.now();
  // No install scripts: nothing the stack uses needs one, and the optional native modules they
  // would build are not used by the Auth emulator.
  const result = spawnSync('npm', ['ci', '--no-audit', '--no-fund', '--ignore-scripts'], {
    cwd: settings.toolsDirectory,
    stdio: 'inherit',
  });
  if (result.error) throw new StackError(`cannot run npm (${result.error.message}); install Node.js 20 or newer with npm`);
  if (result.status !== 0) throw new StackError(`npm ci failed (exit ${result.status})`);
  writeFileSync(stampFile, `${wanted}\n`);
  say(`npm ci took ${seconds(Date.now() - started)}`);
}

function ensureStandinBinary(settings) {
  if (existsSync(settings.standinBinary)) return;
  if (!existsSync(path.join(settings.root, 'tools', 'standin', 'CMakeLists.txt'))) {
    throw new StackError(
      'the stand-in (tools/standin) is not in this checkout; start the other services with ZORVEK_STACK_SERVICES=auth,s3',
    );
  }
  say('building the stand-in (scripts/build release, target zorvek-standin)');
  const started = Date.now();
  const result = spawnSync(path.join(settings.root, 'scripts', 'build'), ['release'], {
    stdio: 'inherit',
    env: { ...process.env, ZORVEK_BUILD_TARGETS: 'zorvek-standin' },
  });
  if (result.status !== 0 || !existsSync(settings.standinBinary)) {
    throw new StackError(`building the stand-in failed; ${path.relative(settings.root, settings.standinBinary)} is missing`);
  }
  say(`built the stand-in in ${seconds(Date.now() - started)}`);
}

function portIsFree(host, port) {
  return new Promise((resolve) => {
    const probe = net.createServer();
    probe.once('error', () => resolve(false));
    probe.listen({ host, port, exclusive: true }, () => probe.close(() => resolve(true)));
  });
}

async function checkPortsFree(settings) {
  const taken = [];
  for (const service of settings.services) {
    for (const name of SERVICE_PORTS[service]) {
      const port = settings.ports[name];
      if (!(await portIsFree(settings.host, port))) {
        taken.push(`port ${port} (${settings.portNames[name]}, ${settings.portVariables[name]}) is taken by another process`);
      }
    }
  }
  if (taken.length > 0) {
    throw new StackError(
      `${taken.join('\n  ')}\n  Find it with: ss -ltnp; or move the stack: ZORVEK_STACK_PORT_OFFSET=100 scripts/stack up`,
    );
  }
}

async function stopServices(state) {
  const names = Object.keys(state.services).reverse();
  const results = [];
  await Promise.all(
    names.map(async (name) => {
      const { pid } = state.services[name];
      const killed = await stopGroup(pid, state.marker);
      results.push({ name, pid, killed, left: ownedMembers(pid, state.marker).length });
    }),
  );
  return results;
}

async function up(settings) {
  const previous = readState(settings);
  if (previous) {
    const alive = inspectState(previous);
    const running = Object.keys(alive).filter((name) => alive[name] > 0);
    const recorded = Object.keys(previous.services);
    if (running.length === recorded.length && existsSync(settings.localStackFile)) {
      const sameServices = recorded.join() === settings.services.join();
      const samePorts = JSON.stringify(previous.ports) === JSON.stringify(settings.ports);
      if (!sameServices || !samePorts) {
        throw new StackError(
          `the stack already runs (${recorded.join(', ')}) with other services or ports than asked for now; stop it first with scripts/stack down`,
        );
      }
      say(`already up (${running.join(', ')}), nothing to do; config in ${path.relative(settings.root, settings.localStackFile)}`);
      return 0;
    }
    say(`the stack from ${previous.startedAt} is only partly running (${running.join(', ') || 'nothing'}); starting it afresh`);
    await stopServices(previous);
    await fs.rm(settings.stateFile, { force: true });
  }

  const started = Date.now();
  if (!settings.services.includes('standin')) say(`starting without the stand-in (services: ${settings.services.join(', ')})`);
  ensureNodeModules(settings);
  if (settings.services.includes('standin')) ensureStandinBinary(settings);
  await checkPortsFree(settings);

  const adminToken = randomBytes(32).toString('hex');
  const plans = servicePlans(settings, adminToken);
  const state = {
    marker: randomBytes(12).toString('hex'),
    startedAt: new Date().toISOString(),
    ports: settings.ports,
    services: {},
  };
  await fs.mkdir(settings.logsDirectory, { recursive: true });

  // Ctrl-C while starting stops what has been started so far.
  let onSignal;
  const interruption = new Promise((resolve, reject) => {
    onSignal = () => reject(new StackError('interrupted'));
  });
  interruption.catch(() => {});
  process.on('SIGINT', onSignal);
  process.on('SIGTERM', onSignal);
  const readyAfter = {};
  const launched = Date.now();
  try {
    for (const name of settings.services) {
      const plan = plans[name];
      await plan.prepare();
      const logFile = path.join(settings.logsDirectory, `${name}.log`);
      const pid = await startDetached({ ...plan, logFile, marker: state.marker });
      state.services[name] = { pid, logFile, url: plan.url, health: plan.health.url };
      writeState(settings, state);
    }
    const ready = Promise.all(
      settings.services.map(async (name) => {
        const plan = plans[name];
        const { pid, logFile } = state.services[name];
        try {
          await waitForLine(logFile, plan.ready, { timeoutMs: plan.timeoutMs, pgid: pid, what: plan.what });
          const health = await checkHealth(plan);
          if (health !== true) throw new Error(`${plan.what} is up but ${health}`);
        } catch (error) {
          error.service = name;
          throw error;
        }
        readyAfter[name] = Date.now() - launched;
      }),
    );
    await Promise.race([ready, interruption]);
    if (settings.services.includes('auth')) {
      const uids = await seedAuthEmulator({ emulatorUrl: plans.auth.url, project: settings.project, seed: settings.seed });
      say(`seeded the Auth emulator with ${uids.length} accounts (${uids.join(', ')})`);
    }
    const installerPublicKey = settings.services.includes('standin')
      ? await fetchInstallerPublicKey(stackUrls(settings).gateway)
      : undefined;
    const config = buildLocalStackConfig(settings, adminToken, installerPublicKey);
    await writeFileAtomically(settings.localStackFile, `${JSON.stringify(config, null, 2)}\n`, 0o600);
  } catch (error) {
    const service = error.service ? state.services[error.service] : undefined;
    process.stderr.write(`stack: up failed: ${error.message}\n`);
    if (service) {
      process.stderr.write(`--- last lines of ${path.relative(settings.root, service.logFile)} ---\n${await logTail(service.logFile)}\n---\n`);
    }
    await stopServices(state);
    await fs.rm(settings.stateFile, { force: true });
    say('stopped what had been started');
    return 1;
  } finally {
    process.off('SIGINT', onSignal);
    process.off('SIGTERM', onSignal);
  }

  for (const name of settings.services) {
    const service = state.services[name];
    say(`${name.padEnd(8)} ${service.url.padEnd(24)} pid ${String(service.pid).padEnd(8)} ready after ${seconds(readyAfter[name])}`);
  }
  say(`up in ${seconds(Date.now() - started)}; logs in .stack/logs, config in ${path.relative(settings.root, settings.localStackFile)}`);
  return 0;
}

async function down(settings) {
  const state = readState(settings);
  await fs.rm(settings.localStackFile, { force: true });
  if (!state) {
    say('not running');
    return 0;
  }
  const results = await stopServices(state);
  let status = 0;
  for (const { name, pid, killed, left } of results) {
    if (left > 0 || groupMembers(pid).length > 0) {
      process.stderr.write(`stack: ${name} (process group ${pid}) did not stop\n`);
      status = 1;
    } else {
      say(`stopped ${name} (process group ${pid}${killed > 0 ? `, ${killed} killed after the grace period` : ''})`);
    }
  }
  if (status === 0) await fs.rm(settings.stateFile, { force: true });
  return status;
}

async function status(settings) {
  const state = readState(settings);
  if (!state) {
    say('not running');
    return 3;
  }
  const alive = inspectState(state);
  let healthy = 0;
  for (const [name, service] of Object.entries(state.services)) {
    let line;
    if (alive[name] === 0) {
      line = 'stopped';
    } else {
      const health = await checkHealth({ health: { url: service.health } });
      if (health === true) healthy += 1;
      line = `running  pid ${service.pid} (${alive[name]} processes)  ${health === true ? 'healthy' : health}`;
    }
    say(`${name.padEnd(8)} ${service.url.padEnd(24)} ${line}`);
  }
  say(`started ${state.startedAt}; logs in .stack/logs`);
  const total = Object.keys(state.services).length;
  return healthy === total ? 0 : healthy === 0 && Object.values(alive).every((n) => n === 0) ? 3 : 1;
}

async function post(url, adminToken) {
  const response = await fetch(url, { method: 'POST', headers: { 'X-Admin-Token': adminToken } });
  const text = await response.text();
  if (!response.ok) throw new StackError(`${url} answered ${response.status}: ${text.slice(0, 300)}`);
}

async function reset(settings) {
  const state = readState(settings);
  const alive = state ? inspectState(state) : {};
  const running = Object.keys(alive).filter((name) => alive[name] > 0);
  if (running.length === 0) {
    for (const folder of ['s3', 'standin']) {
      await fs.rm(path.join(settings.stateDirectory, folder), { recursive: true, force: true });
    }
    say('not running: wiped .stack/s3 and .stack/standin; the next up seeds everything');
    return 0;
  }
  if (running.length !== Object.keys(state.services).length) {
    throw new StackError(`only ${running.join(', ')} of the stack runs; run scripts/stack down, then up`);
  }
  let adminToken;
  try {
    adminToken = JSON.parse(readFileSync(settings.localStackFile, 'utf8')).stack.admin_token;
  } catch {
    throw new StackError(`${settings.localStackFile} (with the admin token) is missing; run scripts/stack down, then up`);
  }
  if (state.services.s3) {
    await post(`${state.services.s3.url}/_admin/reset`, adminToken);
    say('emptied the bucket and cleared the S3 faults');
  }
  if (state.services.standin) {
    await post(`${state.services.standin.url}/admin/reset`, adminToken);
    say('reset the stand-in to its seed');
  }
  if (state.services.auth) {
    const uids = await seedAuthEmulator({ emulatorUrl: state.services.auth.url, project: settings.project, seed: settings.seed });
    say(`re-seeded the Auth emulator (${uids.length} accounts)`);
  }
  return 0;
}

async function main() {
  const root = path.resolve(fileURLToPath(new URL('../../..', import.meta.url)));
  const command = process.argv[2];
  const commands = { up, down, status, reset, install: async (settings) => (ensureNodeModules(settings), 0) };
  if (!Object.hasOwn(commands, command) || process.argv.length > 3) {
    process.stderr.write(`${USAGE}\n`);
    return 2;
  }
  const settings = loadStackSettings(root);
  return commands[command](settings);
}

main().then(
  (code) => process.exit(code),
  (error) => {
    const known = error instanceof StackError || error instanceof SettingsError || error instanceof SeedError;
    process.stderr.write(`stack: ${known ? error.message : error.stack}\n`);
    process.exit(1);
  },
);
