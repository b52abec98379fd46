'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { io } = require('socket.io-client');
const { ACCOUNTS, startSandbox, request, login, sleep } = require('./helpers');

function connect(sb, auth, options = {}) {
  return io(sb.url, { path: '/socket.io', transports: ['polling', 'websocket'], auth, reconnection: false, forceNew: true, timeout: 5000, ...options });
}

// Resolves with the socket once connected, or rejects with the connect error.
function connected(socket) {
  return new Promise((resolve, reject) => {
    socket.once('connect', () => resolve(socket));
    socket.once('connect_error', reject);
  });
}

const next = (socket, event, ms = 5000) => new Promise((resolve, reject) => {
  const t = setTimeout(() => reject(new Error(`no ${event} within ${ms} ms`)), ms);
  socket.once(event, (payload) => { clearTimeout(t); resolve(payload); });
});

describe('real-time channel', () => {
  let sb;
  const sockets = [];
  before(async () => { sb = await startSandbox(); });
  after(async () => {
    for (const s of sockets) s.close();
    await sb.stop();
  });
  const open = (auth) => { const s = connect(sb, auth); sockets.push(s); return s; };

  it('connects with an access token and answers the heartbeat', async () => {
    const { accessToken } = await login(sb, ACCOUNTS.tenant);
    const socket = await connected(open({ token: accessToken }));
    const ack = next(socket, 'heartbeat_ack');
    socket.emit('heartbeat', { timestamp: '2025-03-05T10:00:00' });
    const payload = await ack;
    assert.equal(payload.received, '2025-03-05T10:00:00');
    assert.ok(Date.parse(payload.timestamp));
  });

  it('refuses missing, invalid and revoked tokens with their codes', async () => {
    const revoked = await login(sb, ACCOUNTS.landlord);
    await request(sb, 'POST', '/api/auth/logout', { token: revoked.accessToken });
    const cases = [
      [{}, 'AUTH_TOKEN_MISSING'],
      [{ token: '' }, 'AUTH_TOKEN_MISSING'],
      [{ token: 'a.b.c' }, 'AUTH_TOKEN_INVALID'],
      [{ token: revoked.accessToken }, 'AUTH_TOKEN_REVOKED'],
    ];
    for (const [auth, code] of cases) {
      const err = await connected(open(auth)).then(() => null, (e) => e);
      assert.ok(err, `connected with ${JSON.stringify(auth)}`);
      assert.equal(err.data.code, code);
      assert.equal(err.data.status, 401);
      assert.ok(err.message);
    }
  });

  it('pushes new notifications to the user they are for only', async () => {
    const tenant = await login(sb, ACCOUNTS.tenant);
    const admin = await login(sb, ACCOUNTS.admin);
    const mine = await connected(open({ token: tenant.accessToken }));
    const theirs = await connected(open({ token: admin.accessToken }));
    let leaked = false;
    theirs.on('notification:new', () => { leaked = true; });

    const arrived = next(mine, 'notification:new');
    const res = await request(sb, 'POST', '/__sandbox/notify', {
      body: { email: ACCOUNTS.tenant.email, eventType: 'bill_due', title: 'Rent due', body: 'Rent of KSh 85,000 is due.', data: { billId: 7 } },
    });
    assert.equal(res.status, 201);
    const payload = await arrived;
    assert.equal(payload.dispatchDetailId, res.body.data.dispatchDetailId);
    assert.deepEqual(payload.notification, { title: 'Rent due', body: 'Rent of KSh 85,000 is due.' });
    assert.deepEqual(payload.data, { billId: 7 });
    assert.equal(payload.isRead, false);

    const ticketEvent = next(mine, 'notification:new');
    await request(sb, 'POST', '/api/agent/support/tickets', {
      token: tenant.accessToken, body: { subject: 'Gate remote', description: 'The gate remote stopped working.', priority: 'low' },
    });
    assert.equal((await ticketEvent).eventType, 'helpdesk_ticket_created');
    await sleep(200);
    assert.equal(leaked, false);
  });

  it('drops the connection when its session signs out', async () => {
    const session = await login(sb, ACCOUNTS.admin);
    const socket = await connected(open({ token: session.accessToken }));
    const gone = next(socket, 'disconnect');
    await request(sb, 'POST', '/api/auth/logout', { token: session.accessToken });
    assert.equal(await gone, 'io server disconnect');
  });

  it('refuses bad dev-route bodies', async () => {
    for (const [body, status] of [[{}, 400], [{ email: 'nobody@x.co.ke' }, 404], [{ userId: 1, data: [1] }, 422]]) {
      assert.equal((await request(sb, 'POST', '/__sandbox/notify', { body })).status, status, JSON.stringify(body));
    }
  });
});

describe('real-time channel with short-lived tokens', () => {
  let sb;
  // Long enough that a loaded machine still connects before the token dies.
  before(async () => { sb = await startSandbox({ flags: ['--access-ttl', '3'] }); });
  after(() => sb.stop());

  it('refuses an expired token and closes a channel when its token expires', async () => {
    const session = await login(sb, ACCOUNTS.tenant);
    const socket = connect(sb, { token: session.accessToken });
    try {
      await connected(socket);
      const authError = next(socket, 'socket_auth_error', 8000);
      const gone = next(socket, 'disconnect', 8000);
      assert.equal((await authError).code, 'AUTH_TOKEN_EXPIRED');
      assert.equal(await gone, 'io server disconnect');
    } finally {
      socket.close();
    }
    const late = connect(sb, { token: session.accessToken });
    const err = await connected(late).then(() => null, (e) => e);
    late.close();
    assert.equal(err.data.code, 'AUTH_TOKEN_EXPIRED');
  });
});
