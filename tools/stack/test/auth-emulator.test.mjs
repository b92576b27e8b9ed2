// The running stack's Auth emulator answers the program's calls for the seeded accounts, and the
// seed is read strictly.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { SeedError, authUsersFromSeed } from '../lib/auth/auth-seeder.mjs';
import { runningStack } from './support/running-stack.mjs';

function unsignedJwt(claims) {
  const part = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');
  return `${part({ alg: 'none', typ: 'JWT' })}.${part(claims)}.`;
}

describe('Auth emulator of the running stack', () => {
  const stack = runningStack();
  const seed = JSON.parse(readFileSync(stack.seed_file, 'utf8'));
  const account = (uid) => seed.accounts.find((a) => a.uid === uid);
  const identityToolkit = async (operation, body) => {
    const response = await fetch(`${stack.config.identity_toolkit_base_url}/v1/accounts:${operation}?key=${stack.config.firebase_api_key}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    return { status: response.status, body: await response.json() };
  };
  const signIn = (email, password) => identityToolkit('signInWithPassword', { email, password, returnSecureToken: true });

  test('the demo account signs in under its uid with the password in the stack config', async () => {
    const answer = await signIn(stack.demo_email, stack.demo_password);
    assert.equal(answer.status, 200, JSON.stringify(answer.body));
    assert.equal(answer.body.localId, stack.demo_uid);
    assert.equal(answer.body.email, stack.demo_email);
    const claims = JSON.parse(Buffer.from(answer.body.idToken.split('.')[1], 'base64url'));
    assert.deepEqual([claims.sub, claims.aud], [stack.demo_uid, stack.firebase_project]);
  });

  test('wrong credentials and a disabled account are refused with the codes the program maps', async () => {
    const disabled = account('disabled-photographer');
    const cases = [
      ['a wrong password', stack.demo_email, 'not-the-password', 'INVALID_LOGIN_CREDENTIALS'],
      ['an unknown email', 'nobody@zorvek.test', 'whatever-password', 'INVALID_LOGIN_CREDENTIALS'],
      ['the disabled account', disabled.email, disabled.password, 'USER_DISABLED'],
    ];
    for (const [name, email, password, code] of cases) {
      const answer = await signIn(email, password);
      assert.deepEqual([answer.status, answer.body.error?.message], [400, code], name);
    }
  });

  test('a Google or Apple id_token whose sub is a seeded rawId lands on that uid', async () => {
    for (const uid of ['google-photographer', 'apple-photographer']) {
      const { providerId, rawId } = account(uid).providers[0];
      const idToken = unsignedJwt({ sub: rawId, email: account(uid).email, iss: 'https://accounts.example', aud: 'local' });
      const answer = await identityToolkit('signInWithIdp', {
        postBody: `id_token=${idToken}&providerId=${providerId}`,
        requestUri: 'http://127.0.0.1/callback',
        returnSecureToken: true,
        returnIdpCredential: true,
      });
      assert.equal(answer.status, 200, JSON.stringify(answer.body));
      assert.deepEqual([answer.body.localId, answer.body.providerId, answer.body.isNewUser ?? false], [uid, providerId, false]);
    }
  });

  test('every seeded Auth account exists with its flags', async () => {
    const response = await fetch(
      `${stack.auth_emulator_url}/identitytoolkit.googleapis.com/v1/projects/${stack.firebase_project}/accounts:lookup`,
      {
        method: 'POST',
        headers: { Authorization: 'Bearer owner', 'Content-Type': 'application/json' },
        body: JSON.stringify({ localId: seed.accounts.filter((a) => a.auth).map((a) => a.uid) }),
      },
    );
    const { users } = await response.json();
    const found = Object.fromEntries(users.map((u) => [u.localId, [u.email, u.displayName, u.disabled ?? false]]));
    const expected = Object.fromEntries(
      seed.accounts.filter((a) => a.auth).map((a) => [a.uid, [a.email, a.displayName, a.disabled ?? false]]),
    );
    assert.deepEqual(found, expected);
  });
});

describe('seed reading', () => {
  test('password, disabled and federated accounts become emulator users; others are left out', () => {
    const users = authUsersFromSeed({
      accounts: [
        { uid: 'p', email: 'p@x.test', password: 'secret1', displayName: 'P', auth: true },
        { uid: 'd', email: 'd@x.test', password: 'secret2', disabled: true, auth: true },
        { uid: 'g', email: 'g@x.test', providers: [{ providerId: 'google.com', rawId: 'sub-1' }], auth: true },
        { uid: 'gateway-only', email: 'o@x.test', password: 'secret3', auth: false },
      ],
    });
    assert.deepEqual(
      users.map((u) => [u.localId, u.rawPassword, u.disabled, u.providerUserInfo?.map((p) => `${p.providerId}:${p.rawId}`)]),
      [
        ['p', 'secret1', false, undefined],
        ['d', 'secret2', true, undefined],
        ['g', undefined, false, ['google.com:sub-1']],
      ],
    );
  });

  test('a malformed seed is refused with the entry and member named', () => {
    const cases = [
      [{}, /no "accounts" list/],
      [{ accounts: [{ auth: true, password: 'x' }] }, /accounts\[0\]: an Auth account needs a "uid"/],
      [{ accounts: [{ uid: 'a', auth: true }] }, /accounts\[0\]: an Auth account needs a "password" or a provider/],
      [{ accounts: [{ uid: 'a', auth: true, password: 'x', disabled: 'yes' }] }, /"disabled" must be true or false/],
      [{ accounts: [{ uid: 'a', auth: true, providers: [{ providerId: 'google.com' }] }] }, /providers\[0\]: needs "providerId" and "rawId"/],
      [{ accounts: [{ uid: 'a', auth: false, password: 'x' }] }, /no account with "auth": true/],
    ];
    for (const [seed, message] of cases) {
      assert.throws(() => authUsersFromSeed(seed), (error) => error instanceof SeedError && message.test(error.message));
    }
  });
});
