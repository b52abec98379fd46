'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const { spawnSync } = require('node:child_process');
const { ACCOUNTS, startSandbox, request, login, tempDb, tempFolder } = require('./helpers');

const SERVER = path.join(__dirname, '..', 'server.js');

describe('server process', () => {
  it('prints the ready line once, keeps its data without --reset and restores the seed with it', async () => {
    const dbPath = tempDb();
    const first = await startSandbox({ args: ['--port', '0', '--db', dbPath] });
    assert.equal(first.output().match(/sandbox listening on/g).length, 1);
    assert.ok(fs.existsSync(dbPath), 'a missing database is created from the seed');
    const { accessToken } = await login(first, ACCOUNTS.tenant);
    const made = await request(first, 'POST', '/api/agent/support/tickets', { token: accessToken, body: { subject: 'Keep me', description: 'This ticket must survive a restart.', priority: 'low' } });
    assert.equal(made.status, 201);
    assert.deepEqual(await first.stop(), { code: 0, signal: null });

    const count = async (sb) => {
      const session = await login(sb, ACCOUNTS.tenant);
      return (await request(sb, 'GET', '/api/agent/support/data', { token: session.accessToken })).body.data.tickets.length;
    };
    const again = await startSandbox({ args: ['--port', '0', '--db', dbPath] });
    assert.equal(await count(again), 2);
    // Tokens outlive a restart: the signing secret lives in the database.
    assert.equal((await request(again, 'GET', '/api/tenant/notifications', { token: accessToken })).status, 200);
    await again.stop();
    const reset = await startSandbox({ args: ['--port', '0', '--db', dbPath, '--reset'] });
    assert.equal(await count(reset), 1);
    // A reset makes a new secret, so earlier tokens are void.
    assert.equal((await request(reset, 'GET', '/api/tenant/notifications', { token: accessToken })).status, 401);
    await reset.stop();
  });

  it('keeps its database under XDG_DATA_HOME by default', async () => {
    const home = tempFolder('quorvel-xdg-');
    const sb = await startSandbox({ args: ['--port', '0'], env: { XDG_DATA_HOME: home } });
    await sb.stop();
    assert.ok(fs.existsSync(path.join(home, 'quorvel-sandbox', 'sandbox.db')));
  });

  it('stops cleanly on SIGINT', async () => {
    const sb = await startSandbox();
    sb.proc.kill('SIGINT');
    assert.deepEqual(await sb.exited, { code: 0, signal: null });
  });

  it('refuses bad arguments with the usage line', () => {
    for (const args of [['--port', 'x'], ['--port', '70000'], ['--access-ttl', '0'], ['--bogus'], ['--db']]) {
      const run = spawnSync(process.execPath, [SERVER, ...args], { encoding: 'utf8', timeout: 10000 });
      assert.equal(run.status, 2, args.join(' '));
      assert.match(run.stderr, /usage: node sandbox\/server\.js/);
    }
  });
});

describe('http basics', () => {
  let sb;
  before(async () => { sb = await startSandbox(); });
  after(() => sb.stop());

  it('answers unknown paths with 404 in the envelope', async () => {
    for (const [method, p] of [['GET', '/'], ['GET', '/api/agent/nothing-here'], ['POST', '/api/auth/unknown'], ['DELETE', '/api/public/app-version']]) {
      const res = await request(sb, method, p);
      assert.equal(res.status, 404, `${method} ${p}`);
      assert.deepEqual(res.body, { success: false, message: 'Not found' });
    }
  });

  it('answers only for host names of this machine', async () => {
    const status = (host) => new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port: sb.port, path: '/api/public/app-version?platform=windows&version=1.0.0', headers: { host } }, (res) => {
        res.resume();
        resolve(res.statusCode);
      }).on('error', reject);
    });
    assert.equal(await status(`127.0.0.1:${sb.port}`), 200);
    assert.equal(await status(`localhost:${sb.port}`), 200);
    assert.equal(await status(`evil.example:${sb.port}`), 403);
  });

  it('hands out the last code only for addresses that got one', async () => {
    assert.equal((await request(sb, 'GET', '/__sandbox/last-code')).status, 400);
    assert.equal((await request(sb, 'GET', `/__sandbox/last-code?email=${ACCOUNTS.admin.email}`)).status, 404);
  });
});

describe('application version policy', () => {
  let sb;
  before(async () => { sb = await startSandbox(); });
  after(() => sb.stop());

  const policy = async (version, build = '1') => {
    const res = await request(sb, 'GET', `/api/public/app-version?platform=windows&version=${version}&build=${build}`);
    assert.equal(res.status, 200);
    return res.body.data;
  };
  const setPolicy = (body) => request(sb, 'PUT', '/__sandbox/app-version', { body });

  it('lets every version in while no policy is set', async () => {
    const d = await policy('0.1.0', '');
    assert.deepEqual(d.current, { version: '0.1.0', build: 0 });
    assert.equal(d.latestVersion, null);
    assert.deepEqual([d.policy.status, d.policy.forceUpdate, d.policy.allowLogin, d.policy.showDialog], ['ok', false, true, false]);
  });

  it('answers the status the set policy gives each version', async () => {
    const soon = new Date(Date.now() + 10 * 86_400_000).toISOString();
    const past = new Date(Date.now() - 86_400_000).toISOString();
    const cases = [
      [{ latestVersion: '2.0.0', latestBuild: 5 }, '1.9.9', 'update_available', false],
      [{ latestVersion: '2.0.0', latestBuild: 5 }, '2.0.0', 'update_available', false],
      [{ latestVersion: '2.0.0', latestBuild: 1 }, '2.0.0', 'ok', false],
      [{ latestVersion: '2.0.0', supportExpiresAt: soon }, '1.0.0', 'warning', false],
      [{ latestVersion: '2.0.0', supportExpiresAt: past }, '1.0.0', 'expired', true],
      [{ latestVersion: '2.0.0', minVersion: '1.5.0' }, '1.4.10', 'blocked', true],
      [{ latestVersion: '2.0.0', minVersion: '1.5.0' }, '1.10.0', 'update_available', false],
    ];
    for (const [set, version, status, blocks] of cases) {
      assert.equal((await setPolicy({ ...set, downloadUrl: 'https://downloads.example/quorvel' })).status, 200);
      const d = await policy(version);
      assert.equal(d.policy.status, status, `${JSON.stringify(set)} ${version}`);
      assert.equal(d.policy.forceUpdate, blocks);
      assert.equal(d.policy.allowLogin, !blocks);
      assert.equal(d.latestVersion.version, '2.0.0');
      assert.equal(d.downloadUrl, 'https://downloads.example/quorvel');
    }
    await setPolicy({ latestVersion: '2.0.0', supportExpiresAt: new Date(Date.now() + 3 * 86_400_000).toISOString() });
    assert.equal((await policy('1.0.0')).policy.daysToExpiry, 3);
    await setPolicy({});
  });

  it('refuses requests without a readable version', async () => {
    for (const [q, status] of [['', 400], ['platform=windows', 400], ['platform=windows&version=one', 422], ['platform=windows&version=1.0&build=x', 422]]) {
      assert.equal((await request(sb, 'GET', `/api/public/app-version?${q}`)).status, status, q);
    }
    assert.equal((await setPolicy({ supportExpiresAt: 'someday' })).status, 422);
  });
});

describe('write fault', () => {
  let sb;
  before(async () => { sb = await startSandbox(); });
  after(() => sb.stop());

  const signIn = () => request(sb, 'POST', '/api/auth/login', { body: { identifier: ACCOUNTS.admin.email, password: ACCOUNTS.admin.password } });
  const read = () => request(sb, 'GET', '/api/public/app-version?platform=windows&version=1.0.0');

  it('answers every write with 500 until cleared, reads served', async () => {
    const set = await request(sb, 'PUT', '/__sandbox/write-fault', { body: {} });
    assert.equal(set.status, 200);
    for (let i = 0; i < 2; i += 1) {
      const res = await signIn();
      assert.equal(res.status, 500);
      assert.deepEqual(res.body, { success: false, message: 'Service temporarily unavailable' });
    }
    assert.equal((await request(sb, 'DELETE', '/api/agent/properties/1')).status, 500);
    assert.equal((await read()).status, 200);
    assert.equal((await request(sb, 'GET', '/__sandbox/write-fault')).body.data.answered, 3);
    assert.equal((await request(sb, 'DELETE', '/__sandbox/write-fault')).status, 200);
    assert.equal((await request(sb, 'GET', '/__sandbox/write-fault')).body.data, null);
    assert.equal((await signIn()).status, 200);
  });

  it('keeps to the path prefix and says the message given', async () => {
    const set = await request(sb, 'PUT', '/__sandbox/write-fault', { body: { pathPrefix: '/api/agent', message: 'Down for a moment' } });
    assert.equal(set.status, 200);
    assert.equal((await signIn()).status, 200);
    const res = await request(sb, 'POST', '/api/agent/landlords', { body: {} });
    assert.deepEqual([res.status, res.body], [500, { success: false, message: 'Down for a moment' }]);
    assert.equal((await request(sb, 'PUT', '/__sandbox/write-fault', { body: { pathPrefix: 'api' } })).status, 422);
    assert.equal((await request(sb, 'DELETE', '/__sandbox/write-fault')).status, 200);
    assert.equal((await request(sb, 'POST', '/api/agent/landlords', { body: {} })).status, 401);
  });
});
