'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { ACCOUNTS, request, startSignedIn } = require('./helpers');

const PATH = '/api/agent/billing/payments';
let sb;
let admin;
before(async () => { ({ sb, admin } = await startSignedIn(['admin'])); });
after(() => sb.stop());

const list = async (query) => {
  const res = await request(sb, 'GET', `${PATH}${query}`, { token: admin.accessToken });
  assert.equal(res.status, 200, res.text);
  return res.body.data;
};

describe('demo tenant payments', () => {
  it('span fourteen months with every way of paying, bank details on bank ones', async () => {
    const first = await list('?page=1&limit=100');
    assert.ok(first.pagination.total >= 45, `total ${first.pagination.total}`);
    // Every payment at once, from the list's export.
    const file = await request(sb, 'GET', `${PATH}?download=true&format=csv`, { token: admin.accessToken });
    assert.equal(file.status, 200);
    const [header, ...lines] = file.text.replace(/^\uFEFF/, '').trim().split('\r\n');
    assert.equal(lines.length, first.pagination.total);
    const col = (name) => header.split(',').indexOf(name);
    const rows = lines.map((l) => l.split(','));
    const methods = new Set(rows.map((r) => r[col('Method')]));
    for (const m of ['cash', 'bank', 'bank_transfer', 'paybill', 'mpesa_manual', 'mobile_money', 'cheque', 'adjustment', 'card']) {
      assert.ok(methods.has(m), m);
    }
    const oldest = new Date();
    oldest.setUTCMonth(oldest.getUTCMonth() - 14);
    for (const r of rows) {
      assert.ok(r[col('Paid On')] >= oldest.toISOString().slice(0, 10), r[col('Paid On')]);
      assert.ok(Number(r[col('Amount (KES)')]) > 0);
      assert.ok(r[col('Reference')].length > 0);
    }
    const days = rows.map((r) => r[col('Paid On')]);
    assert.deepEqual(days, [...days].sort().reverse(), 'newest first');
    const bank = await list('?payment_method=bank&limit=100');
    for (const p of bank.data) assert.ok(p.bank_name && p.bank_account_name, `bank payment ${p.id}`);
    const grace = first.data.find((p) => p.tenant_email === ACCOUNTS.tenant.email)
      || (await list('?search=Grace%20Achieng&limit=100')).data.find((p) => p.tenant_email === ACCOUNTS.tenant.email);
    const theirs = await list(`?tenant_id=${grace.tenant_id}&limit=100`);
    assert.ok(theirs.pagination.total >= 3, `the demo tenant's payments: ${theirs.pagination.total}`);
  });

  it('page and narrow by method, tenant and dates', async () => {
    const [one, two] = await Promise.all([list('?page=1&limit=5'), list('?page=2&limit=5')]);
    assert.equal(one.data.length, 5);
    assert.equal(two.pagination.page, 2);
    assert.ok(one.pagination.totalPages >= 9);
    assert.equal(new Set([...one.data, ...two.data].map((p) => p.id)).size, 10);
    const bank = await list('?payment_method=bank&limit=100');
    assert.ok(bank.data.length > 0 && bank.data.every((p) => p.payment_method === 'bank'));
    const tenantId = one.data[0].tenant_id;
    const theirs = await list(`?tenant_id=${tenantId}&limit=100`);
    assert.ok(theirs.data.length > 0 && theirs.data.every((p) => p.tenant_id === tenantId));
    const from = two.data[4].paid_on;
    const to = one.data[0].paid_on;
    const ranged = await list(`?start_date=${from}&end_date=${to}&limit=100`);
    assert.ok(ranged.data.length >= 10 && ranged.data.every((p) => p.paid_on >= from && p.paid_on <= to));
  });
});
