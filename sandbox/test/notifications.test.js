'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');

const BASES = { admin: '/api/agent/notifications', landlord: '/api/landlord/notifications', tenant: '/api/tenant/notifications' };
const CATEGORY_COUNT = { admin: 9, landlord: 5, tenant: 6 };

let sb;
const sessions = {};
before(async () => {
  let started;
  ({ sb, ...started } = await startSignedIn(Object.keys(BASES)));
  Object.assign(sessions, started);
});
after(() => sb.stop());

const call = (name, method, path, body) => request(sb, method, BASES[name] + path, { token: sessions[name].accessToken, body });

describe('notification inbox', () => {
  it('serves each portal on its own base path only', async () => {
    for (const [name, base] of Object.entries(BASES)) {
      const res = await call(name, 'GET', '?page=1&limit=5&unreadOnly=false');
      assert.equal(res.status, 200, name);
      assert.deepEqual(Object.keys(res.body.data), ['items', 'pagination', 'metadata']);
      for (const [other, otherBase] of Object.entries(BASES)) {
        if (other === name) continue;
        assert.equal((await request(sb, 'GET', otherBase, { token: sessions[name].accessToken })).status, 403, `${name} on ${otherBase}`);
      }
      assert.equal((await request(sb, 'GET', base)).status, 401);
    }
  });

  it('pages the rows newest first with the unread count', async () => {
    const first = (await call('admin', 'GET', '?page=1&limit=2&unreadOnly=false')).body.data;
    assert.equal(first.items.length, 2);
    assert.deepEqual(first.pagination, { page: 1, limit: 2, total: 48, totalPages: 24 });
    assert.equal(first.metadata.unreadCount, 30);
    const row = first.items[0];
    assert.deepEqual(Object.keys(row), ['dispatchDetailId', 'dispatchId', 'eventType', 'notification', 'data', 'createdAt', 'isRead', 'readAt']);
    assert.ok(Number.isInteger(row.dispatchDetailId));
    assert.ok(Date.parse(first.items[0].createdAt) >= Date.parse(first.items[1].createdAt));
    const unread = (await call('admin', 'GET', '?page=1&limit=1&unreadOnly=true')).body.data;
    assert.equal(unread.pagination.total, 30);
    assert.equal(unread.items[0].isRead, false);
    assert.equal((await call('admin', 'GET', '?limit=0')).status, 422);
  });

  it('marks one row and then all rows read, refusing rows of other users', async () => {
    const rows = (await call('tenant', 'GET', '?page=1&limit=10')).body.data.items;
    const target = rows.find((r) => !r.isRead);
    const marked = await call('tenant', 'PATCH', `/${target.dispatchDetailId}/read`);
    assert.equal(marked.status, 200);
    assert.equal(marked.body.data.isRead, true);
    assert.equal((await call('tenant', 'GET', '?limit=1&unreadOnly=true')).body.data.metadata.unreadCount, 4);

    const adminRow = (await call('admin', 'GET', '?limit=1')).body.data.items[0];
    assert.equal((await call('tenant', 'PATCH', `/${adminRow.dispatchDetailId}/read`)).status, 404);
    assert.equal((await call('tenant', 'PATCH', '/abc/read')).status, 400);

    const all = await call('landlord', 'PATCH', '/read-all');
    assert.equal(all.status, 200);
    assert.equal(all.body.data.updated, 5);
    assert.equal((await call('landlord', 'GET', '?limit=5')).body.data.metadata.unreadCount, 0);
  });

  it('gives every demo account an inbox to page through', async () => {
    const kinds = new Set();
    let replies = 0;
    for (let page = 1; page <= 3; page += 1) {
      const data = (await call('admin', 'GET', `?page=${page}&limit=20`)).body.data;
      assert.equal(data.pagination.total, 48);
      assert.equal(data.pagination.totalPages, 3);
      for (const row of data.items) {
        kinds.add(row.eventType);
        if (row.eventType === 'support_ticket_reply') {
          replies += 1;
          assert.ok(Number.isInteger(row.data.ticketId));
        }
      }
    }
    assert.equal(replies, 3);
    assert.ok(kinds.size >= 27, `${kinds.size} kinds`);
    for (const name of ['landlord', 'tenant']) {
      assert.equal((await call(name, 'GET', '?page=1&limit=5')).body.data.pagination.total, 12, name);
    }
  });

  it('answers an unknown device token with 404', async () => {
    const res = await call('tenant', 'DELETE', '/tokens/not-registered');
    assert.equal(res.status, 404);
    assert.equal(res.body.success, false);
  });
});

describe('notification preferences', () => {
  it('answers the categories of each account type per channel, with the stored switches', async () => {
    for (const name of Object.keys(BASES)) {
      for (const channel of ['push', 'email', 'sms']) {
        const res = await call(name, 'GET', `/preferences?channel=${channel}`);
        assert.equal(res.status, 200);
        const prefs = res.body.data.preferences;
        assert.equal(Object.keys(prefs).length, CATEGORY_COUNT[name], `${name} ${channel}`);
        assert.ok(Object.values(prefs).every((x) => typeof x === 'boolean'));
      }
    }
    assert.equal((await call('admin', 'GET', '/preferences?channel=email')).body.data.preferences.system_and_broadcasts, false);
    assert.equal((await call('tenant', 'GET', '/preferences?channel=sms')).body.data.preferences.billing_reminders, false);
  });

  it('stores a whole channel map and answers it back', async () => {
    const current = (await call('admin', 'GET', '/preferences?channel=email')).body.data.preferences;
    const next = { ...current, tenant_management: false, system_and_broadcasts: true };
    const res = await call('admin', 'PUT', '/preferences', { channel: 'email', preferences: next });
    assert.equal(res.status, 200);
    assert.deepEqual(res.body.data.preferences, next);
    assert.deepEqual((await call('admin', 'GET', '/preferences?channel=email')).body.data.preferences, next);
    // Other channels are untouched.
    assert.equal((await call('admin', 'GET', '/preferences?channel=push')).body.data.preferences.tenant_management, true);
  });

  it('refuses unknown channels, categories of another account type and non-flag values', async () => {
    const cases = [
      ['GET', '/preferences', undefined, 422],
      ['GET', '/preferences?channel=fax', undefined, 422],
      ['PUT', '/preferences', { channel: 'push' }, 400],
      ['PUT', '/preferences', { channel: 'push', preferences: { billing_reminders: false } }, 422],
      ['PUT', '/preferences', { channel: 'push', preferences: { settlements: 'false' } }, 422],
      ['PUT', '/preferences', { channel: 'pigeon', preferences: {} }, 422],
    ];
    for (const [method, path, body, status] of cases) {
      const res = await call('landlord', method, path, body);
      assert.equal(res.status, status, `${method} ${path} ${JSON.stringify(body)}`);
      assert.equal(res.body.success, false);
    }
  });
});
