'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const Database = require('better-sqlite3');
const { request, startSignedIn } = require('./helpers');
const { nairobiDay, addDays } = require('../lib/clock');

let sb;
let admin;
let landlord;
before(async () => { ({ sb, admin, landlord } = await startSignedIn(['admin', 'landlord'])); });
after(() => sb.stop());

const call = (path, token = admin.accessToken) => request(sb, 'GET', `/api/agent/reports${path}`, { token });
const onDb = (fn, { readonly = true } = {}) => {
  const db = new Database(sb.dbPath, { readonly });
  try { return fn(db); } finally { db.close(); }
};
const round = (x) => Math.round(x * 100) / 100;

const today = nairobiDay();
const range = { start: `${addDays(today.slice(0, 8) + '01', -1).slice(0, 8)}01`, end: today };
const consolidated = (query) => call(`/consolidated?${query}`);
const within = (day) => day && day.slice(0, 10) >= range.start && day.slice(0, 10) <= range.end;

// A second agency with a tenant of its own, written straight into the sandbox's database.
const otherAgencyTenant = () => onDb((db) => {
  const stamp = new Date().toISOString();
  const agency = Number(db.prepare("INSERT INTO agencies (name, created_at) VALUES ('Pwani Lettings Ltd', ?)").run(stamp).lastInsertRowid);
  return Number(db.prepare(`INSERT INTO tenants (agent_id, tenant_code, first_name, last_name, email, phone, status,
    created_at, updated_at) VALUES (?, 'TNT-0001', 'Said', 'Bakari', 'said.bakari@pwani.example', '254711000111', 'prospect', ?, ?)`)
    .run(agency, stamp, stamp).lastInsertRowid);
}, { readonly: false });

async function graceId() {
  return onDb((db) => db.prepare("SELECT id FROM tenants WHERE first_name = 'Grace' AND last_name = 'Achieng'").get().id);
}

describe('the consolidated report', () => {
  it('sums each section from the rows the other pages read', async () => {
    const res = await consolidated(`sections=rent_collection,outstanding_rent,maintenance_costs,bills&start_date=${range.start}&end_date=${range.end}&summary_only=true`);
    assert.equal(res.status, 200);
    const data = res.body.data.data;
    const agent = onDb((db) => db.prepare("SELECT agent_id FROM users WHERE email = 'amina.wanjiru@makaohomes.co.ke'").get().agent_id);
    const expected = onDb((db) => {
      // The rent sections: payments of rent bills, and rent still owed.
      const payments = db.prepare(`SELECT pm.amount, pm.paid_on FROM bill_payments pm JOIN bills b ON b.id = pm.bill_id
        WHERE pm.agent_id = ? AND b.bill_type = 'rent'`).all(agent).filter((p) => within(p.paid_on));
      const bills = db.prepare(`SELECT b.*, COALESCE((SELECT SUM(amount) FROM bill_payments WHERE bill_id = b.id), 0) AS paid
        FROM bills b WHERE agent_id = ? AND archived_at IS NULL`).all(agent);
      const owed = bills.filter((b) => b.bill_type === 'rent' && !['draft', 'voided', 'cancelled'].includes(b.status)
        && b.due_date && b.due_date <= range.end)
        .map((b) => Math.max(0, round(b.amount - b.paid))).filter((x) => x > 0.004);
      const requests = db.prepare('SELECT requested_at, actual_cost, cost_estimate FROM maintenance_requests WHERE agent_id = ?').all(agent)
        .filter((m) => within(m.requested_at));
      const issued = bills.filter((b) => within(b.issue_date || b.created_at));
      const units = db.prepare(`SELECT u.status FROM units u JOIN properties p ON p.id = u.property_id
        WHERE u.agent_id = ? AND u.archived_at IS NULL AND p.archived_at IS NULL`).all(agent);
      const tenants = db.prepare("SELECT status FROM tenants WHERE agent_id = ? AND status <> 'archived'").all(agent);
      return { payments, owed, requests, issued, units, tenants };
    });
    assert.ok(expected.payments.length > 0, 'payments this range');
    assert.deepEqual(data.rent_collection.summary, {
      total_amount: round(expected.payments.reduce((s, p) => s + p.amount, 0)), payment_count: expected.payments.length,
    });
    assert.equal(data.outstanding_rent.summary.total_outstanding, round(expected.owed.reduce((s, x) => s + x, 0)));
    assert.equal(data.outstanding_rent.summary.total_bills, expected.owed.length);
    assert.equal(data.maintenance_costs.summary.total_requests, expected.requests.length);
    assert.equal(data.maintenance_costs.summary.total_cost,
      round(expected.requests.reduce((s, m) => s + (m.actual_cost ?? m.cost_estimate ?? 0), 0)));
    const count = (...statuses) => expected.issued.filter((b) => statuses.includes(b.status)).length;
    assert.equal(data.bills.summary.total_bills, expected.issued.length);
    assert.equal(data.bills.summary.paid_bills, count('paid'));
    assert.equal(data.bills.summary.pending_bills, count('issued', 'pending'));
    assert.equal(data.bills.summary.partial_bills, count('partially_paid'));
    assert.equal(data.bills.summary.overdue_bills, count('overdue'));
    const occupied = expected.units.filter((u) => u.status === 'occupied').length;
    assert.equal(data.properties.summary.total_units, expected.units.length);
    assert.equal(data.properties.summary.occupied_units, occupied);
    assert.equal(data.properties.summary.unoccupied_units, expected.units.length - occupied);
    assert.equal(data.tenants.summary.total_tenants, expected.tenants.length);
    assert.equal(data.tenants.summary.active_tenants, expected.tenants.filter((t) => t.status === 'active').length);
    for (const key of ['staff', 'landlords', 'maintenance_vendors']) assert.ok(data[key].summary, key);
    assert.ok(data.staff.summary.total_staff >= 2);
  });

  it('is never empty for the month to date, whatever the day', async () => {
    const res = await consolidated('sections=rent_collection&summary_only=true');
    assert.equal(res.status, 200);
    assert.deepEqual(res.body.data.period, { start: `${today.slice(0, 8)}01`, end: today });
    assert.ok(res.body.data.data.rent_collection.summary.total_amount > 0);
    assert.ok(res.body.data.data.rent_collection.summary.payment_count > 0);
  });

  it('sends rows only when they are asked for, and always the five fixed sections', async () => {
    const only = (await consolidated(`sections=rent_collection&start_date=${range.start}&end_date=${range.end}&summary_only=true`)).body.data.data;
    assert.deepEqual(Object.keys(only).sort(),
      ['landlords', 'maintenance_vendors', 'properties', 'rent_collection', 'staff', 'tenants']);
    assert.equal(only.rent_collection.data, undefined);
    const rows = (await consolidated(`sections=rent_collection,outstanding_rent,maintenance_costs&start_date=${range.start}&end_date=${range.end}`)).body.data.data;
    assert.ok(Array.isArray(rows.rent_collection.data) && rows.rent_collection.data.length > 0);
    assert.ok(Array.isArray(rows.outstanding_rent.data));
    assert.ok(Array.isArray(rows.maintenance_costs.data));
    const owed = rows.outstanding_rent.data.reduce((s, r) => s + r.total_outstanding, 0);
    assert.equal(round(owed), rows.outstanding_rent.summary.total_outstanding);
    assert.equal(rows.staff.data, undefined, 'the fixed sections carry no rows');
  });

  it('refuses unknown sections and bad or reversed dates', async () => {
    for (const query of ['sections=rent_collection,nope', 'start_date=2026-02-30', 'end_date=15/03/2026',
      'start_date=2026-03-15&end_date=2026-03-01']) {
      assert.equal((await consolidated(query)).status, 422, query);
    }
  });
});

describe('a tenant statement', () => {
  it('lists the demo tenant a year of entries in date order with its balance', async () => {
    const id = await graceId();
    const res = await call(`/tenant-statement/${id}`);
    assert.equal(res.status, 200);
    const s = res.body.data;
    assert.equal(s.tenant.first_name, 'Grace');
    assert.ok(s.ledger.length >= 30, `${s.ledger.length} entries`);
    const types = new Set(s.ledger.map((e) => e.entry_type));
    for (const t of ['charge', 'payment', 'adjustment', 'late_fee']) assert.ok(types.has(t), t);
    const dates = s.ledger.map((e) => e.created_at);
    assert.deepEqual(dates, [...dates].sort());
    assert.equal(s.current_balance, s.ledger.at(-1).balance_after);
    assert.deepEqual(s.statement_period, { start: null, end: null });
  });

  it('keeps to the range asked for', async () => {
    const id = await graceId();
    const all = (await call(`/tenant-statement/${id}`)).body.data.ledger;
    const mid = all[Math.floor(all.length / 2)].created_at.slice(0, 10);
    const from = (await call(`/tenant-statement/${id}?start_date=${mid}`)).body.data;
    assert.ok(from.ledger.length > 0 && from.ledger.every((e) => e.created_at.slice(0, 10) >= mid));
    assert.equal(from.ledger.length, all.filter((e) => e.created_at.slice(0, 10) >= mid).length);
    const until = (await call(`/tenant-statement/${id}?end_date=${mid}`)).body.data;
    assert.equal(until.ledger.length, all.filter((e) => e.created_at.slice(0, 10) <= mid).length);
    assert.deepEqual(until.statement_period, { start: null, end: mid });
    const file = await request(sb, 'GET', `/api/agent/reports/tenant-statement/${id}/export?format=csv&start_date=${mid}`,
      { token: admin.accessToken });
    assert.equal(file.status, 200);
    const lines = file.text.trim().split('\n').filter((l) => /^\d{4}-\d{2}-\d{2}/.test(l));
    assert.equal(lines.length, from.ledger.length, 'the file honours the range');
  });

  it('answers 400 for an id that is not an integer, 404 for another agency, 422 for a bad format', async () => {
    assert.equal((await call('/tenant-statement/abc')).status, 400);
    assert.equal((await call(`/tenant-statement/${otherAgencyTenant()}`)).status, 404);
    const id = await graceId();
    assert.equal((await call(`/tenant-statement/${id}/export?format=docx`)).status, 422);
    assert.equal((await call(`/tenant-statement/${id}?start_date=2026-13-01`)).status, 422);
  });

  it('has demo tenants without an e-mail and in credit', () => {
    onDb((db) => {
      assert.ok(db.prepare("SELECT COUNT(*) AS n FROM tenants WHERE email IS NULL OR email = ''").get().n >= 1);
      const credit = db.prepare(`SELECT COUNT(*) AS n FROM tenants t WHERE (SELECT balance_after FROM tenant_account_entries e
        WHERE e.tenant_id = t.id ORDER BY created_at DESC, id DESC LIMIT 1) > 0`).get().n;
      assert.ok(credit >= 1);
    });
  });
});

describe('access', () => {
  it('answers 401 without a session and 403 for a landlord', async () => {
    assert.equal((await call('/consolidated', null)).status, 401);
    assert.equal((await call('/consolidated', landlord.accessToken)).status, 403);
    assert.equal((await call('/tenant-statement/1', landlord.accessToken)).status, 403);
  });
});
