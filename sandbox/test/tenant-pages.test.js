'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const Database = require('better-sqlite3');
const { request, startSignedIn } = require('./helpers');

let sb;
let admin;
before(async () => { ({ sb, admin } = await startSignedIn(['admin'])); });
after(() => sb.stop());

const call = (method, path, body) => request(sb, method, `/api/agent${path}`, { body, token: admin.accessToken });
const onDb = (fn, { readonly = true } = {}) => {
  const db = new Database(sb.dbPath, { readonly });
  try { return fn(db); } finally { db.close(); }
};

// A second agency with a tenant of its own, written straight into the sandbox's database.
const otherAgencyTenant = () => onDb((db) => {
  const stamp = new Date().toISOString();
  const agency = Number(db.prepare("INSERT INTO agencies (name, created_at) VALUES ('Pwani Lettings Ltd', ?)").run(stamp).lastInsertRowid);
  const id = Number(db.prepare(`INSERT INTO tenants (agent_id, tenant_code, first_name, last_name, email, phone, status,
    created_at, updated_at) VALUES (?, 'TNT-0001', 'Said', 'Bakari', 'said.bakari@pwani.example', '254711000111', 'prospect', ?, ?)`)
    .run(agency, stamp, stamp).lastInsertRowid);
  db.prepare(`INSERT INTO tenant_account_entries (agent_id, tenant_id, entry_type, description, amount, created_at)
    VALUES (?, ?, 'charge', 'Rent', 1000, ?)`).run(agency, id, stamp);
  return id;
}, { readonly: false });

async function grace() {
  const rows = (await call('GET', '/tenants?search=Achieng&limit=50')).body.data.data;
  const g = rows.find((t) => t.first_name === 'Grace' && t.last_name === 'Achieng');
  assert.ok(g, 'the demo tenant is listed');
  return g;
}

// An active lease with a paid deposit of some tenant other than the demo tenant.
async function activeLease(exceptId) {
  const rows = (await call('GET', '/tenants?status=active&limit=50')).body.data.data;
  for (const t of rows) {
    if (t.id === exceptId) continue;
    const full = (await call('GET', `/tenants/${t.id}`)).body.data;
    const lease = full.leases.find((l) => l.lease_status === 'active');
    const deposit = lease && full.deposits.find((d) => d.lease_id === lease.lease_id && d.balance > 0);
    if (lease && deposit) return { tenant: full, lease, deposit };
  }
  throw new Error('no active lease with a deposit held');
}

describe('demo tenants', () => {
  it('hold the odd records the pages must show', async () => {
    const all = [];
    for (const status of ['prospect', 'active', 'inactive', 'vacated', 'archived']) {
      const rows = (await call('GET', `/tenants?status=${status}&limit=100`)).body.data;
      for (let page = 2; page <= rows.pagination.totalPages; page += 1) {
        rows.data.push(...(await call('GET', `/tenants?status=${status}&limit=100&page=${page}`)).body.data.data);
      }
      assert.ok(rows.data.length > 0, status);
      all.push(...rows.data);
    }
    assert.ok(all.some((t) => /^[a-z]/.test(t.first_name || '')), 'a first name in lower case');
    const nameless = all.find((t) => !t.first_name && !t.last_name && !t.middle_name);
    assert.ok(nameless && nameless.email, 'a tenant without names, with an e-mail');
    const byEmail = (await call('GET', `/tenants?search=${encodeURIComponent(nameless.email)}&status=${nameless.status}`)).body.data.data;
    assert.deepEqual(byEmail.map((t) => t.id), [nameless.id]);
    assert.equal((await call('GET', `/tenants/${nameless.id}`)).status, 200);

    const twice = all.find((t) => t.status === 'active' && t.properties_count >= 1
      && onDb((db) => db.prepare("SELECT COUNT(*) AS n FROM leases WHERE tenant_id = ? AND status = 'active'").get(t.id).n) === 2);
    assert.ok(twice, 'a tenant with two active leases');
    const full = (await call('GET', `/tenants/${twice.id}`)).body.data;
    assert.equal(full.units_count, 2);
    const units = (await call('GET', `/tenants/${twice.id}/properties-units`)).body.data.flatMap((p) => p.units);
    assert.equal(units.length, 2);
    assert.ok(units.every((u) => u.lease_id));

    const facts = onDb((db) => ({
      negative: db.prepare('SELECT COUNT(*) AS n FROM tenant_deposits WHERE amount_paid - refunded_amount < 0').get().n,
      approved: db.prepare("SELECT COUNT(*) AS n FROM deposit_refund_requests WHERE status = 'approved'").get().n,
      frequencies: db.prepare("SELECT DISTINCT billing_frequency AS f FROM leases ORDER BY f").all().map((r) => r.f),
    }));
    assert.deepEqual(facts, { negative: 1, approved: 8, frequencies: ['monthly', 'quarterly'] });
  });
});

describe('tenant sub-ledgers', () => {
  it('pages the demo tenant statement, payments and bills by five', async () => {
    const g = await grace();
    for (const [path, least] of [['account-statement', 12], ['payments', 8], ['bills', 12]]) {
      const first = await call('GET', `/tenants/${g.id}/${path}?page=1&limit=5`);
      assert.equal(first.status, 200, path);
      assert.equal(first.body.success, true);
      const { data, pagination } = first.body.data;
      assert.equal(data.length, 5, path);
      assert.ok(pagination.total >= least, `${path}: ${pagination.total}`);
      assert.equal(pagination.totalPages, Math.ceil(pagination.total / 5));
      const second = (await call('GET', `/tenants/${g.id}/${path}?page=2&limit=5`)).body.data.data;
      assert.equal(second.length, Math.min(5, pagination.total - 5));
      assert.ok(!second.some((r) => r.id !== undefined && data.some((d) => d.id === r.id)), 'pages do not overlap');
    }
    const statement = (await call('GET', `/tenants/${g.id}/account-statement?limit=50`)).body.data;
    assert.equal(typeof statement.summary.current_balance, 'number');
    assert.ok(statement.data.some((e) => e.id === undefined), 'some entries have no id');
    for (const key of ['created_at', 'entry_type', 'reference_type', 'description', 'amount', 'balance_after']) {
      assert.ok(Object.hasOwn(statement.data[0], key), key);
    }
    const payment = (await call('GET', `/tenants/${g.id}/payments`)).body.data.data[0];
    for (const key of ['id', 'payment_code', 'payment_method', 'amount', 'paid_on', 'reference_number', 'property_name', 'unit_label']) {
      assert.ok(Object.hasOwn(payment, key), key);
    }
    const bill = (await call('GET', `/tenants/${g.id}/bills`)).body.data.data[0];
    for (const key of ['bill_code', 'bill_type', 'description', 'amount', 'outstanding_balance', 'due_date', 'status']) {
      assert.ok(Object.hasOwn(bill, key), key);
    }
  });

  it('refuses a non-integer id and another agency\'s tenant', async () => {
    assert.equal((await call('GET', '/tenants/abc/bills')).status, 400);
    assert.equal((await call('GET', '/tenants/999999/account-statement')).status, 404);
    const foreign = otherAgencyTenant();
    const edit = { first_name: 'Taken', last_name: 'Over', email: 'taken.over@example.co.ke', phone: '254700000001' };
    for (const [method, path, body] of [['GET', ''], ['PUT', '', edit], ['DELETE', ''], ['GET', '/account-statement'],
      ['GET', '/payments'], ['GET', '/bills'], ['GET', '/properties-units']]) {
      const res = await call(method, `/tenants/${foreign}${path}`, body);
      assert.equal(res.status, 404, `${method} ${path}: ${res.text}`);
      assert.equal(res.body.success, false);
    }
    const row = onDb((db) => db.prepare('SELECT first_name, status FROM tenants WHERE id = ?').get(foreign));
    assert.deepEqual({ ...row }, { first_name: 'Said', status: 'prospect' }, 'the refused calls changed nothing');
  });

  it('lists a payment kept as credit, without a bill, under the lease it was paid for', async () => {
    const g = await grace();
    // Her shop's lease began this month; her flat's runs on from March.
    const shopStart = onDb((db) => db.prepare(`SELECT le.lease_start_date AS d FROM leases le JOIN units u ON u.id = le.unit_id
      WHERE le.tenant_id = ? AND le.status = 'active' AND u.unit_type = 'shop'`).get(g.id).d);
    const dayBefore = new Date(Date.parse(`${shopStart}T00:00:00Z`) - 86400000).toISOString().slice(0, 10);
    const today = new Date().toISOString().slice(0, 10);
    // Paid while only the flat's lease ran, and today, with both running: the latest to begin.
    const cases = [
      [dayBefore, 'CREDIT-7730', 'Westlands Court', 'C7'],
      [today, 'CREDIT-7731', 'Ruaka Apartments 4', 'D1'],
    ];
    for (const [paidOn, reference, property, unit] of cases) {
      const before = (await call('GET', `/tenants/${g.id}/payments?limit=5`)).body.data.pagination.total;
      const recorded = await call('POST', '/billing/payments', {
        tenant_id: String(g.id), amount: 2500, payment_method: 'cash', paid_on: paidOn, reference_number: reference,
      });
      assert.equal(recorded.status, 201, recorded.text);
      assert.equal(recorded.body.data.bill_id, null);
      // The newest is on the first page.
      const page = (await call('GET', `/tenants/${g.id}/payments?page=1&limit=${paidOn === today ? 5 : 100}`)).body.data;
      assert.equal(page.pagination.total, before + 1);
      const credit = page.data.find((p) => p.id === recorded.body.data.id);
      assert.ok(credit, reference);
      assert.deepEqual({ amount: credit.amount, reference: credit.reference_number, bill: credit.bill_code,
        property: credit.property_name, unit: credit.unit_label },
      { amount: 2500, reference, bill: null, property, unit }, paidOn);
    }
  });

  it('searches with a text holding URL characters', async () => {
    const res = await call('GET', `/tenants?search=${encodeURIComponent('a+b&c=d')}`);
    assert.equal(res.status, 200);
    assert.equal(res.body.data.data.length, 0);
  });
});

describe('refund payout', () => {
  it('vacating one of two active leases keeps the tenant and the other lease active', async () => {
    const id = onDb((db) => db.prepare(`SELECT tenant_id AS id FROM leases WHERE status = 'active'
      GROUP BY tenant_id HAVING COUNT(*) = 2 ORDER BY tenant_id LIMIT 1`).get().id);
    const before = (await call('GET', `/tenants/${id}`)).body.data;
    const [gone, kept] = before.leases.filter((l) => l.lease_status === 'active');
    const done = await call('POST', '/deposits/refund-process', {
      payment_method: 'cash', approved_amount: '50', vacate_tenant: true, vacate_date: null, vacate_reason: 'Gave up the second unit',
      source_type: 'forced_vacation', tenant_id: String(id), lease_id: gone.lease_id,
    });
    assert.equal(done.status, 200, done.text);
    const after = (await call('GET', `/tenants/${id}`)).body.data;
    assert.equal(after.status, 'active');
    const status = Object.fromEntries(after.leases.map((l) => [l.lease_id, l.lease_status]));
    assert.deepEqual([status[gone.lease_id], status[kept.lease_id]], ['terminated', 'active']);
    const units = (await call('GET', `/tenants/${id}/properties-units`)).body.data.flatMap((p) => p.units);
    assert.deepEqual(units.map((u) => u.lease_id), [kept.lease_id]);
  });

  it('refuses another tenant\'s lease, more than the deposit, and vacating twice; then takes effect', async () => {
    const g = await grace();
    const { tenant, lease, deposit } = await activeLease(g.id);
    const body = (over = {}) => ({
      payment_method: 'cash', approved_amount: '100', vacate_tenant: true, vacate_date: '2026-12-01', vacate_reason: null,
      source_type: 'forced_vacation', tenant_id: String(tenant.id), lease_id: lease.lease_id, ...over,
    });
    const foreign = await call('POST', '/deposits/refund-process', body({ tenant_id: String(g.id) }));
    assert.equal(foreign.status, 422);
    const tooMuch = await call('POST', '/deposits/refund-process', body({ approved_amount: String(deposit.balance + 1) }));
    assert.equal(tooMuch.status, 422);
    assert.match(tooMuch.body.message, /exceeds the deposit held/);
    const bankless = await call('POST', '/deposits/refund-process', body({ payment_method: 'bank' }));
    assert.equal(bankless.status, 400);

    const before = (await call('GET', `/tenants/${tenant.id}/account-statement?limit=100`)).body.data.pagination.total;
    const done = await call('POST', '/deposits/refund-process', body());
    assert.equal(done.status, 200, JSON.stringify(done.body));
    assert.equal(done.body.success, true);
    const after = (await call('GET', `/tenants/${tenant.id}`)).body.data;
    const ended = after.leases.find((l) => l.lease_id === lease.lease_id);
    assert.equal(ended.lease_status, 'terminated');
    assert.ok(ended.terminated_at);
    assert.equal(after.deposits.find((d) => d.id === deposit.id).balance, deposit.balance - 100);
    const statement = (await call('GET', `/tenants/${tenant.id}/account-statement?limit=100`)).body.data.pagination.total;
    assert.equal(statement, before + 1);
    const unit = (await call('GET', `/properties/${ended.property_id}/units/${ended.unit_id}`)).body.data;
    assert.equal(unit.status, 'vacant');
    const refund = onDb((db) => db.prepare('SELECT * FROM deposit_refund_requests WHERE id = ?').get(done.body.data.refund_request_id));
    assert.ok(refund, 'a refund is recorded');
    assert.deepEqual({ status: refund.status, approved: refund.approved_amount, lease: refund.lease_id, tenant: refund.tenant_id,
      deposit: refund.deposit_id, method: refund.payment_method, paid: Boolean(refund.paid_at) },
    { status: 'paid', approved: 100, lease: lease.lease_id, tenant: tenant.id, deposit: deposit.id, method: 'cash', paid: true });
    const again = await call('POST', '/deposits/refund-process', body());
    assert.equal(again.status, 422);
  });

  it('pays an approved refund request only for its approved amount', async () => {
    const missing = await call('POST', '/deposits/refund-requests/999999/mark-paid', { payment_method: 'cash', approved_amount: '1' });
    assert.equal(missing.status, 404);
    const bad = await call('POST', '/deposits/refund-requests/abc/mark-paid', {});
    assert.equal(bad.status, 400);

    const waiting = onDb((db) => db.prepare("SELECT * FROM deposit_refund_requests WHERE status = 'approved' ORDER BY id LIMIT 1").get());
    assert.ok(waiting, 'a seeded approved request');
    const path = `/deposits/refund-requests/${waiting.id}/mark-paid`;
    const pay = (amount) => call('POST', path, { payment_method: 'cash', approved_amount: String(amount), vacate_date: null });
    const wrong = await pay(waiting.approved_amount - 1);
    assert.equal(wrong.status, 422, wrong.text);
    const paid = await pay(waiting.approved_amount);
    assert.equal(paid.status, 200, paid.text);
    assert.equal(paid.body.data.refund_request_id, waiting.id);
    const after = onDb((db) => db.prepare('SELECT status, paid_at FROM deposit_refund_requests WHERE id = ?').get(waiting.id));
    assert.equal(after.status, 'paid');
    assert.ok(after.paid_at);
    const lease = (await call('GET', `/tenants/${waiting.tenant_id}`)).body.data.leases.find((l) => l.lease_id === waiting.lease_id);
    assert.equal(lease.lease_status, 'terminated');
    assert.equal((await pay(waiting.approved_amount)).status, 422, 'a paid request is not paid again');
  });
});

describe('tenant statement export', () => {
  it('answers each format with its headers and first bytes', async () => {
    const g = await grace();
    for (const [format, type, first] of [['pdf', 'application/pdf', '%PDF-'], ['csv', 'text/csv', 'Date'],
      ['excel', 'spreadsheet', 'PK']]) {
      const res = await request(sb, 'GET', `/api/agent/reports/tenant-statement/${g.id}/export?format=${format}`,
        { token: admin.accessToken });
      assert.equal(res.status, 200, format);
      assert.ok(String(res.headers.get('content-type')).includes(type), `${format}: ${res.headers.get('content-type')}`);
      assert.match(String(res.headers.get('content-disposition')), /attachment/);
      assert.ok(res.text.replace(/^\uFEFF/, '').startsWith(first), format);
    }
    const none = await request(sb, 'GET', `/api/agent/reports/tenant-statement/${g.id}/export?format=doc`, { token: admin.accessToken });
    assert.equal(none.status, 422);
  });
});
