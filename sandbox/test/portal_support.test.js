'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { io } = require('socket.io-client');
const { request, startSignedIn } = require('./helpers');

let sb;
let admin;
let tenant;
let landlord;
before(async () => { ({ sb, admin, tenant, landlord } = await startSignedIn(['admin', 'tenant', 'landlord'])); });
after(() => sb.stop());

const PORTALS = [
  { name: 'landlord', base: '/api/landlord/support', who: () => landlord, other: () => tenant, closed: ['resolved', 'rejected'], open: ['closed', 'pending'] },
  { name: 'tenant', base: '/api/tenant/support', who: () => tenant, other: () => landlord, closed: ['closed', 'resolved'], open: ['rejected', 'in_review'] },
];
const call = (method, path, body, token) => request(sb, method, path, { body, token });
const list = async (p, query = '') => {
  const res = await call('GET', `${p.base}${query}`, undefined, p.who().accessToken);
  assert.equal(res.status, 200, res.text);
  return res.body.data;
};
const every = async (p, query = '') => (await list(p, `?limit=100${query}`)).data;

function next(socket, event) {
  return new Promise((resolve, reject) => {
    const t = setTimeout(() => reject(new Error(`no ${event}`)), 5000);
    socket.once(event, (payload) => { clearTimeout(t); resolve(payload); });
  });
}
const open = (token) => io(sb.url, { path: '/socket.io', transports: ['websocket'], auth: { token }, reconnection: false, forceNew: true });
const connected = (socket) => new Promise((resolve, reject) => { socket.once('connect', () => resolve(socket)); socket.once('connect_error', reject); });

for (const p of PORTALS) {
  describe(`${p.name} support tickets`, () => {
    it('is for its own account type only', async () => {
      assert.equal((await call('GET', p.base, undefined, null)).status, 401);
      for (const who of [admin, p.other()]) assert.equal((await call('GET', p.base, undefined, who.accessToken)).status, 403);
    });

    it('pages the caller\'s 14 tickets five at a time, newest first, in every status', async () => {
      const one = await list(p, '?page=1&limit=5');
      assert.deepEqual(one.pagination, { page: 1, limit: 5, total: 14, totalPages: 3 });
      const three = await list(p, '?page=3&limit=5');
      assert.equal(three.data.length, 4);
      const all = await every(p);
      assert.equal(all.length, 14);
      assert.equal(new Set(all.map((r) => r.id)).size, 14);
      const times = all.map((r) => r.created_at);
      assert.deepEqual(times, [...times].sort().reverse());
      for (const key of ['id', 'ticket_code', 'subject', 'status', 'priority', 'messages_count', 'created_at', 'updated_at', 'last_message_at']) {
        assert.ok(key in all[0], key);
      }
      assert.ok(all.every((r) => r.request_type || r.category));
      for (const s of ['pending', 'in_review', 'resolved', 'rejected', 'closed', 'in_progress']) assert.ok(all.some((r) => r.status === s), s);
      assert.ok(all.some((r) => r.messages_count === 0));
      assert.ok(all.every((r) => r.user_type === p.name));
      assert.equal((await call('GET', `${p.base}?limit=101`, undefined, p.who().accessToken)).status, 422);
      assert.equal((await call('GET', `${p.base}?limit=0`, undefined, p.who().accessToken)).status, 422);
    });

    it('filters by status, priority and category and searches subject and code', async () => {
      for (const r of await every(p, '&status=pending')) assert.equal(r.status, 'pending');
      for (const r of await every(p, '&priority=urgent')) assert.equal(r.priority, 'urgent');
      const disputes = await every(p, '&category=dispute');
      assert.ok(disputes.length > 0 && disputes.every((r) => (r.request_type || r.category) === 'dispute'));
      const all = await every(p);
      const found = await every(p, `&search=${encodeURIComponent(all[2].ticket_code)}`);
      assert.deepEqual(found.map((r) => r.id), [all[2].id]);
      assert.equal((await call('GET', `${p.base}?status=nonsense`, undefined, p.who().accessToken)).status, 422);
    });

    it('reads a ticket with its thread, 400 for a bad id and 404 for someone else\'s', async () => {
      const all = await every(p);
      const withThread = all.find((r) => r.messages_count > 1);
      const res = await call('GET', `${p.base}/${withThread.id}`, undefined, p.who().accessToken);
      assert.equal(res.status, 200, res.text);
      const t = res.body.data;
      for (const key of ['subject', 'ticket_code', 'id', 'status', 'priority', 'description', 'created_at', 'updated_at', 'resolved_at', 'closed_at',
        'user_type', 'tenant_name', 'landlord_name', 'last_replied_at', 'messages_count']) assert.ok(key in t, key);
      assert.ok(Array.isArray(t.messages) && t.messages.length === t.messages_count);
      assert.equal((await call('GET', `${p.base}/abc`, undefined, p.who().accessToken)).status, 400);
      const queue = (await call('GET', '/api/agent/tenant-support?limit=100', undefined, admin.accessToken)).body.data.data;
      const foreign = queue.find((r) => !all.some((mine) => mine.id === r.id));
      assert.equal((await call('GET', `${p.base}/${foreign.id}`, undefined, p.who().accessToken)).status, 404);
      assert.equal((await call('POST', `${p.base}/${foreign.id}/reply`, { message: 'Hi' }, p.who().accessToken)).status, 404);
    });

    it('creates a ticket that the agency sees, checking every field', async () => {
      const token = p.who().accessToken;
      const good = { subject: '  Gate remote lost  ', description: 'Please issue a new remote.', request_type: 'other', priority: 'low' };
      for (const [bad, status] of [
        [{ ...good, subject: ' ' }, 400], [{ ...good, subject: 'x'.repeat(191) }, 422], [{ ...good, description: '' }, 400],
        [{ ...good, description: 'x'.repeat(5001) }, 422], [{ ...good, request_type: 'billing' }, 422], [{ ...good, priority: 'critical' }, 422],
      ]) assert.equal((await call('POST', p.base, bad, token)).status, status, JSON.stringify(bad).slice(0, 80));
      assert.equal((await call('POST', p.base, { ...good, subject: 'x'.repeat(190) }, token)).status, 201);
      const res = await call('POST', p.base, good, token);
      assert.equal(res.status, 201, res.text);
      assert.equal(res.body.data.subject, 'Gate remote lost');
      assert.equal(res.body.data.status, 'pending');
      const queue = (await call('GET', '/api/agent/tenant-support?search=Gate%20remote%20lost', undefined, admin.accessToken)).body.data.data;
      assert.ok(queue.some((r) => r.id === res.body.data.id && r.user_type === p.name));
      const mine = await list(p, '?page=1&limit=5');
      assert.equal(mine.data[0].id, res.body.data.id);
    });

    it('takes a reply, pushes it to the agency\'s staff and refuses it where the composer is closed', async () => {
      const all = await every(p);
      const openTicket = all.find((r) => p.open.includes(r.status));
      const socket = await connected(open(admin.accessToken));
      try {
        const pushed = next(socket, 'support_ticket_message:new');
        const res = await call('POST', `${p.base}/${openTicket.id}/reply`, { message: '  Thank you  ', attachments: null }, p.who().accessToken);
        assert.equal(res.status, 200, res.text);
        assert.equal(res.body.data.message, 'Thank you');
        assert.equal(res.body.data.sender_type, p.name);
        const event = await pushed;
        assert.equal(event.ticketId, openTicket.id);
        assert.equal(event.message.message, 'Thank you');
      } finally {
        socket.close();
      }
      for (const s of p.closed) {
        const shut = all.find((r) => r.status === s);
        assert.equal((await call('POST', `${p.base}/${shut.id}/reply`, { message: 'Hello' }, p.who().accessToken)).status, 422, s);
      }
      assert.equal((await call('POST', `${p.base}/${openTicket.id}/reply`, { message: 'x'.repeat(5001) }, p.who().accessToken)).status, 422);
      assert.equal((await call('POST', `${p.base}/${openTicket.id}/reply`, { message: '   ' }, p.who().accessToken)).status, 400);
    });
  });
}

describe('the tenant\'s legacy ticket', () => {
  it('keeps its thread under metadata.messages', async () => {
    const all = await every(PORTALS[1]);
    const legacy = all.find((r) => r.subject === 'Old request about the lift');
    assert.equal(legacy.messages_count, 2);
    const t = (await call('GET', `/api/tenant/support/${legacy.id}`, undefined, tenant.accessToken)).body.data;
    assert.equal(t.messages, undefined);
    assert.equal(t.metadata.messages.length, 2);
  });
});
