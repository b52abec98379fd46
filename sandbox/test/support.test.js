'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');

let sb;
const sessions = {};
before(async () => {
  let started;
  ({ sb, ...started } = await startSignedIn(['admin', 'landlord', 'tenant']));
  Object.assign(sessions, started);
});
after(() => sb.stop());

describe('help desk', () => {
  it('gives every account type the agency contacts and only its own tickets', async () => {
    for (const name of Object.keys(sessions)) {
      const res = await request(sb, 'GET', '/api/agent/support/data', { token: sessions[name].accessToken });
      assert.equal(res.status, 200, name);
      const { contacts, tickets } = res.body.data;
      assert.deepEqual(contacts.map((c) => c.department), ['Customer Support', 'Billing', 'Technical Support']);
      assert.ok(contacts.every((c) => c.contact_email.includes('@')));
      assert.ok(tickets.length > 0);
      for (const t of tickets) {
        assert.match(t.ticket_number, /^HD-\d{4}-\d{4}$/);
        assert.ok(['low', 'medium', 'high', 'urgent'].includes(t.priority));
      }
    }
    const admin = (await request(sb, 'GET', '/api/agent/support/data', { token: sessions.admin.accessToken })).body.data.tickets;
    const tenant = (await request(sb, 'GET', '/api/agent/support/data', { token: sessions.tenant.accessToken })).body.data.tickets;
    assert.equal(admin.length, 2);
    assert.ok(!tenant.some((t) => admin.some((a) => a.id === t.id)));
    assert.equal((await request(sb, 'GET', '/api/agent/support/data')).status, 401);
  });

  it('lists the general contacts', async () => {
    const res = await request(sb, 'GET', '/api/global/support/contacts', { token: sessions.tenant.accessToken });
    assert.equal(res.status, 200);
    assert.ok(Array.isArray(res.body.data));
    assert.equal(res.body.data[0].department, 'Zandrell Help Desk');
  });

  it('creates a ticket, lists it first and notifies its author', async () => {
    const token = sessions.landlord.accessToken;
    const body = { subject: '  Water meter readings  ', description: 'The readings for March look doubled.', department: 'Billing', priority: 'high' };
    const res = await request(sb, 'POST', '/api/agent/support/tickets', { token, body });
    assert.equal(res.status, 201);
    assert.equal(res.body.message, 'Support ticket created successfully. We will get back to you soon.');
    assert.equal(res.body.data.subject, 'Water meter readings');
    assert.equal(res.body.data.status, 'open');
    const tickets = (await request(sb, 'GET', '/api/agent/support/data', { token })).body.data.tickets;
    assert.equal(tickets[0].id, res.body.data.id);
    const inbox = (await request(sb, 'GET', '/api/landlord/notifications?page=1&limit=1', { token })).body.data.items[0];
    assert.equal(inbox.eventType, 'helpdesk_ticket_created');
    assert.match(inbox.notification.body, new RegExp(res.body.data.ticket_number));

    const plain = await request(sb, 'POST', '/api/agent/support/tickets', { token, body: { subject: 'No department', description: 'Sent without a department.', priority: 'low' } });
    assert.equal(plain.status, 201);
    assert.equal(plain.body.data.department, null);
  });

  it('refuses incomplete or invalid tickets', async () => {
    const good = { subject: 'Receipt missing', description: 'My receipt for April is missing.', priority: 'medium' };
    const cases = [
      [{ subject: undefined }, 400, 'Subject is required'],
      [{ subject: 'x'.repeat(191) }, 422, 'Subject must not exceed 190 characters'],
      [{ description: '   ' }, 400, 'Description is required'],
      [{ description: ' too short ' }, 422, 'Description must be at least 10 characters'],
      [{ priority: 'critical' }, 422, 'priority must be one of: low, medium, high, urgent'],
      [{ department: 'Legal' }, 422, 'Unknown department'],
    ];
    for (const [change, status, message] of cases) {
      const res = await request(sb, 'POST', '/api/agent/support/tickets', { token: sessions.tenant.accessToken, body: { ...good, ...change } });
      assert.equal(res.status, status, JSON.stringify(change));
      assert.deepEqual(res.body, { success: false, message });
    }
    assert.equal((await request(sb, 'POST', '/api/agent/support/tickets', { body: good })).status, 401);
  });
});
