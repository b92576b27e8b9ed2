// Ports and config/local-stack.json as `scripts/stack up` derives them.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, describe, test } from 'node:test';

import { SettingsError, buildLocalStackConfig, loadStackSettings } from '../lib/stack/stack-settings.mjs';
import { repositoryRoot } from './support/running-stack.mjs';

const development = {
  _comment: 'loopback',
  gateway_base_url: 'http://127.0.0.1:8790',
  relay_url: 'http://127.0.0.1:8790/callback',
  identity_toolkit_base_url: 'http://127.0.0.1:9099/identitytoolkit.googleapis.com',
  secure_token_base_url: 'http://localhost:9099/securetoken.googleapis.com',
  s3_endpoint: 'http://127.0.0.1:4569',
  s3_access_key_id: 'S3RVER',
  s3_secret_access_key: 'S3RVER',
  help_site_url: 'https://help.example.com:8790/x',
  other_local_url: 'http://127.0.0.1:1234/kept',
  retries: 3,
};

describe('stack settings', () => {
  const root = mkdtempSync(path.join(os.tmpdir(), 'zorvek-stack-settings-'));
  mkdirSync(path.join(root, 'config'));
  mkdirSync(path.join(root, 'tools', 'stack'), { recursive: true });
  writeFileSync(path.join(root, 'config', 'development.json'), JSON.stringify(development));
  writeFileSync(path.join(root, 'tools', 'stack', 'seed.json'), readFileSync(path.join(repositoryRoot, 'tools', 'stack', 'seed.json')));
  after(() => rmSync(root, { recursive: true, force: true }));

  test('ports come from the development config, an offset, or one variable each', () => {
    const cases = [
      [{}, { gateway: 8790, auth: 9099, s3: 4569, s3Internal: 4570, emulatorHub: 4400, emulatorLogging: 4510 }],
      [{ ZORVEK_STACK_PORT_OFFSET: '100' }, { gateway: 8890, auth: 9199, s3: 4669, s3Internal: 4670, emulatorHub: 4500, emulatorLogging: 4610 }],
      [
        { ZORVEK_STACK_PORT_OFFSET: '100', ZORVEK_STACK_S3_PORT: '5000', ZORVEK_STACK_AUTH_PORT: '5001' },
        { gateway: 8890, auth: 5001, s3: 5000, s3Internal: 4670, emulatorHub: 4500, emulatorLogging: 4610 },
      ],
    ];
    for (const [env, ports] of cases) assert.deepEqual(loadStackSettings(root, env).ports, ports, JSON.stringify(env));
  });

  test('stacks with different offsets never share a port', () => {
    const portsAt = (offset) => Object.values(loadStackSettings(root, { ZORVEK_STACK_PORT_OFFSET: String(offset) }).ports);
    const offsets = Array.from({ length: 60 }, (_, index) => index * 100);
    for (const first of offsets) {
      const taken = new Set(portsAt(first));
      for (const second of offsets.filter((offset) => offset > first)) {
        const shared = portsAt(second).filter((port) => taken.has(port));
        assert.deepEqual(shared, [], `offsets ${first} and ${second}`);
      }
    }
  });

  test('bad port settings are refused with the variable named', () => {
    const cases = [
      [{ ZORVEK_STACK_S3_PORT: 'http' }, /ZORVEK_STACK_S3_PORT=http is not a port/],
      [{ ZORVEK_STACK_AUTH_PORT: '70000' }, /ZORVEK_STACK_AUTH_PORT=70000/],
      [{ ZORVEK_STACK_S3_INTERNAL_PORT: '4569' }, /s3rver \(internal\) and the S3 front would both use port 4569/],
      [{ ZORVEK_STACK_PORT_OFFSET: '-5' }, /ZORVEK_STACK_PORT_OFFSET/],
      [{ ZORVEK_STACK_PORT_OFFSET: '150' }, /ZORVEK_STACK_PORT_OFFSET=150 must be a multiple of 100/],
      [{ ZORVEK_STACK_SERVICES: 'auth,ftp' }, /ZORVEK_STACK_SERVICES/],
    ];
    for (const [env, message] of cases) {
      assert.throws(() => loadStackSettings(root, env), (error) => error instanceof SettingsError && message.test(error.message));
    }
  });

  test('the stand-in is started only when its sources are in the checkout, unless services are named', () => {
    assert.deepEqual(loadStackSettings(root, {}).services, ['auth', 's3']);
    assert.deepEqual(loadStackSettings(root, { ZORVEK_STACK_SERVICES: 's3, auth' }).services, ['auth', 's3']);
    mkdirSync(path.join(root, 'tools', 'standin'));
    writeFileSync(path.join(root, 'tools', 'standin', 'CMakeLists.txt'), '');
    assert.deepEqual(loadStackSettings(root, {}).services, ['auth', 's3', 'standin']);
  });

  test('local-stack.json keeps every setting and moves only the stack\'s own loopback ports', () => {
    const settings = loadStackSettings(root, { ZORVEK_STACK_SERVICES: 'auth,s3,standin', ZORVEK_STACK_GATEWAY_PORT: '18790', ZORVEK_STACK_AUTH_PORT: '19099', ZORVEK_STACK_S3_PORT: '14569', ZORVEK_STACK_S3_INTERNAL_PORT: '14570' });
    const config = buildLocalStackConfig(settings, 'token-1');
    const { _comment: comment, stack, ...settingsPart } = config;
    assert.deepEqual(Object.keys(settingsPart), Object.keys(development).filter((k) => k !== '_comment'));
    assert.match(comment, /scripts\/stack up/);
    assert.deepEqual(
      [settingsPart.gateway_base_url, settingsPart.relay_url, settingsPart.identity_toolkit_base_url, settingsPart.secure_token_base_url, settingsPart.s3_endpoint],
      [
        'http://127.0.0.1:18790',
        'http://127.0.0.1:18790/callback',
        'http://127.0.0.1:19099/identitytoolkit.googleapis.com',
        'http://localhost:19099/securetoken.googleapis.com',
        'http://127.0.0.1:14569',
      ],
    );
    assert.equal(settingsPart.help_site_url, development.help_site_url, 'not a loopback address');
    assert.equal(settingsPart.other_local_url, development.other_local_url, 'not a port of the stack');
    assert.equal(settingsPart.retries, 3);
    assert.deepEqual(stack, {
      services: ['auth', 's3', 'standin'],
      admin_url: 'http://127.0.0.1:18790/admin',
      admin_token: 'token-1',
      s3_admin_url: 'http://127.0.0.1:14569/_admin',
      auth_emulator_url: 'http://127.0.0.1:19099',
      firebase_project: 'demo-zorvek',
      bucket: 'zorvek-upload-temp',
      region: 'ap-southeast-1',
      s3_direct_url: 'http://127.0.0.1:14570',
      seed_file: path.join(root, 'tools', 'stack', 'seed.json'),
      demo_uid: 'demo-photographer',
      demo_email: 'demo@zorvek.test',
      demo_password: 'demo-password',
    });
    assert.equal(config.installer_public_key, undefined, 'no key without the stand-in\'s');
    const key = Buffer.alloc(32, 7).toString('base64');
    assert.equal(buildLocalStackConfig(settings, 'token-1', key).installer_public_key, key);
  });
});
