'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { io } = require('socket.io-client');
const { request, startSignedIn } = require('./helpers');

const BASE = '/api/agent/tenant-support';
let sb;
let admin;
let tenant;
let landlord;
before(async () => { ({ sb, admin, tenant, landlord } = await startSignedIn(['admin', 'tenant', 'landlord'])); });
after(() => sb.stop());

const call = (method, path, body, token = admin.accessToken) => request(sb, method, path, { body, token });
const list = async (query = '') => {
  const res = await call('GET', `${BASE}${query}`);
  assert.equal(res.status, 200, res.text);
  return res.body.data;
};
const every = async (query = '') => {
  const first = await list(`?limit=100${query}`);
  let rows = first.data;
  for (let p = 2; p <= first.pagination.totalPages; p += 1) rows = rows.concat((await list(`?limit=100&page=${p}${query}`)).data);
  return rows;
};
const staffIds = async () => {
  const res = await call('GET', '/api/agent/staff?dropdown=true');
  assert.equal(res.status, 200, res.text);
  const rows = Array.isArray(res.body.data) ? res.body.data : res.body.data.data;
  return rows.filter((s) => s.status === undefined || s.status === 'active').map((s) => s.id);
};
const unassigned = async () => (await every()).find((r) => r.assigned_to_staff_id === null && r.status === 'pending');

function connected(socket) {
  return new Promise((resolve, reject) => {
    socket.once('connect', () => resolve(socket));
    socket.once('connect_error', reject);
  });
}
function next(socket, event) {
  return new Promise((resolve, reject) => {
    const t = setTimeout(() => reject(new Error(`no ${event}`)), 5000);
    socket.once(event, (payload) => { clearTimeout(t); resolve(payload); });
  });
}
const open = (token) => io(sb.url, { path: '/socket.io', transports: ['websocket'], auth: { token }, reconnection: false, forceNew: true });

describe('support queue access', () => {
  it('is for agent staff only', async () => {
    assert.equal((await call('GET', BASE, undefined, null)).status, 401);
    for (const who of [tenant, landlord]) assert.equal((await call('GET', BASE, undefined, who.accessToken)).status, 403);
  });

  it('answers 400 for an id that is no whole number and 404 for one it does not hold', async () => {
    assert.equal((await call('GET', `${BASE}/abc`)).status, 400);
    assert.equal((await call('GET', `${BASE}/7.5`)).status, 400);
    assert.equal((await call('GET', `${BASE}/999999`)).status, 404);
    assert.equal((await call('POST', `${BASE}/999999/reply`, { message: 'Hi', attachments: null })).status, 404);
  });
});

describe('support queue', () => {
  it('pages newest first with integers and UTC times', async () => {
    const one = await list('?page=1&limit=5');
    assert.deepEqual(Object.keys(one.pagination).sort(), ['limit', 'page', 'total', 'totalPages']);
    assert.ok(one.pagination.total >= 48);
    assert.equal(one.data.length, 5);
    const two = await list('?page=2&limit=5');
    const ids = new Set(one.data.map((r) => r.id));
    assert.ok(two.data.every((r) => !ids.has(r.id)));
    const row = one.data[0];
    for (const key of ['id', 'user_type', 'ticket_code', 'subject', 'status', 'created_at', 'assigned_to_staff_id', 'tenant_name', 'landlord_name']) {
      assert.ok(key in row, key);
    }
    assert.ok(Number.isInteger(row.id) && Number.isInteger(row.messages_count));
    assert.match(row.created_at, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
    const times = [...one.data, ...two.data].map((r) => r.created_at);
    assert.deepEqual(times, [...times].sort().reverse());
    assert.equal((await call('GET', `${BASE}?limit=0`)).status, 422);
    assert.equal((await call('GET', `${BASE}?limit=101`)).status, 422);
  });

  it('filters by status, type, user type and a search', async () => {
    const rows = await every();
    const statuses = new Set(rows.map((r) => r.status));
    for (const s of ['pending', 'in_review', 'resolved', 'rejected', 'closed', 'in_progress']) assert.ok(statuses.has(s), s);
    assert.ok(rows.some((r) => r.request_type === null && r.category));
    assert.ok(rows.some((r) => r.assigned_to_staff_id) && rows.some((r) => !r.assigned_to_staff_id));
    for (const [key, value] of [['status', 'in_review'], ['request_type', 'relocation'], ['user_type', 'landlord']]) {
      const some = await every(`&${key}=${value}`);
      assert.ok(some.length > 0, key);
      assert.ok(some.every((r) => r[key] === value), key);
    }
    const found = await every(`&search=${encodeURIComponent('Westlands Court C7')}`);
    assert.ok(found.some((r) => r.tenant_name === 'Grace Achieng'));
    const peter = await every(`&search=${encodeURIComponent('Peter Kamau')}`);
    assert.ok(peter.some((r) => /Kilimani Heights/.test(r.subject)) && peter.some((r) => /Westlands Court/.test(r.subject)));
    assert.equal((await every('&search=%25')).length, 0);
    assert.equal((await call('GET', `${BASE}?status=open`)).status, 422);
  });

  it('reads one ticket whole', async () => {
    const rows = await every();
    const withThread = rows.find((r) => r.messages_count > 2);
    const res = await call('GET', `${BASE}/${withThread.id}`);
    assert.equal(res.status, 200);
    const t = res.body.data;
    assert.equal(t.messages.length, t.messages_count);
    assert.ok(Array.isArray(t.assignment_history));
    assert.ok(t.messages.every((m) => m.message && m.sender_type && m.created_at));
    const reassigned = [];
    for (const r of rows.filter((x) => x.assigned_to_staff_id).slice(0, 20)) {
      const h = (await call('GET', `${BASE}/${r.id}`)).body.data.assignment_history;
      if (h.length > 1) reassigned.push(h);
    }
    assert.ok(reassigned.length > 0);
    assert.equal(reassigned[0][1].from_staff_id, reassigned[0][0].to_staff_id);
  });
});

describe('support changes', () => {
  it('assigns and reassigns only within their rules', async () => {
    const ticket = await unassigned();
    const [first, second] = await staffIds();
    const url = `${BASE}/${ticket.id}`;
    assert.equal((await call('PATCH', `${url}/reassign`, { assigned_to_staff_id: first })).status, 422); // not assigned yet
    assert.equal((await call('POST', `${url}/assign`, { assigned_to_staff_id: 'x' })).status, 422);
    assert.equal((await call('POST', `${url}/assign`, {})).status, 422);
    assert.equal((await call('POST', `${url}/assign`, { assigned_to_staff_id: 999999 })).status, 422);
    const done = await call('POST', `${url}/assign`, { assigned_to_staff_id: String(first), assignment_notes: '  Call her  ' });
    assert.equal(done.status, 200, done.text);
    assert.equal(done.body.data.assigned_to_staff_id, first);
    assert.equal(done.body.data.assignment_notes, 'Call her');
    assert.equal((await call('POST', `${url}/assign`, { assigned_to_staff_id: second })).status, 422); // already assigned
    assert.equal((await call('PATCH', `${url}/reassign`, { assigned_to_staff_id: first })).status, 422); // the same person
    const moved = await call('PATCH', `${url}/reassign`, { assigned_to_staff_id: second, assignment_notes: null });
    assert.equal(moved.status, 200, moved.text);
    const history = moved.body.data.assignment_history;
    assert.equal(history.length, 2);
    assert.equal(history[1].from_staff_id, first);
    assert.equal(history[1].to_staff_id, second);
  });

  it('sets a status, with notes when resolving', async () => {
    const ticket = await unassigned();
    const url = `${BASE}/${ticket.id}`;
    assert.equal((await call('PATCH', url, { status: 'closed' })).status, 422);
    assert.equal((await call('PATCH', url, { status: 'resolved', resolution_notes: '   ' })).status, 422);
    assert.equal((await call('PATCH', url, {})).status, 422);
    const review = await call('PATCH', url, { status: 'in_review', resolution_notes: '' });
    assert.equal(review.status, 200);
    assert.equal(review.body.data.resolved_at, null);
    const resolved = await call('PATCH', url, { status: 'resolved', resolution_notes: 'Refunded KES 45,000' });
    assert.equal(resolved.status, 200);
    assert.equal(resolved.body.data.status, 'resolved');
    assert.ok(resolved.body.data.resolved_at);
  });

  it('stores a reply and pushes it to the requester', async () => {
    const grace = (await every('&search=Grace%20Achieng')).find((r) => r.tenant_name === 'Grace Achieng');
    const url = `${BASE}/${grace.id}/reply`;
    assert.equal((await call('POST', url, { message: '   ', attachments: null })).status, 400);
    assert.equal((await call('POST', url, { message: 'x'.repeat(5001), attachments: null })).status, 422);
    const socket = await connected(open(tenant.accessToken));
    try {
      const pushed = next(socket, 'support_ticket_message:new');
      const notified = next(socket, 'notification:new');
      const res = await call('POST', url, { message: `  ${'y'.repeat(4990)} Done  `, attachments: null });
      assert.equal(res.status, 200, res.text);
      const event = await pushed;
      assert.equal(event.ticketId, grace.id);
      assert.deepEqual(Object.keys(event.message).sort(), ['created_at', 'id', 'message', 'sender_name', 'sender_type']);
      assert.equal(event.message.sender_type, 'staff');
      assert.ok(event.message.message.endsWith('Done') && !event.message.message.startsWith(' '));
      const note = await notified;
      assert.equal(note.eventType, 'support_ticket_reply');
      assert.deepEqual(note.data, { ticketId: grace.id });
      const after = (await call('GET', `${BASE}/${grace.id}`)).body.data;
      assert.equal(after.last_replied_at, event.message.created_at);
      assert.equal(after.messages.at(-1).id, event.message.id);
    } finally {
      socket.close();
    }
  });

  it('takes a requester reply from the development route and pushes it to the staff', async () => {
    const ticket = (await every())[0];
    const socket = await connected(open(admin.accessToken));
    try {
      const pushed = next(socket, 'support_ticket_message:new');
      const res = await request(sb, 'POST', '/__sandbox/support/requester-reply', { body: { ticketId: ticket.id, message: 'Any update?' } });
      assert.equal(res.status, 201, res.text);
      const event = await pushed;
      assert.equal(event.ticketId, ticket.id);
      assert.equal(event.message.sender_type, ticket.user_type);
      assert.equal(event.message.message, 'Any update?');
    } finally {
      socket.close();
    }
  });
});
