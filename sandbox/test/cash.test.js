'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { ACCOUNTS, request, login, startSignedIn } = require('./helpers');

let sb;
let admin;
before(async () => { ({ sb, admin } = await startSignedIn(['admin'])); });
after(() => sb.stop());

const call = (method, path, body, token = admin.accessToken) => request(sb, method, path, { token, body });
const ledger = async (query = '') => (await call('GET', `/api/agent/cash${query}`)).body.data;
const all = async (query = '') => {
  const rows = [];
  for (let page = 1; ; page += 1) {
    const data = await ledger(`?page=${page}&limit=100${query}`);
    rows.push(...data.data);
    if (page >= data.pagination.totalPages) return rows;
  }
};

describe('cash ledger', () => {
  it('pages the newest first with consistent figures', async () => {
    const first = await ledger('?page=1&limit=5');
    assert.equal(first.pagination.page, 1);
    assert.equal(first.pagination.limit, 5);
    assert.ok(first.pagination.total >= 50, `total ${first.pagination.total}`);
    assert.equal(first.pagination.totalPages, Math.ceil(first.pagination.total / 5));
    assert.equal(first.data.length, 5);
    const rows = await all();
    assert.equal(rows.length, first.pagination.total);
    for (let i = 1; i < rows.length; i += 1) assert.ok(rows[i - 1].created_at >= rows[i].created_at);
    const newest = await ledger('?page=1&limit=1');
    assert.equal(newest.data[0].id, rows[0].id);
    // Oldest to newest, every balance follows from the one before.
    const chronological = rows.slice().reverse();
    for (let i = 1; i < chronological.length; i += 1) {
      const r = chronological[i];
      const change = r.transaction_type === 'debit' ? -r.amount : r.amount;
      assert.ok(Math.abs(chronological[i - 1].balance_after + change - r.balance_after) < 0.005, `row ${r.id}`);
    }
    const types = new Set(rows.map((r) => r.transaction_type));
    assert.deepEqual([...types].sort(), ['adjustment', 'credit', 'debit']);
    const last = await ledger(`?page=${first.pagination.totalPages}&limit=5`);
    assert.equal(last.data.length, first.pagination.total - 5 * (first.pagination.totalPages - 1));
  });

  it('filters by each key alone and combined', async () => {
    const rows = await all();
    const withTenant = rows.find((r) => r.tenant_id);
    const withProperty = rows.find((r) => r.property_id);
    const from = rows[Math.floor(rows.length / 2)].created_at.slice(0, 10);
    const to = rows[5].created_at.slice(0, 10);
    const cases = [
      ['&transaction_type=debit', (r) => r.transaction_type === 'debit'],
      ['&transaction_type=adjustment', (r) => r.transaction_type === 'adjustment'],
      [`&tenant_id=${withTenant.tenant_id}`, (r) => r.tenant_id === withTenant.tenant_id],
      [`&property_id=${withProperty.property_id}`, (r) => r.property_id === withProperty.property_id],
      [`&start_date=${from}`, (r) => r.created_at.slice(0, 10) >= from],
      [`&end_date=${to}`, (r) => r.created_at.slice(0, 10) <= to],
      [`&start_date=${from}&end_date=${to}&transaction_type=credit`,
        (r) => r.created_at.slice(0, 10) >= from && r.created_at.slice(0, 10) <= to && r.transaction_type === 'credit'],
      [`&tenant_id=${withTenant.tenant_id}&property_id=${withTenant.property_id}`,
        (r) => r.tenant_id === withTenant.tenant_id && r.property_id === withTenant.property_id],
    ];
    for (const [query, keep] of cases) {
      const got = await all(query);
      assert.deepEqual(got.map((r) => r.id), rows.filter(keep).map((r) => r.id), query);
      assert.ok(got.length > 0, query);
    }
    for (const bad of ['&transaction_type=cash', '&tenant_id=x', '&start_date=2026-13-01', '&limit=0']) {
      assert.equal((await call('GET', `/api/agent/cash?page=1${bad}`)).status, 422, bad);
    }
  });

  it('answers one transaction with and without a bill', async () => {
    const rows = await all();
    const billed = rows.find((r) => r.bill_id);
    const plain = rows.find((r) => !r.bill_id && !r.tenant_id);
    const withBill = (await call('GET', `/api/agent/cash/${billed.id}`)).body.data;
    for (const key of ['staff_first_name', 'staff_last_name', 'tenant_id', 'tenant_first_name', 'tenant_last_name',
      'tenant_phone', 'property_id', 'property_name', 'unit_id', 'unit_label', 'reference_type', 'reference_id']) {
      assert.ok(withBill[key] !== undefined && withBill[key] !== null, key);
    }
    assert.equal(withBill.bill_details.id, billed.bill_id);
    for (const key of ['bill_code', 'bill_type', 'amount', 'paid_amount', 'status']) assert.ok(key in withBill.bill_details, key);
    const without = (await call('GET', `/api/agent/cash/${plain.id}`)).body.data;
    assert.equal(without.bill_details, undefined);
    assert.equal((await call('GET', '/api/agent/cash/abc')).status, 400);
    assert.equal((await call('GET', '/api/agent/cash/999999')).status, 404);
  });

  it('records an adjustment that moves the balance and refuses an overdraw', async () => {
    const before = (await ledger('?page=1&limit=1')).data[0].balance_after;
    const made = await call('POST', '/api/agent/cash/adjustment', { amount: 1234.5 });
    assert.equal(made.status, 201);
    const top = (await ledger('?page=1&limit=1')).data[0];
    assert.equal(top.id, made.body.data.id);
    assert.equal(top.transaction_type, 'adjustment');
    assert.ok(Math.abs(top.balance_after - (before + 1234.5)) < 0.005);
    const out = await call('POST', '/api/agent/cash/adjustment', { amount: -234.5 });
    assert.equal(out.status, 201);
    assert.ok(Math.abs(out.body.data.balance_after - (before + 1000)) < 0.005);
    const overdraw = await call('POST', '/api/agent/cash/adjustment', { amount: -(before + 1e6) });
    assert.equal(overdraw.status, 422);
    assert.equal(overdraw.body.message, 'Insufficient cash balance');
    assert.equal((await ledger('?page=1&limit=1')).data[0].id, out.body.data.id);
    for (const bad of [{}, { amount: 0 }, { amount: '50' }, { amount: null }]) {
      assert.equal((await call('POST', '/api/agent/cash/adjustment', bad)).status, 422, JSON.stringify(bad));
    }
  });

  it('exports every matching row in each format', async () => {
    const credits = await all('&transaction_type=credit');
    const signatures = { excel: 'PK', pdf: '%PDF-', csv: 'Date,' };
    for (const [format, start] of Object.entries(signatures)) {
      const res = await fetch(`${sb.url}/api/agent/cash?download=true&format=${format}&transaction_type=credit`,
        { headers: { authorization: `Bearer ${admin.accessToken}` } });
      assert.equal(res.status, 200, format);
      assert.match(res.headers.get('content-disposition'), /^attachment; filename="Cash_Ledger_/);
      const body = Buffer.from(await res.arrayBuffer());
      assert.equal(body.subarray(0, start.length).toString('latin1'), start, format);
      if (format === 'csv') assert.equal(body.toString('utf8').trim().split('\r\n').length, credits.length + 1);
    }
    assert.equal((await call('GET', '/api/agent/cash?download=true&format=doc')).status, 422);
  });
});

describe('cash pick-lists', () => {
  it('lists tenants and active properties with a search', async () => {
    const tenants = (await call('GET', '/api/agent/tenants?dropdown=true')).body.data.data;
    assert.ok(tenants.length >= 18);
    const grace = tenants.find((t) => t.name === 'Grace Achieng');
    assert.ok(grace);
    // The ledger's filter reads these of the register's pick-list rows.
    for (const key of ['first_name', 'id', 'last_name', 'name']) assert.ok(key in grace, key);
    assert.equal(grace.name, `${grace.first_name} ${grace.last_name}`);
    const found = (await call('GET', '/api/agent/tenants?dropdown=true&search=achi')).body.data.data;
    assert.ok(found.some((t) => t.id === grace.id));
    assert.ok(found.length < tenants.length);
    const active = (await call('GET', '/api/agent/tenants?dropdown=true&status=active')).body.data.data;
    assert.ok(active.length > 0 && active.length <= tenants.length);
    const properties = (await call('GET', '/api/agent/properties?dropdown=true&status=active')).body.data.data;
    assert.ok(properties.length > 5);
    assert.ok(properties.every((p) => 'id' in p && 'property_name' in p && 'name' in p));
    const westlands = (await call('GET', '/api/agent/properties?dropdown=true&status=active&search=Westlands')).body.data.data;
    assert.ok(westlands.length >= 1 && westlands.length < properties.length);
  });
});

describe('cash access', () => {
  it('asks for a sign-in and for agent staff', async () => {
    const tenant = await login(sb, ACCOUNTS.tenant);
    for (const path of ['/api/agent/cash', '/api/agent/cash/1', '/api/agent/tenants']) {
      assert.equal((await request(sb, 'GET', path)).status, 401, path);
      assert.equal((await call('GET', path, undefined, tenant.accessToken)).status, 403, path);
    }
    // A tenant's contact picker may read the tenants' pick-list form: it names nobody.
    assert.equal((await request(sb, 'GET', '/api/agent/tenants?dropdown=true')).status, 401);
    const picker = await call('GET', '/api/agent/tenants?dropdown=true', undefined, tenant.accessToken);
    assert.equal(picker.status, 200);
    assert.deepEqual(picker.body.data.data, []);
    assert.equal((await request(sb, 'POST', '/api/agent/cash/adjustment', { body: { amount: 5 } })).status, 401);
  });
});
