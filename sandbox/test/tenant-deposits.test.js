'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');
const { openDatabase } = require('../db');

let sb;
const s = {};
before(async () => {
  let started;
  ({ sb, ...started } = await startSignedIn(['tenant', 'admin', 'landlord']));
  Object.assign(s, started);
});
after(() => sb.stop());

const get = (path, name = 'tenant') => request(sb, 'GET', `/api/tenant${path}`, { token: s[name].accessToken });
const post = (body, name = 'tenant') => request(sb, 'POST', '/api/tenant/deposits/me/refund-requests', { body, token: s[name].accessToken });
const data = async (path) => {
  const res = await get(path);
  assert.equal(res.status, 200, `${path}: ${res.text}`);
  return res.body.data;
};
const onDb = (fn) => {
  const db = openDatabase(sb.dbPath);
  try { return fn(db); } finally { db.close(); }
};
const graceLease = () => onDb((db) => db.prepare(`SELECT le.* FROM leases le JOIN tenants t ON t.id = le.tenant_id
  JOIN users u ON u.id = t.user_id WHERE u.email = 'grace.achieng@makaohomes.co.ke' AND le.status = 'active' ORDER BY le.id`).get());

describe('tenant deposits', () => {
  it('answers the tenant only', async () => {
    for (const path of ['/deposits/me/summary', '/deposits/me/transactions']) {
      assert.equal((await request(sb, 'GET', `/api/tenant${path}`)).status, 401, path);
      assert.equal((await get(path, 'admin')).status, 403, path);
      assert.equal((await get(path, 'landlord')).status, 403, path);
    }
    assert.equal((await post({ lease_id: 1, reason: 'x', requested_amount: 1 }, 'admin')).status, 403);
    assert.equal((await post({ lease_id: 1, reason: 'x', requested_amount: 1 }, 'landlord')).status, 403);
  });

  it('pages the deposit records with the totals of all of them', async () => {
    const first = await data('/deposits/me/summary?page=1&limit=5');
    assert.deepEqual(first.pagination, { total: 8, page: 1, limit: 5 });
    assert.equal(first.data.length, 5);
    const second = await data('/deposits/me/summary?page=2&limit=5');
    assert.equal(second.data.length, 3);
    const rows = [...first.data, ...second.data];
    assert.deepEqual([...new Set(rows.map((r) => r.deposit_type))].sort(), ['electricity', 'key', 'parking', 'security', 'water']);
    // Seven of her flat's, and her shop's security deposit, paid when she took it this month.
    const place = (r) => `${r.lease_code} ${r.property_name} ${r.unit_label}`;
    const shop = rows.filter((r) => place(r) !== 'LSE-2024-0234 Westlands Court C7');
    assert.equal(rows.length - shop.length, 7);
    assert.deepEqual(shop.map((r) => [r.property_name, r.unit_label, r.deposit_type, r.status]),
      [['Ruaka Apartments 4', 'D1', 'security', 'paid']]);
    assert.match(shop[0].lease_code, /^LSE-\d{4}-\d{4}$/);
    // Some amounts travel as their text, one as a text that is no number.
    assert.equal(typeof rows[0].required_amount, 'string');
    assert.equal(rows[0].total_tenant_balance, 'n/a');
    const held = rows.reduce((sum, r) => sum + r.held_deposit, 0);
    const unpaid = rows.reduce((sum, r) => sum + r.unpaid_balance, 0);
    assert.equal(Number(first.summary.total_held), held);
    assert.equal(first.summary.total_unpaid, unpaid);
    const statuses = rows.map((r) => r.status);
    for (const st of ['paid', 'partial_refund', 'deducted', 'unpaid', 'partially_paid']) assert.ok(statuses.includes(st), st);
    const refunded = rows.find((r) => r.status === 'partial_refund');
    assert.equal(refunded.held_deposit, refunded.paid_amount - refunded.refunded_amount);
    // What was kept back from a refund stays held, as on the deposits desk.
    const deducted = rows.find((r) => r.status === 'deducted');
    assert.equal(deducted.held_deposit, deducted.deducted_amount);
  });

  it('pages, filters and searches the deposit movements', async () => {
    const first = await data('/deposits/me/transactions?page=1&limit=5');
    assert.equal(first.data.length, 5);
    // Her shop's deposit adds its charge and its payment.
    assert.equal(first.pagination.total, 42);
    const all = (await data('/deposits/me/transactions?page=1&limit=100')).data;
    assert.equal(all.length, first.pagination.total);
    const types = new Set(all.map((r) => r.transaction_type));
    for (const type of ['charge', 'payment', 'refund', 'adjustment']) assert.ok(types.has(type), type);
    assert.ok(all.some((r) => r.status === undefined), 'some rows come without a status');
    assert.ok(all.some((r) => r.currency === undefined), 'some rows come without a currency');
    assert.ok(all.every((r) => r.balance === undefined && r.balance_after !== undefined));
    assert.ok(all.some((r) => typeof r.amount === 'string'), 'some amounts as text');

    const refunds = await data('/deposits/me/transactions?page=1&limit=5&status=partial_refund');
    assert.ok(refunds.data.length > 0);
    assert.ok(refunds.data.every((r) => r.transaction_type === 'refund' || r.transaction_type === 'credit'));
    const deducted = await data('/deposits/me/transactions?status=deducted');
    assert.deepEqual(deducted.data.map((r) => r.transaction_type), ['refund']);
    assert.equal((await get('/deposits/me/transactions?status=nonsense')).status, 422);

    const payment = all.find((r) => r.transaction_type === 'payment');
    const found = await data(`/deposits/me/transactions?search=${encodeURIComponent(payment.reference_number.slice(2, 8).toLowerCase())}`);
    assert.ok(found.data.some((r) => r.id === payment.id));
    const byNote = await data('/deposits/me/transactions?search=instalment%201%20of');
    assert.ok(byNote.data.length > 0 && byNote.data.every((r) => r.notes.includes('instalment 1 of')));
    // The user's own % and _ are taken literally.
    assert.equal((await data('/deposits/me/transactions?search=%25')).pagination.total, 0);
  });

  it('refuses a blank reason, another tenant\'s or an inactive lease, a pending one and an amount it cannot pay', async () => {
    const lease = graceLease();
    const other = onDb((db) => db.prepare('SELECT id FROM leases WHERE tenant_id <> ? ORDER BY id LIMIT 1').get(lease.tenant_id));
    const cases = [
      [{ lease_id: lease.id, requested_amount: 1000 }, 400],
      [{ lease_id: lease.id, requested_amount: 1000, reason: '   ' }, 400],
      [{ lease_id: other.id, requested_amount: 1000, reason: 'Moving' }, 422, 'Lease not found'],
      [{ lease_id: lease.id, requested_amount: 1000, reason: 'Moving' }, 422, 'A vacate and refund request for this lease is already pending'],
    ];
    for (const [body, status, message] of cases) {
      const res = await post(body);
      assert.equal(res.status, status, JSON.stringify(body));
      if (message) assert.equal(res.body.message, message);
    }
    // With the seeded request rejected, amounts and an inactive lease are checked.
    const pending = onDb((db) => db.prepare("SELECT id FROM deposit_refund_requests WHERE lease_id = ? AND status = 'pending'").get(lease.id));
    const reject = await request(sb, 'PATCH', `/api/agent/deposits/refund-requests/${pending.id}`,
      { body: { status: 'rejected' }, token: s.admin.accessToken });
    assert.equal(reject.status, 200, reject.text);
    for (const amount of [-1, 10000000]) {
      const res = await post({ lease_id: lease.id, requested_amount: amount, reason: 'Moving' });
      assert.equal(res.status, 422, String(amount));
    }
    onDb((db) => db.prepare("UPDATE leases SET status = 'expired' WHERE id = ?").run(lease.id));
    try {
      const res = await post({ lease_id: lease.id, requested_amount: 1000, reason: 'Moving' });
      assert.equal(res.status, 422);
      assert.equal(res.body.message, 'Lease not found');
    } finally {
      onDb((db) => db.prepare("UPDATE leases SET status = 'active' WHERE id = ?").run(lease.id));
    }
  });

  it('puts the request in the agency\'s refund desk and tells its staff', async () => {
    const lease = graceLease();
    onDb((db) => db.prepare("UPDATE deposit_refund_requests SET status = 'rejected' WHERE lease_id = ? AND status = 'pending'").run(lease.id));
    const res = await post({ lease_id: String(lease.id), requested_amount: 83500, reason: '  Lease ending, clearing by 30th Nov  ' });
    assert.equal(res.status, 201, res.text);
    assert.equal(res.body.success, true);
    const made = res.body.data;
    assert.deepEqual({ ...made, id: 0 }, { id: 0, status: 'pending', lease_id: lease.id, requested_amount: 83500 });
    const desk = await request(sb, 'GET', `/api/agent/deposits/refund-requests?status=pending&lease_id=${lease.id}`,
      { token: s.admin.accessToken });
    assert.equal(desk.status, 200, desk.text);
    const row = desk.body.items.find((r) => r.id === made.id);
    assert.ok(row, 'the desk lists it');
    assert.equal(row.reason, 'Lease ending, clearing by 30th Nov');
    assert.equal(row.source_type, 'refund_request');
    const note = onDb((db) => db.prepare("SELECT * FROM notifications WHERE event_type = 'deposit_refund_requested' ORDER BY id DESC LIMIT 1").get());
    assert.ok(note);
    assert.equal(JSON.parse(note.data).refund_request_id, made.id);
    const again = await post({ lease_id: lease.id, requested_amount: 83500, reason: 'Again' });
    assert.equal(again.status, 422);
  });
});
