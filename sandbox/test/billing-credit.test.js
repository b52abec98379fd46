'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const Database = require('better-sqlite3');
const { ACCOUNTS, request, startSignedIn } = require('./helpers');

// Money posted from the channel inbox and from the record-payment forms: what
// lands on a bill, what is kept as tenant credit, and what reaches the bank.

let sb;
let admin;
before(async () => { ({ sb, admin } = await startSignedIn(['admin'])); });
after(() => sb.stop());

const call = (method, path, body) => request(sb, method, path, { token: admin.accessToken, body });
const today = () => new Date().toISOString().slice(0, 10);
const readDb = (fn) => {
  const db = new Database(sb.dbPath, { readonly: true });
  try { return fn(db); } finally { db.close(); }
};
const accountBalance = (id) => readDb((db) => db.prepare('SELECT current_balance AS b FROM bank_accounts WHERE id = ?').get(id).b);
const ledgerRows = (id) => readDb((db) => db.prepare('SELECT COUNT(*) AS n FROM bank_transactions WHERE bank_account_id = ?').get(id).n);
const firstAccount = () => readDb((db) => db.prepare(`SELECT a.id, a.bank_id FROM bank_accounts a JOIN users u ON u.agent_id = a.agent_id
  WHERE u.email = ? ORDER BY a.id LIMIT 1`).get(ACCOUNTS.admin.email));
const anyBill = async (filter) => {
  for (let page = 1; ; page += 1) {
    const data = (await call('GET', `/api/agent/billing/bills?page=${page}&limit=100`)).body.data;
    const hit = data.data.find(filter);
    if (hit) return hit;
    if (page >= data.pagination.totalPages) return null;
  }
};
const unpaid = (b) => ['pending', 'partially_paid', 'overdue', 'issued'].includes(b.status) && b.outstanding_balance > 100;
const paymentsOf = async (tenantId) => (await call('GET', `/api/agent/billing/payments?page=1&limit=100&tenant_id=${tenantId}`)).body.data.data;

// Adds an inbox payment on the given account, as the channel's notice would.
const inboxPayment = async (amount, accountId) => {
  const added = await request(sb, 'POST', '/__sandbox/unmapped-payments', {
    body: { transaction_amount: amount, bank_account_id: accountId, provider_transaction_code: `QK${Date.now() % 100000000}` },
  });
  assert.equal(added.status, 201, added.text);
  return added.body.data;
};

describe('mapping an inbox payment', () => {
  it('without a bill keeps the amount as tenant credit and raises the receiving account', async () => {
    const account = firstAccount();
    const tenantId = (await anyBill(() => true)).tenant_id;
    const inbox = await inboxPayment(4321.5, account.id);
    const balance = accountBalance(account.id);
    const ledger = ledgerRows(account.id);
    const mapped = await call('POST', `/api/agent/billing/payments/unmapped/${inbox.inbox_payment_id}/map`, { tenant_id: tenantId });
    assert.equal(mapped.status, 200, mapped.text);
    assert.equal(mapped.body.data.credited_amount, 4321.5);
    assert.ok(mapped.body.data.tenant_credit >= 4321.5);
    assert.equal(accountBalance(account.id), Math.round((balance + 4321.5) * 100) / 100);
    assert.equal(ledgerRows(account.id), ledger + 1);
    const listed = (await paymentsOf(tenantId)).find((p) => p.id === mapped.body.data.payment_id);
    assert.ok(listed, 'the credit payment is listed among the payments');
    assert.equal(listed.bill_id, null);
    assert.equal(listed.amount, 4321.5);
    assert.equal(listed.payment_reference, inbox.provider_transaction_code);
    assert.equal(listed.bank_account_name !== null, true);
  });

  it('with a bill lowers its balance, credits only what is beyond it and raises the account', async () => {
    const account = firstAccount();
    const bill = await anyBill(unpaid);
    const over = 250;
    const inbox = await inboxPayment(bill.outstanding_balance + over, account.id);
    const balance = accountBalance(account.id);
    const mapped = await call('POST', `/api/agent/billing/payments/unmapped/${inbox.inbox_payment_id}/map`,
      { tenant_id: bill.tenant_id, bill_id: bill.id, property_id: bill.property_id });
    assert.equal(mapped.status, 200, mapped.text);
    assert.equal(mapped.body.data.credited_amount, over);
    assert.equal(accountBalance(account.id), Math.round((balance + bill.outstanding_balance + over) * 100) / 100);
    const after = (await call('GET', `/api/agent/billing/bills/${bill.id}`)).body.data;
    assert.equal(after.status, 'paid');
    assert.ok(after.outstanding_amount <= 0);
  });

  it('answers 409 for a payment already mapped, 404 for an unknown one and 422 for a foreign tenant, bill or property', async () => {
    const account = firstAccount();
    const bill = await anyBill(unpaid);
    const other = await anyBill((b) => b.tenant_id !== bill.tenant_id && b.property_id !== bill.property_id);
    const inbox = await inboxPayment(1000, account.id);
    const path = `/api/agent/billing/payments/unmapped/${inbox.inbox_payment_id}/map`;
    const refusals = [
      [{ tenant_id: 999999 }, 422],
      [{ tenant_id: bill.tenant_id, bill_id: other.id }, 422],
      [{ tenant_id: bill.tenant_id, bill_id: bill.id, property_id: other.property_id }, 422],
    ];
    for (const [body, status] of refusals) {
      const r = await call('POST', path, body);
      assert.equal(r.status, status, JSON.stringify(body));
    }
    const balance = accountBalance(account.id);
    assert.equal((await call('POST', path, { tenant_id: bill.tenant_id })).status, 200);
    const again = await call('POST', path, { tenant_id: bill.tenant_id });
    assert.equal(again.status, 409, again.text);
    assert.equal(typeof again.body.message, 'string');
    assert.equal(accountBalance(account.id), Math.round((balance + 1000) * 100) / 100, 'the refused second mapping posts nothing');
    assert.equal((await call('POST', '/api/agent/billing/payments/unmapped/987654/map', { tenant_id: bill.tenant_id })).status, 404);
  });
});

describe('recording a payment', () => {
  it('without bill_id keeps it as tenant credit, with the ids as text and the form\'s reference key', async () => {
    const account = firstAccount();
    const tenantId = (await anyBill(() => true)).tenant_id;
    const balance = accountBalance(account.id);
    const r = await call('POST', '/api/agent/billing/payments', {
      tenant_id: String(tenantId), amount: 1800, payment_method: 'bank', paid_on: today(), notes: null,
      reference_number: 'FT26CREDIT1', bank_id: account.bank_id, bank_account_id: account.id,
    });
    assert.equal(r.status, 201, r.text);
    assert.equal(r.body.data.bill_id, null);
    assert.equal(r.body.data.credited_amount, 1800);
    assert.equal(accountBalance(account.id), Math.round((balance + 1800) * 100) / 100);
    const listed = (await paymentsOf(tenantId)).find((p) => p.id === r.body.data.id);
    assert.equal(listed.payment_reference, 'FT26CREDIT1');
    assert.equal(listed.bill_code, null);
    const receipt = await call('GET', `/api/agent/billing/payments/${r.body.data.id}/receipt`);
    assert.equal(receipt.status, 200);
  });

  it('credits an overpayment, keeps the older reference key and refuses what it cannot post', async () => {
    const bill = await anyBill(unpaid);
    const paid = await call('POST', '/api/agent/billing/payments', {
      tenant_id: String(bill.tenant_id), bill_id: String(bill.id), amount: bill.outstanding_balance + 99.5,
      payment_method: 'cash', paid_on: today(), payment_reference: 'OLDKEY42',
    });
    assert.equal(paid.status, 201, paid.text);
    assert.equal(paid.body.data.credited_amount, 99.5);
    assert.equal(paid.body.data.status, 'paid');
    assert.ok((await paymentsOf(bill.tenant_id)).some((p) => p.payment_reference === 'OLDKEY42'));

    const other = await anyBill((b) => b.tenant_id !== bill.tenant_id);
    const refusals = [
      [{ tenant_id: 999999, amount: 100, payment_method: 'cash', paid_on: today() }, 404],
      [{ amount: 100, payment_method: 'cash', paid_on: today() }, 400],
      [{ tenant_id: bill.tenant_id, bill_id: other.id, amount: 100, payment_method: 'cash', paid_on: today() }, 422],
      [{ tenant_id: bill.tenant_id, amount: 0, payment_method: 'cash', paid_on: today() }, 422],
      [{ tenant_id: bill.tenant_id, amount: 100, payment_method: 'cash' }, 422],
      [{ tenant_id: bill.tenant_id, amount: -5, payment_method: 'cash', paid_on: today() }, 422],
    ];
    for (const [body, status] of refusals) {
      const r = await call('POST', '/api/agent/billing/payments', body);
      assert.equal(r.status, status, JSON.stringify(body));
    }
  });
});
