'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const Database = require('better-sqlite3');
const { ACCOUNTS, request, startSignedIn } = require('./helpers');
const { buckets, isoWeek } = require('../lib/financial_overview');
const { nairobiDay } = require('../lib/clock');

const PATH = '/api/agent/dashboard/financial-overview';
let sb;
let admin;
let tenant;
before(async () => { ({ sb, admin, tenant } = await startSignedIn(['admin', 'tenant'])); });
after(() => sb.stop());

const get = (query, token = admin.accessToken) => request(sb, 'GET', `${PATH}${query}`, { token });
const overview = async (type) => {
  const res = await get(`?type=${type}`);
  assert.equal(res.status, 200, res.text);
  assert.equal(res.body.success, true);
  return res.body.data;
};
const near = (a, b, what) => assert.ok(Math.abs(a - b) < 0.05, `${what}: ${a} vs ${b}`);

describe('financial overview access', () => {
  it('asks for an agent token and a known type', async () => {
    assert.equal((await get('?type=monthly', null)).status, 401);
    assert.equal((await get('?type=monthly', tenant.accessToken)).status, 403);
    for (const q of ['?type=quarterly', '?type=Monthly', '']) assert.equal((await get(q)).status, 422, q);
  });
});

describe('financial overview figures', () => {
  const LABELS = {
    daily: [7, /^\d{4}-\d{2}-\d{2}$/],
    weekly: [8, /^\d{6}$/],
    monthly: [12, /^\d{4}-\d{2}$/],
    yearly: [5, /^\d{4}$/],
  };
  for (const [type, [count, form]] of Object.entries(LABELS)) {
    it(`gives ${count} ${type} buckets, oldest first, and the cash split`, async () => {
      const data = await overview(type);
      assert.equal(data.trend_chart.length, count);
      for (const b of data.trend_chart) {
        assert.match(b.period_label, form);
        assert.equal(typeof b.total_income, 'number');
        assert.equal(typeof b.total_expenses, 'number');
      }
      const labels = data.trend_chart.map((b) => b.period_label);
      assert.deepEqual(labels, [...labels].sort(), 'oldest first');
      assert.deepEqual(labels, buckets(type, new Date()).map((b) => b.label));
      const cash = data.total_cash;
      assert.ok(Number.isInteger(cash.bank_accounts_count));
      near(cash.total, cash.physical_cash + cash.bank_balance, 'total');
      near(data.period_expenses, data.trend_chart[count - 1].total_expenses, 'period expenses');
      assert.equal(typeof data.pending_settlements, 'number');
    });
  }

  it('sums the active bank accounts and the recorded income', async () => {
    const db = new Database(sb.dbPath, { readonly: true });
    try {
      const agent = db.prepare("SELECT agent_id FROM users WHERE email = ?").get(ACCOUNTS.admin.email).agent_id;
      const bank = db.prepare('SELECT SUM(current_balance) AS s, COUNT(*) AS n FROM bank_accounts WHERE agent_id = ? AND is_active = 1').get(agent);
      const monthly = await overview('monthly');
      near(monthly.total_cash.bank_balance, bank.s, 'bank balance');
      assert.equal(monthly.total_cash.bank_accounts_count, bank.n);
      const yearly = await overview('yearly');
      const sum = (list, key) => list.reduce((t, b) => t + b[key], 0);
      // The last twelve months lie within the last two years of the yearly view.
      assert.ok(sum(monthly.trend_chart, 'total_income') > 0);
      assert.ok(sum(yearly.trend_chart.slice(-2), 'total_income') + 0.05 >= sum(monthly.trend_chart, 'total_income'));
      near(sum(yearly.trend_chart, 'total_expenses'),
        db.prepare(`SELECT COALESCE(SUM(amount), 0) AS s FROM general_expenses WHERE agent_id = ? AND deleted_at IS NULL
          AND expense_date >= ? AND expense_date <= ?`)
          .get(agent, `${yearly.trend_chart[0].period_label}-01-01`, `${yearly.trend_chart[4].period_label}-12-31`).s,
        'five years of expenses');
      assert.ok(sum(monthly.trend_chart, 'total_expenses') > 0, 'the demo agency has expenses');
    } finally {
      db.close();
    }
  });
});

describe('financial overview income', () => {
  it('is the recorded tenant payments of each bucket', async () => {
    const db = new Database(sb.dbPath, { readonly: true });
    try {
      const agent = db.prepare('SELECT agent_id FROM users WHERE email = ?').get(ACCOUNTS.admin.email).agent_id;
      const paid = (from, to) => db.prepare(`SELECT COALESCE(SUM(amount), 0) AS s FROM bill_payments
        WHERE agent_id = ? AND substr(paid_on, 1, 10) BETWEEN ? AND ?`).get(agent, from, to).s;
      const day = (d) => d.toISOString().slice(0, 10);
      let seen = 0;
      for (const type of ['daily', 'weekly', 'monthly', 'yearly']) {
        const data = await overview(type);
        const list = buckets(type, new Date());
        data.trend_chart.forEach((b, i) => {
          const expected = paid(day(list[i].from), day(list[i].to));
          near(b.total_income, expected, `${type} ${b.period_label}`);
          seen += expected;
        });
      }
      assert.ok(seen > 0, 'the demo agency has recorded payments');
      const yearly = await overview('yearly');
      const total = yearly.trend_chart.reduce((t, b) => t + b.total_income, 0);
      // Up to Nairobi's today, the sandbox's day (ahead of UTC's from 21:00).
      near(total, paid(day(buckets('yearly', new Date())[0].from), nairobiDay()), 'five years of income');
    } finally {
      db.close();
    }
  });
});

describe('ISO week labels', () => {
  it('name the year that owns the week', () => {
    assert.equal(isoWeek(new Date(Date.UTC(2025, 3, 2))), '202514');
    assert.equal(isoWeek(new Date(Date.UTC(2024, 11, 30))), '202501');
    assert.equal(isoWeek(new Date(Date.UTC(2021, 0, 3))), '202053');
  });
});
