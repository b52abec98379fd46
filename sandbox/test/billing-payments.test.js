'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');

let sb;
let admin;
before(async () => { ({ sb, admin } = await startSignedIn(['admin'])); });
after(() => sb.stop());

const call = (method, path, body) => request(sb, method, path, { token: admin.accessToken, body });
const today = () => new Date().toISOString().slice(0, 10);
const everyRow = async (path) => {
  const rows = [];
  for (let page = 1; ; page += 1) {
    const data = (await call('GET', `${path}?page=${page}&limit=100`)).body.data;
    rows.push(...data.data);
    if (page >= data.pagination.totalPages) return rows;
  }
};
const allPayments = () => everyRow('/api/agent/billing/payments');
const allBills = () => everyRow('/api/agent/billing/bills');

describe('demo payments and bills', () => {
  it('pages the payments at 5, 10 and 20 rows with every way of paying', async () => {
    for (const limit of [5, 10, 20]) {
      const page = (await call('GET', `/api/agent/billing/payments?page=1&limit=${limit}`)).body.data;
      assert.equal(page.data.length, limit);
      assert.ok(page.pagination.total >= 45, `total ${page.pagination.total}`);
      assert.ok(page.pagination.totalPages >= 3);
    }
    const methods = new Set((await allPayments()).map((p) => p.payment_method));
    for (const m of ['cash', 'bank', 'bank_transfer', 'paybill', 'mpesa_manual', 'mobile_money', 'cheque', 'adjustment', 'card']) {
      assert.ok(methods.has(m), m);
    }
    assert.ok([...methods].some((m) => !['cash', 'bank', 'bank_transfer', 'paybill', 'mpesa_manual', 'mobile_money', 'cheque',
      'check', 'adjustment', 'card'].includes(m)), 'a method outside the chip table');
  });

  it('holds bills with up to four payments, an overpaid one, a voided one with a balance and an old one', async () => {
    const bills = await allBills();
    const counts = new Map();
    for (const p of await allPayments()) counts.set(p.bill_id, (counts.get(p.bill_id) || 0) + 1);
    const most = Math.max(...counts.values());
    assert.ok(most >= 2 && most <= 4, `most ${most}`);
    assert.ok(bills.some((b) => !counts.has(b.id)));
    assert.ok(bills.some((b) => b.outstanding_balance < 0));
    assert.ok(bills.some((b) => b.status === 'voided' && b.outstanding_balance > 0));
    const twoYearsBack = new Date(Date.now() - 2 * 366 * 86400000).toISOString().slice(0, 10);
    const old = bills.find((b) => b.due_date < twoYearsBack);
    assert.ok(old, 'a bill due more than two years ago');
    assert.equal(old.tenant_name, 'Grace Achieng');
    const details = (await call('GET', `/api/agent/billing/bills/${old.id}`)).body.data;
    assert.equal(details.items.length, 2);
  });

  it('answers every payment receipt as a PDF attachment and an unknown one as 404 with a message', async () => {
    for (const p of (await call('GET', '/api/agent/billing/payments?limit=50')).body.data.data) {
      const r = await call('GET', `/api/agent/billing/payments/${p.id}/receipt`);
      assert.equal(r.status, 200, String(p.id));
      assert.match(r.headers.get('content-disposition'), /^attachment; filename="[^"/\\]+\.pdf"/);
      assert.ok(r.text.startsWith('%PDF-'), String(p.id));
    }
    const missing = await call('GET', '/api/agent/billing/payments/987654/receipt');
    assert.equal(missing.status, 404);
    assert.equal(missing.body.message, 'Payment not found');
  });
});

describe('changes the bill page makes', () => {
  it('refuses to edit a paid or a voided bill', async () => {
    const bills = await allBills();
    for (const status of ['paid', 'voided']) {
      const b = bills.find((x) => x.status === status);
      const r = await call('PUT', `/api/agent/billing/bills/${b.id}`, { amount: 10, bill_type: 'rent', status: 'issued',
        due_date: today(), description: null });
      assert.equal(r.status, 422, status);
    }
  });

  it('keeps the reference the form sends, refuses another bank account and lets a balance go below zero', async () => {
    const bill = (await allBills()).find((b) => b.status === 'issued' && b.outstanding_balance > 0);
    const banks = (await call('GET', '/api/agent/banking/banks?forDropdown=true')).body.data;
    const byBank = [];
    for (const bank of banks) {
      const accounts = (await call('GET', `/api/agent/banking/banks/${bank.id}/accounts?forDropdown=true`)).body.data;
      if (accounts.length) byBank.push({ bank: bank.id, account: accounts[0].id });
    }
    assert.ok(byBank.length >= 1);
    const [first] = byBank;
    const foreign = byBank.find((x) => x.bank !== first.bank);
    if (foreign) {
      const wrong = await call('POST', '/api/agent/billing/payments', { bill_id: String(bill.id), amount: 10, payment_method: 'bank',
        paid_on: today(), bank_id: first.bank, bank_account_id: foreign.account, notes: null, reference_number: 'X' });
      assert.equal(wrong.status, 422);
    }
    const body = { bill_id: String(bill.id), amount: bill.outstanding_balance + 250, payment_method: 'bank', paid_on: today(),
      notes: null, reference_number: 'FT-NODE-0001', bank_id: first.bank, bank_account_id: first.account };
    const made = await call('POST', '/api/agent/billing/payments', body);
    assert.equal(made.status, 201, made.text);
    assert.equal(made.body.data.outstanding_amount, -250);
    assert.equal(made.body.data.status, 'paid');
    const found = (await call('GET', '/api/agent/billing/payments?search=FT-NODE-0001')).body.data.data;
    assert.equal(found.length, 1);
    assert.equal(found[0].payment_reference, 'FT-NODE-0001');
    const details = (await call('GET', `/api/agent/billing/bills/${bill.id}`)).body.data;
    assert.ok(details.payments.some((p) => p.payment_reference === 'FT-NODE-0001'));
  });

  it('refuses a reference just recorded on the same channel, in any letter case or spacing and for any tenant', async () => {
    const open = (await allBills()).filter((b) => b.status === 'issued' && b.outstanding_balance > 100);
    const first = open[0];
    const other = open.find((b) => b.tenant_id !== first.tenant_id);
    const pay = (bill, reference, over = {}) => call('POST', '/api/agent/billing/payments', { bill_id: String(bill.id), amount: 10,
      payment_method: 'mpesa_manual', paid_on: today(), reference_number: reference, ...over });
    assert.equal((await pay(first, 'QAB12CD34E')).status, 201);
    const cases = [
      [first, ' qab12cd34e ', {}, 409],
      [other, 'QAB12CD34E', {}, 409],
      [other, 'Qab12Cd34e', { bill_id: undefined, tenant_id: String(other.tenant_id) }, 409],
      [other, 'QAB12CD34E', { payment_method: 'cash' }, 201],
      [other, 'QAB12CD34F', {}, 201],
    ];
    for (const [bill, reference, over, status] of cases) {
      const res = await pay(bill, reference, over);
      assert.equal(res.status, status, `${reference} ${JSON.stringify(over)}: ${res.text}`);
      if (status === 409) assert.match(res.body.message, /reference was just recorded/);
    }
  });
});

describe('schedules and the arrears scan', () => {
  it('takes the dialogs bodies and refuses days outside 1 to 31 and unknown types', async () => {
    for (const day of [1, 31]) {
      const r = await call('POST', '/api/agent/billing-automation/schedules', { schedule_type: 'quarterly', day_of_month: day, status: 'active' });
      assert.equal(r.status, 201, `${day} ${r.text}`);
    }
    for (const body of [{ schedule_type: 'monthly', day_of_month: 0 }, { schedule_type: 'monthly', day_of_month: 32 },
      { schedule_type: 'fortnightly', day_of_month: 3 }]) {
      assert.equal((await call('POST', '/api/agent/billing-automation/schedules', { ...body, status: 'active' })).status, 422,
        JSON.stringify(body));
    }
    const cancelled = (await call('GET', '/api/agent/billing-automation/schedules')).body.data.find((s) => s.status === 'cancelled');
    const kept = await call('PUT', `/api/agent/billing-automation/schedules/${cancelled.id}`,
      { schedule_type: 'monthly', day_of_month: 12, status: 'cancelled' });
    assert.equal(kept.body.data.status, 'cancelled');
    assert.equal(kept.body.data.day_of_month, 12);
  });

  it('marks as overdue only the open bills past the threshold', async () => {
    const day = (offset) => new Date(Date.now() + offset * 86400000).toISOString().slice(0, 10);
    const tenantBill = (await allBills()).find((b) => b.status === 'issued');
    const details = (await call('GET', `/api/agent/billing/bills/${tenantBill.id}`)).body.data;
    const make = async (due) => (await call('POST', '/api/agent/billing/bills', {
      tenant_id: String(details.tenant_id), property_id: String(tenantBill.property_id), unit_id: null,
      lease_id: details.lease_id === null ? null : String(details.lease_id), bill_type: 'water', amount: 300, due_date: due,
      status: 'issued' })).body.data.id;
    const threeDays = await make(day(-3));
    const tenDays = await make(day(-10));
    const status = async (id) => (await call('GET', `/api/agent/billing/bills/${id}`)).body.data.status;
    await call('POST', '/api/agent/billing-automation/run/arrears', { threshold_days: 5 });
    assert.equal(await status(tenDays), 'overdue');
    assert.equal(await status(threeDays), 'issued');
    await call('POST', '/api/agent/billing-automation/run/arrears', { threshold_days: 0 });
    assert.equal(await status(threeDays), 'overdue');
  });
});
