'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');
const { openDatabase } = require('../db');
const v = require('../lib/validate');

let sb;
let admin;
before(async () => { ({ sb, admin } = await startSignedIn(['admin'])); });
after(() => sb.stop());

const call = (method, path, body) => request(sb, method, path, { token: admin.accessToken, body });
const onDb = (fn) => {
  const db = openDatabase(sb.dbPath);
  try { return fn(db); } finally { db.close(); }
};
const cents = (n) => Math.round(n * 100);

// The books that a refused write must leave as they were.
const books = () => onDb((db) => ({
  cashRows: db.prepare('SELECT COUNT(*) AS n FROM cash_transactions WHERE agent_id = 1').get().n,
  cash: (db.prepare('SELECT balance_after FROM cash_transactions WHERE agent_id = 1 ORDER BY created_at DESC, id DESC LIMIT 1')
    .get() || { balance_after: 0 }).balance_after,
  bank: db.prepare('SELECT id, current_balance FROM bank_accounts WHERE agent_id = 1 ORDER BY id').all(),
  bankRows: db.prepare('SELECT COUNT(*) AS n FROM bank_transactions').get().n,
  payments: db.prepare('SELECT COUNT(*) AS n FROM bill_payments').get().n,
  entries: db.prepare('SELECT COUNT(*) AS n FROM tenant_account_entries').get().n,
}));

describe('the money rule every amount field shares', () => {
  it('rounds to cents first, then applies the sign rule and the cap', () => {
    const read = (raw, options) => {
      try {
        return v.amount({ a: raw }, 'a', 'Amount', options);
      } catch (e) {
        return `${e.status} ${e.message}`;
      }
    };
    const cases = [
      [1.005, {}, 1.01],
      [-1.005, {}, -1.01],
      [2.675, {}, 2.68],
      [0.1 + 0.2, {}, 0.3],
      ['12.345', {}, 12.35],
      [0.004, {}, 0],
      [0.001, { min: 'positive' }, '422 Amount must be greater than 0'],
      [0.004, { min: 'positive' }, '422 Amount must be greater than 0'],
      [0.005, { min: 'positive' }, 0.01],
      [-0.004, { min: 'zero' }, 0],
      [-0.005, { min: 'zero' }, '422 Amount cannot be negative'],
      [1e12, {}, 1e12],
      [1e12 + 0.01, {}, '422 Amount must not exceed 1000000000000'],
      [1e15 + 1, {}, '422 Amount must not exceed 1000000000000'],
      [1e308, {}, '422 Amount must not exceed 1000000000000'],
      [-1e308, {}, '422 Amount must not exceed 1000000000000'],
      [Infinity, {}, '422 Amount must be a number'],
      [NaN, {}, '422 Amount must be a number'],
      ['1e3', {}, '422 Amount must be a number'],
      [5e-324, { min: 'positive' }, '422 Amount must be greater than 0'],
      [999999999999.99, { max: 999999999999.99 }, 999999999999.99],
    ];
    for (const [raw, options, expected] of cases) assert.deepEqual(read(raw, options), expected, `${raw} ${JSON.stringify(options)}`);
    assert.ok(Object.is(read(-0.001), 0), 'no negative zero');
  });

  it('refuses cash adjustments no ledger can keep, and leaves the books as they were', async () => {
    const start = books();
    for (const amount of [1e308, 1e15 + 1, 1e12 + 1, 0.001, -0.004, 0, '100', null]) {
      const res = await call('POST', '/api/agent/cash/adjustment', { amount });
      assert.equal(res.status, 422, `${amount}: ${res.text}`);
      assert.ok(res.body.message, `${amount} has a message`);
    }
    assert.deepEqual(books(), start);
    const overview = await call('GET', '/api/agent/cash?page=1&limit=1');
    assert.equal(typeof overview.body.data.data[0].balance_after, 'number');

    // A half cent is a cent, written as such everywhere.
    const res = await call('POST', '/api/agent/cash/adjustment', { amount: 0.005 });
    assert.equal(res.status, 201, res.text);
    const row = onDb((db) => db.prepare('SELECT amount, balance_after FROM cash_transactions WHERE agent_id = 1 ORDER BY id DESC LIMIT 1').get());
    assert.deepEqual([row.amount, cents(row.balance_after)], [0.01, cents(start.cash) + 1]);
  });

  it('refuses a payment that rounds to nothing or exceeds the cap, leaving every ledger untouched', async () => {
    const bill = onDb((db) => db.prepare(`SELECT id, tenant_id FROM bills WHERE agent_id = 1 AND status IN ('pending', 'partial', 'overdue')
      ORDER BY id LIMIT 1`).get());
    const start = books();
    for (const amount of [0.001, 0.004, 1e308, 1e15 + 1, -5]) {
      const res = await call('POST', '/api/agent/billing/payments', { bill_id: bill.id, amount, payment_method: 'cash',
        paid_on: '2024-01-01' });
      assert.equal(res.status, 422, `${amount}: ${res.text}`);
    }
    assert.deepEqual(books(), start);
  });

  it('refuses bank adjustments beyond the cap and keeps the account and its rows in step', async () => {
    const account = onDb((db) => db.prepare('SELECT id FROM bank_accounts WHERE agent_id = 1 AND is_active = 1 ORDER BY id LIMIT 1').get());
    const start = books();
    for (const amount of [1e308, 1e15 + 1, 0.001]) {
      const res = await call('POST', '/api/agent/banking/balances/adjustment', { bank_account_id: account.id, transaction_type: 'credit',
        amount, description: 'Float' });
      assert.equal(res.status, 422, `${amount}: ${res.text}`);
    }
    assert.deepEqual(books(), start);
  });
});
