'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const Database = require('better-sqlite3');
const { io } = require('socket.io-client');
const { startSignedIn, request } = require('./helpers');

const PATH = '/api/agent/communications/broadcast';

let sb;
let sessions;
let db;
before(async () => {
  ({ sb, ...sessions } = await startSignedIn(['admin', 'tenant', 'landlord']));
  db = new Database(sb.dbPath, { readonly: true, fileMustExist: true });
});
after(async () => {
  db.close();
  await sb.stop();
});

const send = (body, name = 'admin') => request(sb, 'POST', PATH, { token: sessions[name].accessToken, body });
const one = (sql, ...args) => db.prepare(sql).get(...args);
const count = (sql, ...args) => one(sql, ...args).n;
const inbox = (userId) => count("SELECT COUNT(*) AS n FROM notifications WHERE user_id = ? AND event_type = 'system_broadcast'", userId);
const body = (recipients, { message = 'Water will be off on Saturday from 9 am.', via = ['email'] } = {}) =>
  ({ message, broadcastVia: via, recipients });

describe('broadcasts', () => {
  it('refuses what it cannot send', async () => {
    const long = (n) => 'x'.repeat(n);
    const cases = [
      [body({ type: 'allTenants' }, { message: '   ' }), 422],
      [body({ type: 'allTenants' }, { message: long(201), via: ['email', 'sms'] }), 422],
      [body({ type: 'allTenants' }, { message: long(256) }), 422],
      [body({ type: 'allTenants' }, { via: [] }), 422],
      [body({ type: 'allTenants' }, { via: ['fax'] }), 422],
      [body({ type: 'everyone' }), 422],
      [body({ type: 'propertyTenants', propertyId: 99999 }), 404],
      [body({ type: 'specific', specificUser: { id: 99999, role: 'tenant' } }), 404],
      [body({ type: 'specific', specificUser: { id: 99999, role: 'landlord' } }), 404],
      [body({ type: 'specific', specificUser: { id: 99999, role: 'agent_staff' } }), 404],
      [body({ type: 'specific', specificUser: { id: 1, role: 'guest' } }), 422],
    ];
    for (const [b, status] of cases) {
      const res = await send(b);
      assert.equal(res.status, status, JSON.stringify(b).slice(0, 120));
      assert.equal(res.body.success, false);
    }
    // 200 with "sms" and 255 without are inside the limits.
    assert.equal((await send(body({ type: 'allStaff' }, { message: long(200), via: ['sms'] }))).status, 200);
    assert.equal((await send(body({ type: 'allStaff' }, { message: long(255), via: ['email'] }))).status, 200);
    // Only the agency's staff may broadcast.
    assert.equal((await send(body({ type: 'allTenants' }), 'tenant')).status, 403);
    assert.equal((await request(sb, 'POST', PATH, { body: body({ type: 'allTenants' }) })).status, 401);
  });

  it('reaches every active person of the target', async () => {
    const agent = one('SELECT agent_id FROM users WHERE email = ?', 'amina.wanjiru@makaohomes.co.ke').agent_id;
    const busy = one(`SELECT le.property_id AS id, COUNT(DISTINCT t.id) AS n FROM leases le JOIN tenants t ON t.id = le.tenant_id
      WHERE le.status = 'active' AND t.status = 'active' AND t.agent_id = ? GROUP BY le.property_id ORDER BY n DESC LIMIT 1`, agent);
    const tenant = one("SELECT id FROM tenants WHERE status = 'active' AND agent_id = ? ORDER BY id LIMIT 1", agent);
    const landlord = one("SELECT id FROM landlords WHERE status = 'active' AND agent_id = ? ORDER BY id LIMIT 1", agent);
    const staff = one("SELECT id FROM users WHERE user_type = 'agent_staff' AND status = 'active' AND agent_id = ? ORDER BY id LIMIT 1", agent);
    const cases = [
      [{ type: 'allTenants' }, count("SELECT COUNT(*) AS n FROM tenants WHERE status = 'active' AND agent_id = ?", agent)],
      [{ type: 'allStaff' }, count(`SELECT COUNT(*) AS n FROM users WHERE user_type = 'agent_staff' AND status = 'active'
        AND deleted_at IS NULL AND agent_id = ?`, agent)],
      [{ type: 'allLandlords' }, count("SELECT COUNT(*) AS n FROM landlords WHERE status = 'active' AND agent_id = ?", agent)],
      [{ type: 'propertyTenants', propertyId: busy.id }, busy.n],
      [{ type: 'specific', specificUser: { id: tenant.id, role: 'tenant' } }, 1],
      [{ type: 'specific', specificUser: { id: landlord.id, role: 'landlord' } }, 1],
      [{ type: 'specific', specificUser: { id: staff.id, role: 'agent_staff' } }, 1],
    ];
    for (const [recipients, expected] of cases) {
      assert.ok(expected > 0, recipients.type);
      const res = await send(body(recipients, { via: ['sms', 'email'] }));
      assert.equal(res.status, 200, recipients.type);
      assert.equal(res.body.success, true);
      assert.equal(res.body.message, `Broadcast queued for ${expected} recipients`);
      assert.equal(res.body.data.recipientCount, expected, recipients.type);
      assert.deepEqual(res.body.data.channels, ['sms', 'email']);
      const stored = one('SELECT * FROM broadcasts WHERE id = ?', res.body.data.broadcastId);
      assert.equal(stored.recipient_count, expected);
      assert.equal(count('SELECT COUNT(*) AS n FROM broadcast_recipients WHERE broadcast_id = ?', stored.id), expected);
    }
  });

  it('answers a target with nobody in it without storing a broadcast', async () => {
    const empty = one(`SELECT p.id FROM properties p WHERE p.agent_id = 1 AND NOT EXISTS (SELECT 1 FROM leases le JOIN tenants t
      ON t.id = le.tenant_id WHERE le.property_id = p.id AND le.status = 'active' AND t.status = 'active') ORDER BY p.id LIMIT 1`);
    assert.ok(empty, 'the demo has a property without active tenants');
    const before = count('SELECT COUNT(*) AS n FROM broadcasts');
    const res = await send(body({ type: 'propertyTenants', propertyId: empty.id }));
    assert.equal(res.status, 200);
    assert.deepEqual(res.body, { success: false, message: 'No active recipients for the selected target' });
    assert.equal(count('SELECT COUNT(*) AS n FROM broadcasts'), before);
  });

  it('pushes a notification to each recipient with a sign-in for push', async () => {
    const grace = one(`SELECT t.id, t.user_id, le.property_id FROM tenants t JOIN leases le ON le.tenant_id = t.id
      WHERE t.email = 'grace.achieng@makaohomes.co.ke' AND le.status = 'active'`);
    const withAccounts = count(`SELECT COUNT(DISTINCT t.id) AS n FROM tenants t JOIN leases le ON le.tenant_id = t.id
      WHERE le.property_id = ? AND le.status = 'active' AND t.status = 'active' AND t.user_id IS NOT NULL`, grace.property_id);
    const socket = io(sb.url, { path: '/socket.io', transports: ['websocket'], auth: { token: sessions.tenant.accessToken },
      reconnection: false, forceNew: true });
    try {
      await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('connect_error', reject); });
      const pushed = new Promise((resolve) => socket.once('notification:new', resolve));
      const before = inbox(grace.user_id);
      const allBefore = count("SELECT COUNT(*) AS n FROM notifications WHERE event_type = 'system_broadcast'");
      const res = await send(body({ type: 'propertyTenants', propertyId: grace.property_id },
        { message: '  Lift maintenance on Friday.  ', via: ['fcm'] }));
      assert.equal(res.status, 200);
      const payload = await pushed;
      assert.equal(payload.eventType, 'system_broadcast');
      assert.equal(payload.notification.body, '  Lift maintenance on Friday.  ');
      assert.equal(payload.data.broadcastId, res.body.data.broadcastId);
      assert.equal(inbox(grace.user_id), before + 1);
      assert.equal(count("SELECT COUNT(*) AS n FROM notifications WHERE event_type = 'system_broadcast'"), allBefore + withAccounts);
      // The tenant's inbox lists it with the unread count.
      const list = await request(sb, 'GET', '/api/tenant/notifications?page=1&limit=5', { token: sessions.tenant.accessToken });
      assert.equal(list.body.data.items[0].eventType, 'system_broadcast');
      assert.ok(list.body.data.metadata.unreadCount >= 1);
    } finally {
      socket.close();
    }
  });

  it('logs text and e-mail broadcasts by count only', async () => {
    const res = await send(body({ type: 'allLandlords' }, { via: ['sms', 'email'] }));
    const id = res.body.data.broadcastId;
    const lines = sb.output().split('\n').filter((l) => l.includes(`broadcast ${id}:`));
    assert.deepEqual(lines.map((l) => l.replace(/^.*broadcast \d+: /, '')),
      [`sms to ${res.body.data.recipientCount} recipients (not sent)`, `email to ${res.body.data.recipientCount} recipients (not sent)`]);
    const phones = db.prepare("SELECT phone FROM landlords WHERE phone IS NOT NULL AND phone <> ''").all().map((r) => r.phone);
    const emails = db.prepare("SELECT email FROM landlords WHERE email IS NOT NULL AND email <> ''").all().map((r) => r.email);
    assert.ok(phones.length > 0 && emails.length > 0);
    const logged = sb.output().split('\n').filter((l) => l.includes('broadcast ')).join('\n');
    for (const p of phones) assert.ok(!logged.includes(p), 'a phone number reached the log');
    for (const e of emails) assert.ok(!logged.includes(e), 'an e-mail address reached the log');
    // No notification for a broadcast without push.
    assert.equal(count('SELECT COUNT(*) AS n FROM notifications WHERE data LIKE ?', `%"broadcastId":${id}}%`), 0);
  });
});
