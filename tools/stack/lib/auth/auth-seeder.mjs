// Seeds the Auth emulator from tools/stack/seed.json: every account with "auth": true, under its
// uid, with its password, disabled flag and federated identities (so that signInWithIdp with an
// id_token whose "sub" is the identity's rawId lands on that uid), and the project setting that
// answers INVALID_LOGIN_CREDENTIALS for a wrong email or password.

// The emulator's administrator credential: it belongs to the emulator, not to any real project.
const OWNER = { Authorization: 'Bearer owner' };

export class SeedError extends Error {}

function optionalText(account, name, where) {
  const value = account[name];
  if (value !== undefined && (typeof value !== 'string' || value === '')) {
    throw new SeedError(`${where}: "${name}" must be a non-empty text`);
  }
  return value;
}

// The accounts:batchCreate users for the seed document's Auth accounts.
export function authUsersFromSeed(seed) {
  if (!Array.isArray(seed?.accounts)) throw new SeedError('The seed has no "accounts" list');
  const users = [];
  seed.accounts.forEach((account, index) => {
    const where = `accounts[${index}]`;
    if (account === null || typeof account !== 'object') throw new SeedError(`${where} is not an object`);
    if (account.auth !== true) return;
    const uid = optionalText(account, 'uid', where);
    if (uid === undefined) throw new SeedError(`${where}: an Auth account needs a "uid"`);
    const email = optionalText(account, 'email', where);
    const password = optionalText(account, 'password', where);
    const displayName = optionalText(account, 'displayName', where);
    if (account.disabled !== undefined && typeof account.disabled !== 'boolean') {
      throw new SeedError(`${where}: "disabled" must be true or false`);
    }
    const providers = account.providers ?? [];
    if (!Array.isArray(providers)) throw new SeedError(`${where}: "providers" must be a list`);
    const providerUserInfo = providers.map((provider, p) => {
      const at = `${where}.providers[${p}]`;
      const providerId = optionalText(provider ?? {}, 'providerId', at);
      const rawId = optionalText(provider ?? {}, 'rawId', at);
      if (!providerId || !rawId) throw new SeedError(`${at}: needs "providerId" and "rawId"`);
      return { providerId, rawId, email, displayName };
    });
    if (password === undefined && providerUserInfo.length === 0) {
      throw new SeedError(`${where}: an Auth account needs a "password" or a provider identity`);
    }
    users.push({
      localId: uid,
      email,
      emailVerified: email !== undefined,
      rawPassword: password,
      displayName,
      disabled: account.disabled === true,
      providerUserInfo: providerUserInfo.length > 0 ? providerUserInfo : undefined,
    });
  });
  if (users.length === 0) throw new SeedError('The seed has no account with "auth": true');
  return users;
}

async function call(url, init) {
  let response;
  try {
    response = await fetch(url, { ...init, headers: { ...OWNER, 'Content-Type': 'application/json', ...init.headers } });
  } catch (error) {
    throw new SeedError(`The Auth emulator at ${new URL(url).origin} did not answer: ${error.cause?.message ?? error.message}`);
  }
  const text = await response.text();
  if (!response.ok) {
    throw new SeedError(`The Auth emulator answered ${response.status} to ${init.method} ${new URL(url).pathname}: ${text.slice(0, 500)}`);
  }
  return text === '' ? {} : JSON.parse(text);
}

// Replaces every account of the project with the seed's and sets the project's sign-in
// behaviour. Returns the uids seeded.
export async function seedAuthEmulator({ emulatorUrl, project, seed }) {
  const users = authUsersFromSeed(seed);
  const projectPath = `${emulatorUrl}/emulator/v1/projects/${encodeURIComponent(project)}`;
  await call(`${projectPath}/accounts`, { method: 'DELETE' });
  await call(`${projectPath}/config`, {
    method: 'PATCH',
    body: JSON.stringify({ emailPrivacyConfig: { enableImprovedEmailPrivacy: true } }),
  });
  const answer = await call(
    `${emulatorUrl}/identitytoolkit.googleapis.com/v1/projects/${encodeURIComponent(project)}/accounts:batchCreate`,
    { method: 'POST', body: JSON.stringify({ users, allowOverwrite: true }) },
  );
  if (Array.isArray(answer.error) && answer.error.length > 0) {
    const failures = answer.error.map((e) => `${users[e.index]?.localId ?? e.index}: ${e.message}`);
    throw new SeedError(`The Auth emulator refused seed accounts: ${failures.join('; ')}`);
  }
  return users.map((user) => user.localId);
}
