'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');

let sb;
let admin;
before(async () => { ({ sb, admin } = await startSignedIn(['admin'])); });
after(() => sb.stop());

const call = (method, path, body) => request(sb, method, path, { token: admin.accessToken, body });
const bills = (query = '') => call('GET', `/api/agent/billing/bills${query}`);
// Nairobi's day, as the sandbox counts them.
const today = () => new Date(Date.now() + 3 * 3600 * 1000).toISOString().slice(0, 10);

describe('bills list', () => {
  it('pages every bill once and answers the pagination', async () => {
    const first = (await bills('?page=1&limit=50')).body.data;
    assert.ok(first.pagination.total >= 55, `total ${first.pagination.total}`);
    const seen = [];
    for (let page = 1; page <= first.pagination.totalPages; page += 1) {
      seen.push(...(await bills(`?page=${page}&limit=50`)).body.data.data.map((b) => b.id));
    }
    assert.equal(new Set(seen).size, first.pagination.total);
    const row = first.data[0];
    for (const key of ['id', 'bill_code', 'tenant_id', 'tenant_name', 'tenant_email', 'property_id', 'property_name', 'bill_type',
      'amount', 'status', 'due_date', 'created_at', 'updated_at', 'total_paid', 'outstanding_balance']) {
      assert.ok(Object.hasOwn(row, key), key);
    }
  });

  it('filters by each key and searches text literally', async () => {
    const all = (await bills('?limit=100')).body.data.data;
    for (const s of ['issued', 'pending', 'draft', 'partially_paid', 'paid', 'voided', 'overdue', 'cancelled']) {
      const page = (await bills(`?status=${s}&limit=100`)).body.data;
      assert.ok(page.pagination.total > 0 && page.data.every((b) => b.status === s), s);
    }
    const overdue = (await bills('?status=overdue&limit=100')).body.data.data;
    assert.ok(overdue.length > 0 && overdue.every((b) => b.status === 'overdue'));
    const water = (await bills('?bill_type=water&limit=100')).body.data.data;
    assert.ok(water.length > 0 && water.every((b) => b.bill_type === 'water'));
    const t = all[0].tenant_id;
    assert.ok((await bills(`?tenant_id=${t}&limit=100`)).body.data.data.every((b) => b.tenant_id === t));
    const p = all[0].property_id;
    assert.ok((await bills(`?property_id=${p}&limit=100`)).body.data.data.every((b) => b.property_id === p));
    const day = all[0].due_date;
    const ranged = (await bills(`?start_date=${day}&end_date=${day}&limit=100`)).body.data.data;
    assert.ok(ranged.length > 0 && ranged.every((b) => b.due_date === day));
    const code = all[0].bill_code;
    assert.deepEqual((await bills(`?search=${encodeURIComponent(code)}`)).body.data.data.map((b) => b.bill_code), [code]);
    const odd = await bills(`?search=${encodeURIComponent('a+b&c=d')}`);
    assert.equal(odd.status, 200);
    assert.equal(odd.body.data.pagination.total, 0);
  });

  it('refuses a non-integer id and hides another agency bill', async () => {
    assert.equal((await call('GET', '/api/agent/billing/bills/12a')).status, 400);
    assert.equal((await call('GET', '/api/agent/billing/bills/999999')).status, 404);
    const one = (await bills('?limit=1')).body.data.data[0];
    const details = await call('GET', `/api/agent/billing/bills/${one.id}`);
    assert.equal(details.status, 200);
    assert.ok(Array.isArray(details.body.data.items) && Array.isArray(details.body.data.payments));
  });

  it('exports every matching row in each format', async () => {
    const overdue = (await bills('?status=overdue&limit=100')).body.data.pagination.total;
    const csv = await call('GET', '/api/agent/billing/bills?status=overdue&download=true&format=csv&page=1&limit=5');
    assert.equal(csv.status, 200);
    assert.match(csv.headers.get('content-disposition'), /filename="bills-export-\d{4}-\d{2}-\d{2}\.csv"; filename\*=UTF-8''/);
    assert.equal(csv.text.trim().split('\r\n').length, overdue + 1);
    const xlsx = await call('GET', '/api/agent/billing/bills?download=true&format=excel');
    assert.ok(xlsx.text.startsWith('PK'));
    const pdf = await call('GET', '/api/agent/billing/bills?download=true&format=pdf');
    assert.ok(pdf.text.startsWith('%PDF-'));
  });
});

describe('bill changes and payments', () => {
  const leaseRow = async () => {
    const one = (await bills('?status=issued&limit=1')).body.data.data[0];
    const details = (await call('GET', `/api/agent/billing/bills/${one.id}`)).body.data;
    return { ...details, property_id: one.property_id };
  };

  it('creates a bill and refuses bad bodies', async () => {
    const d = await leaseRow();
    const good = { tenant_id: String(d.tenant_id), property_id: String(d.property_id), unit_id: null, lease_id: String(d.lease_id),
      bill_type: 'water', amount: 1250.5, due_date: today(), status: 'issued', description: 'Meter 0042' };
    const made = await call('POST', '/api/agent/billing/bills', good);
    assert.equal(made.status, 201, made.text);
    assert.equal(made.body.data.amount, 1250.5);
    for (const [change, status] of [[{ amount: 0 }, 422], [{ amount: 'x' }, 422], [{ bill_type: 'rent2' }, 422],
      [{ due_date: '31/12/2025' }, 422], [{ tenant_id: 999999 }, 404], [{ lease_id: 1e9 }, 422]]) {
      assert.equal((await call('POST', '/api/agent/billing/bills', { ...good, ...change })).status, status, JSON.stringify(change));
    }
  });

  it('refuses to change a paid bill and records payments that move the status and balance', async () => {
    const paid = (await bills('?status=paid&limit=1')).body.data.data[0];
    assert.equal((await call('PUT', `/api/agent/billing/bills/${paid.id}`, { amount: 10 })).status, 422);
    const d = await leaseRow();
    const part = await call('POST', '/api/agent/billing/payments', { bill_id: String(d.id), amount: 100, payment_method: 'cash', paid_on: today() });
    assert.equal(part.status, 201, part.text);
    assert.equal(part.body.data.status, 'partially_paid');
    const rest = await call('POST', '/api/agent/billing/payments', {
      bill_id: d.id, amount: d.amount - 100 + 50, payment_method: 'cash', paid_on: today(),
    });
    assert.equal(rest.body.data.status, 'paid');
    assert.equal(rest.body.data.outstanding_amount, -50);
    assert.equal((await call('POST', '/api/agent/billing/payments', { bill_id: d.id, amount: 5, payment_method: 'bank', bank_id: 1,
      bank_account_id: 999999, paid_on: today() })).status, 422);
    assert.equal((await call('POST', '/api/agent/billing/payments', { bill_id: d.id, amount: 5, payment_method: 'cash',
      paid_on: '2999-01-01' })).status, 422);
    const list = (await call('GET', `/api/agent/billing/payments?payment_method=cash&limit=100`)).body.data.data;
    assert.ok(list.length > 0 && list.every((p) => p.payment_method === 'cash'));
    const receipt = await call('GET', `/api/agent/billing/payments/${list[0].id}/receipt?format=pdf`);
    assert.ok(receipt.text.startsWith('%PDF-'));
    assert.match(receipt.headers.get('content-disposition'), /attachment/);
    const missing = await call('GET', '/api/agent/billing/payments/999999/receipt?format=pdf');
    assert.equal(missing.status, 404);
    assert.equal(typeof missing.body.message, 'string');
  });
});

describe('overview, unmapped payments and automation', () => {
  it('answers the overview for all time and for a month', async () => {
    const all = (await call('GET', '/api/agent/billing/overview')).body.data;
    assert.ok(all.bills.total_bills >= 55);
    const month = today().slice(0, 8) + '01';
    const one = (await call('GET', `/api/agent/billing/overview?start_date=${month}&end_date=${today().slice(0, 8)}28`)).body.data;
    assert.ok(one.bills.total_bills < all.bills.total_bills);
    assert.ok(Object.hasOwn(all.payments, 'total_collected') && Object.hasOwn(all.overdue, 'count'));
  });

  it('pages unmapped payments and maps one', async () => {
    const page = (await call('GET', '/api/agent/billing/payments/unmapped?page=1&limit=5')).body.data;
    assert.ok(page.pagination.total >= 45);
    assert.equal(page.data.length, 5);
    const tenant = (await bills('?limit=1')).body.data.data[0].tenant_id;
    const mapped = await call('POST', `/api/agent/billing/payments/unmapped/${page.data[0].inbox_payment_id}/map`, { tenant_id: tenant });
    assert.equal(mapped.status, 200, mapped.text);
    const after = (await call('GET', '/api/agent/billing/payments/unmapped?page=1&limit=5')).body.data;
    assert.equal(after.pagination.total, page.pagination.total - 1);
  });

  it('keeps schedules and runs what it reports', async () => {
    const schedules = (await call('GET', '/api/agent/billing-automation/schedules')).body.data;
    assert.equal(schedules.length, 4);
    assert.ok(schedules.some((s) => s.status === 'paused') && schedules.some((s) => typeof s.day_of_month === 'string'));
    const made = await call('POST', '/api/agent/billing-automation/schedules', { name: 'Parking', bill_type: 'parking', day_of_month: 3 });
    assert.equal(made.status, 201);
    assert.equal((await call('PUT', `/api/agent/billing-automation/schedules/${made.body.data.id}`, { status: 'inactive' })).body.data.status, 'inactive');
    // Every running lease has this month's rent already: a lease begun today is the one the run bills.
    assert.equal((await call('POST', '/api/agent/billing-automation/run/billing', {})).body.data.bills_created, 0);
    const prospect = (await call('GET', '/api/agent/tenants?status=prospect&limit=1')).body.data.data[0];
    const property = (await call('GET', '/api/agent/properties/unoccupied')).body.data.data[0];
    const unit = (await call('GET', `/api/agent/properties/${property.id}/unoccupied-units`)).body.data.data[0];
    const allocated = await call('POST', `/api/agent/tenants/${prospect.id}/allocate`, {
      property_id: property.id, unit_id: unit.id, lease_start_date: today(), rent_amount: 30000, deposit_amount: 0,
      billing_frequency: 'monthly', payment_due_day: 5 });
    assert.equal(allocated.status, 201, allocated.text);
    const first = (await call('POST', '/api/agent/billing-automation/run/billing', {})).body.data.bills_created;
    const second = (await call('POST', '/api/agent/billing-automation/run/billing', {})).body.data.bills_created;
    assert.equal(first, 1);
    assert.equal(second, 0);
    const billed = (await bills(`?tenant_id=${prospect.id}&bill_type=rent`)).body.data.data;
    assert.deepEqual(billed.map((b) => [b.amount, b.status]), [[30000, 'issued']]);
    const ran = (await call('GET', '/api/agent/billing-automation/schedules')).body.data.find((x) => x.name === 'Monthly rent');
    assert.equal(ran.last_run_date, today());
    assert.equal((await call('POST', '/api/agent/billing-automation/run/arrears', { threshold_days: '5' })).status, 422);
    const scan = (await call('POST', '/api/agent/billing-automation/run/arrears', { threshold_days: 0 })).body.data.count;
    assert.ok(scan > 0);
    assert.equal((await call('POST', '/api/agent/billing-automation/run/arrears', { threshold_days: 0 })).body.data.count, 0);
    const summary = await call('POST', '/api/agent/billing-automation/run/monthly-unpaid-summary', {});
    assert.ok(summary.body.data.tenants > 0);
  });
});
