'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const SERVER = path.join(__dirname, '..', 'server.js');
const READY = /^sandbox listening on (http:\/\/127\.0\.0\.1:(\d+))$/m;

const ACCOUNTS = {
  admin: { email: 'amina.wanjiru@makaohomes.co.ke', password: 'Makao#Admin2025', userType: 'agent_staff' },
  staff: { email: 'brian.otieno@makaohomes.co.ke', password: 'Makao#Staff2025', userType: 'agent_staff', mfa: true },
  landlord: { email: 'peter.kamau@kamauholdings.co.ke', password: 'Landlord#2025', userType: 'landlord' },
  tenant: { email: 'grace.achieng@makaohomes.co.ke', password: 'Tenant#2025', userType: 'tenant' },
};

function tempDb() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-sandbox-'));
  return path.join(dir, 'sandbox.db');
}

// Starts the sandbox as a child process on a free port and waits for its
// ready line. `args` replaces the default flags when given.
function startSandbox({ args, env } = {}) {
  const dbPath = tempDb();
  const argv = args || ['--port', '0', '--db', dbPath, '--reset'];
  const proc = spawn(process.execPath, [SERVER, ...argv], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  proc.stdout.on('data', (d) => { stdout += d; });
  proc.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => proc.once('exit', (code, signal) => resolve({ code, signal })));

  return new Promise((resolve, reject) => {
    // Building the seed takes several seconds when many test files start sandboxes at once.
    const timer = setTimeout(() => fail(new Error(`sandbox did not start in time\n${stdout}\n${stderr}`)), 60000);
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

function decodeJwt(token) {
  const [header, payload] = token.split('.').slice(0, 2).map((p) => JSON.parse(Buffer.from(p, 'base64url').toString('utf8')));
  return { header, payload };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

module.exports = { ACCOUNTS, startSandbox, request, login, lastCode, decodeJwt, sleep, tempDb };
