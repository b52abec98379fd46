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
    const all = await list('?page=1&limit=100');
    assert.ok(all.pagination.total >= 45, `total ${all.pagination.total}`);
    assert.equal(all.data.length, all.pagination.total);
    const methods = new Set(all.data.map((p) => p.payment_method));
    for (const m of ['cash', 'bank', 'bank_transfer', 'paybill', 'mpesa_manual', 'mobile_money', 'cheque', 'adjustment', 'card']) {
      assert.ok(methods.has(m), m);
    }
    const oldest = new Date();
    oldest.setUTCMonth(oldest.getUTCMonth() - 14);
    for (const p of all.data) {
      assert.ok(p.paid_on >= oldest.toISOString().slice(0, 10), p.paid_on);
      assert.ok(p.amount > 0);
      assert.ok(typeof p.payment_reference === 'string' && p.payment_reference.length > 0);
      if (p.payment_method === 'bank') assert.ok(p.bank_name && p.bank_account_name, `bank payment ${p.id}`);
    }
    const days = all.data.map((p) => p.paid_on);
    assert.deepEqual(days, [...days].sort().reverse(), 'newest first');
    const grace = all.data.filter((p) => p.tenant_email === ACCOUNTS.tenant.email);
    assert.ok(grace.length >= 3, `the demo tenant's payments: ${grace.length}`);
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
