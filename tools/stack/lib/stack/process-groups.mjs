// Services run detached, each in its own session and process group, with stdout and stderr in a
// log file that each start begins afresh. Stopping signals the whole group, so that children a service started (the emulator's
// node workers) go with it. Each service carries a marker in its environment; a group is only
// signalled while a member still carries that marker, never after its ids were reused.
import { spawn } from 'node:child_process';
import { closeSync, openSync, promises as fs, readFileSync, readdirSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

export const MARKER_VARIABLE = 'ZORVEK_STACK_RUN';

// Resolves with the pid (also the group id) once the process has been started.
export function startDetached({ command, args, env, cwd, logFile, marker }) {
  const out = openSync(logFile, 'w');
  try {
    const child = spawn(command, args, {
      cwd,
      env: { ...env, [MARKER_VARIABLE]: marker },
      detached: true,
      stdio: ['ignore', out, out],
    });
    return new Promise((resolve, reject) => {
      child.once('error', (error) => reject(new Error(`Cannot start ${command}: ${error.message}`)));
      child.once('spawn', () => {
        child.unref();
        resolve(child.pid);
      });
    });
  } finally {
    closeSync(out);
  }
}

// The pids whose process group is pgid (from /proc).
export function groupMembers(pgid) {
  const members = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      // pid (comm) state ppid pgrp ...: comm may hold spaces and parentheses.
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[2]) === pgid) members.push(Number(entry));
    } catch {
      // Gone while reading.
    }
  }
  return members;
}

function carriesMarker(pid, marker) {
  try {
    return readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(`${MARKER_VARIABLE}=${marker}`);
  } catch {
    return false;
  }
}

// The group's members that belong to this run of the stack.
export function ownedMembers(pgid, marker) {
  return groupMembers(pgid).filter((pid) => carriesMarker(pid, marker));
}

function signalGroup(pgid, signal) {
  try {
    process.kill(-pgid, signal);
  } catch (error) {
    if (error.code !== 'ESRCH') throw error;
  }
}

// SIGTERM to the group, then SIGKILL to whatever is left after graceMs. Resolves with the
// number of processes that had to be killed.
export async function stopGroup(pgid, marker, { graceMs = 10000 } = {}) {
  if (ownedMembers(pgid, marker).length === 0) return 0;
  signalGroup(pgid, 'SIGTERM');
  const deadline = Date.now() + graceMs;
  while (Date.now() < deadline) {
    if (groupMembers(pgid).length === 0) return 0;
    await sleep(100);
  }
  const left = ownedMembers(pgid, marker).length;
  if (left > 0) signalGroup(pgid, 'SIGKILL');
  const killDeadline = Date.now() + 5000;
  while (groupMembers(pgid).length > 0 && Date.now() < killDeadline) await sleep(50);
  return left;
}

// Waits until the log file has a line matching pattern. Fails early when the service's group has
// ended, and after timeoutMs.
export async function waitForLine(logFile, pattern, { timeoutMs, pgid, what }) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const text = await fs.readFile(logFile, 'utf8').catch(() => '');
    if (pattern.test(text)) return;
    if (groupMembers(pgid).length === 0) {
      throw new Error(`${what} stopped before it was ready`);
    }
    if (Date.now() > deadline) {
      throw new Error(`${what} was not ready after ${Math.round(timeoutMs / 1000)} s`);
    }
    await sleep(100);
  }
}

export async function logTail(logFile, lines = 20) {
  const text = await fs.readFile(logFile, 'utf8').catch(() => '');
  return text.trimEnd().split('\n').slice(-lines).join('\n');
}
