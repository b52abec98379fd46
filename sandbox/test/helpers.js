'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const { openDatabase } = require('../db');

const SERVER = path.join(__dirname, '..', 'server.js');
const READY = /^sandbox listening on (http:\/\/127\.0\.0\.1:(\d+))$/m;

const ACCOUNTS = {
  admin: { email: 'amina.wanjiru@makaohomes.co.ke', password: 'Makao#Admin2025', userType: 'agent_staff' },
  staff: { email: 'brian.otieno@makaohomes.co.ke', password: 'Makao#Staff2025', userType: 'agent_staff', mfa: true },
  landlord: { email: 'peter.kamau@kamauholdings.co.ke', password: 'Landlord#2025', userType: 'landlord' },
  tenant: { email: 'grace.achieng@makaohomes.co.ke', password: 'Tenant#2025', userType: 'tenant' },
};

// Each test file runs in its own process: the folders it made go when it exits,
// or a day of test runs would fill the disk with copies of the demo database.
const tempFolders = new Set();
process.on('exit', () => {
  for (const dir of tempFolders) fs.rmSync(dir, { recursive: true, force: true });
});

function tempFolder(prefix = 'quorvel-test-') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  tempFolders.add(dir);
  return dir;
}

function tempDb() {
  return path.join(tempFolder('quorvel-sandbox-'), 'sandbox.db');
}

// The sandbox's own files (tests aside), to tell whether a built demo database is still current.
function sourceFingerprint() {
  const root = path.join(__dirname, '..');
  const hash = crypto.createHash('sha256');
  const walk = (dir) => {
    for (const name of fs.readdirSync(dir).sort()) {
      const file = path.join(dir, name);
      if (name === 'test' || name === 'node_modules') continue;
      if (fs.statSync(file).isDirectory()) walk(file);
      else if (/\.(js|sql)$/.test(name)) hash.update(name).update(fs.readFileSync(file));
    }
  };
  walk(root);
  return hash.digest('hex').slice(0, 16);
}

// One demo database built per day and source, shared by the test files, each
// of which starts on its own copy: seeding it for every file at once would
// take longer than the tests. Built under a lock file, so one process builds
// it while the others wait for it.
async function demoDatabase() {
  const dir = path.join(os.tmpdir(), 'quorvel-sandbox-demo');
  fs.mkdirSync(dir, { recursive: true });
  const day = new Date(Date.now() + 3 * 3600 * 1000).toISOString().slice(0, 10);
  const file = path.join(dir, `demo-${day}-${sourceFingerprint()}.db`);
  const lock = `${file}.lock`;
  const deadline = Date.now() + 180000;
  while (!fs.existsSync(file)) {
    let fd = null;
    try {
      fd = fs.openSync(lock, 'wx');
    } catch {
      // Another process builds it; a lock left by one that died is taken over.
      if (Date.now() - fs.statSync(lock, { throwIfNoEntry: false })?.mtimeMs > 120000) fs.rmSync(lock, { force: true });
      if (Date.now() > deadline) throw new Error('the demo database was not built in time');
      await sleep(250);
      continue;
    }
    try {
      const building = `${file}.${process.pid}.tmp`;
      const db = openDatabase(building, { reset: true });
      db.pragma('wal_checkpoint(TRUNCATE)');
      db.pragma('journal_mode = DELETE');
      db.close();
      fs.renameSync(building, file);
      // Yesterday's databases and those of older sources are not needed again.
      for (const old of fs.readdirSync(dir)) {
        const stale = path.join(dir, old);
        if (stale !== file && /^demo-.*\.db$/.test(old) && Date.now() - fs.statSync(stale).mtimeMs > 3600000) fs.rmSync(stale, { force: true });
      }
    } finally {
      fs.closeSync(fd);
      fs.rmSync(lock, { force: true });
    }
  }
  return file;
}

// Starts the sandbox as a child process on a free port and waits for its
// ready line, on a copy of the day's demo database; `flags` are added to the
// defaults. `args` replaces all flags when given (the database is then the
// caller's business).
async function startSandbox({ args, env, flags = [] } = {}) {
  const dbPath = tempDb();
  if (!args) fs.copyFileSync(await demoDatabase(), dbPath);
  const argv = args || ['--port', '0', '--db', dbPath, ...flags];
  const proc = spawn(process.execPath, [SERVER, ...argv], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  proc.stdout.on('data', (d) => { stdout += d; });
  proc.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => proc.once('exit', (code, signal) => resolve({ code, signal })));

  return new Promise((resolve, reject) => {
    // Building the seed takes several seconds when many test files start sandboxes at once.
    const timer = setTimeout(() => fail(new Error(`sandbox did not start in time\n${stdout}\n${stderr}`)), 120000);
    const onData = () => {
      const m = READY.exec(stdout);
      if (!m) return;
      clearTimeout(timer);
      proc.stdout.off('data', onData);
      const sandbox = {
        url: m[1], port: Number(m[2]), dbPath, proc, exited,
        output: () => stdout,
        stop: async () => {
          if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
          return exited;
        },
      };
      resolve(sandbox);
    };
    function fail(err) {
      proc.kill('SIGKILL');
      reject(err);
    }
    proc.stdout.on('data', onData);
    exited.then(({ code }) => {
      clearTimeout(timer);
      reject(new Error(`sandbox exited with ${code} before it was ready\n${stdout}\n${stderr}`));
    });
  });
}

// JSON request against the sandbox; resolves to { status, body, headers }.
async function request(sandbox, method, urlPath, { body, token, headers = {}, raw } = {}) {
  const init = { method, headers: { ...headers } };
  if (token) init.headers.authorization = `Bearer ${token}`;
  if (raw !== undefined) {
    init.body = raw;
  } else if (body !== undefined) {
    init.headers['content-type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  const res = await fetch(urlPath.startsWith('http') ? urlPath : sandbox.url + urlPath, init);
  const text = await res.text();
  let json = null;
  try { json = JSON.parse(text); } catch { json = null; }
  return { status: res.status, body: json, text, headers: res.headers };
}

async function login(sandbox, account) {
  const res = await request(sandbox, 'POST', '/api/auth/login', { body: { identifier: account.email, password: account.password } });
  if (res.status !== 200) throw new Error(`login of ${account.email} failed: ${res.status} ${res.text}`);
  if (!res.body.data.mfaRequired) return res.body.data;
  const code = await lastCode(sandbox, account.email);
  const verified = await request(sandbox, 'POST', '/api/auth/verify-mfa', {
    body: { userId: res.body.data.userId, userType: res.body.data.userType, code },
  });
  if (verified.status !== 200) throw new Error(`code step of ${account.email} failed: ${verified.status} ${verified.text}`);
  return verified.body.data;
}

async function lastCode(sandbox, email) {
  const res = await request(sandbox, 'GET', `/__sandbox/last-code?email=${encodeURIComponent(email)}`);
  if (res.status !== 200) throw new Error(`no code for ${email}: ${res.status}`);
  return res.body.data.code;
}

// Starts a sandbox and signs in the named demo accounts: { sb, admin, staff, landlord, tenant } as asked.
async function startSignedIn(names = ['admin'], options) {
  const sb = await startSandbox(options);
  const sessions = await Promise.all(names.map((name) => login(sb, ACCOUNTS[name])));
  return Object.fromEntries([['sb', sb], ...names.map((name, i) => [name, sessions[i]])]);
}

function decodeJwt(token) {
  const [header, payload] = token.split('.').slice(0, 2).map((p) => JSON.parse(Buffer.from(p, 'base64url').toString('utf8')));
  return { header, payload };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

module.exports = { ACCOUNTS, startSandbox, startSignedIn, request, login, lastCode, decodeJwt, sleep, tempDb, tempFolder };
