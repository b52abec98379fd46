'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const Database = require('better-sqlite3');
const { request, startSignedIn } = require('./helpers');
const { nairobiDay } = require('../lib/clock');
const { periodSpan, trendBuckets } = require('../lib/expenses');

const BASE = '/api/agent/expenses';
let sb;
let admin;
let tenant;
before(async () => { ({ sb, admin, tenant } = await startSignedIn(['admin', 'tenant'])); });
after(() => sb.stop());

const call = (method, path, body, token = admin.accessToken) => request(sb, method, `${BASE}${path}`, { token, body });
const page = async (query = '') => {
  const res = await call('GET', `/general?${query}`);
  assert.equal(res.status, 200, res.text);
  return res.body.data;
};
const all = async (query = '') => {
  const rows = [];
  for (let p = 1; ; p += 1) {
    const data = await page(`page=${p}&limit=100${query}`);
    rows.push(...data.expenses);
    if (p >= data.pagination.total_pages) return rows;
  }
};
const near = (a, b, what) => assert.ok(Math.abs(a - b) < 0.005, `${what}: ${a} vs ${b}`);
const withDb = (fn) => {
  const db = new Database(sb.dbPath, { readonly: true });
  try {
    return fn(db);
  } finally {
    db.close();
  }
};
const accountBalance = (id) => withDb((db) => db.prepare('SELECT current_balance FROM bank_accounts WHERE id = ?').get(id).current_balance);
const cashInHand = () => withDb((db) => {
  const row = db.prepare('SELECT balance_after FROM cash_transactions ORDER BY created_at DESC, id DESC LIMIT 1').get();
  return row ? row.balance_after : 0;
});
const categories = async () => (await call('GET', '/categories?include_inactive=false')).body.data;
const accountNamed = (name) => withDb((db) => db.prepare('SELECT * FROM bank_accounts WHERE account_name = ?').get(name));
const create = (body) => call('POST', '/general', body);
const unpaidBody = async (extra = {}) => ({
  category_id: (await categories())[0].id, description: 'Stairway bulbs - Kilimani Heights', amount: 2500,
  expense_date: nairobiDay(), paid: false, ...extra,
});

describe('expense access', () => {
  it('asks for an agent token', async () => {
    assert.equal((await call('GET', '/general', undefined, null)).status, 401);
    assert.equal((await call('GET', '/general', undefined, tenant.accessToken)).status, 403);
    assert.equal((await call('GET', '/categories', undefined, tenant.accessToken)).status, 403);
  });
  it('refuses ids that are not whole numbers and other records', async () => {
    assert.equal((await call('GET', '/general/abc')).status, 400);
    assert.equal((await call('GET', '/general/999999')).status, 404);
  });
});

describe('expense categories', () => {
  it('lists the active ones with their usage', async () => {
    const active = await categories();
    assert.equal(active.length, 10);
    assert.ok(active.every((c) => c.is_active === true && Number.isInteger(c.usage_count)));
    const every = (await call('GET', '/categories?include_inactive=true')).body.data;
    assert.equal(every.length, 11);
    assert.equal(every.filter((c) => !c.is_active).length, 1);
    assert.ok(every.filter((c) => c.description).length >= 5);
  });
});

describe('general expense list', () => {
  it('pages newest first with the banking figures', async () => {
    const first = await page('page=1&limit=5');
    assert.deepEqual(Object.keys(first.pagination).sort(), ['current_page', 'items_per_page', 'total_items', 'total_pages']);
    assert.equal(first.pagination.current_page, 1);
    assert.equal(first.pagination.items_per_page, 5);
    assert.ok(first.pagination.total_items >= 64, `total ${first.pagination.total_items}`);
    assert.equal(first.pagination.total_pages, Math.ceil(first.pagination.total_items / 5));
    assert.equal(first.expenses.length, 5);
    const rows = await all();
    assert.equal(rows.length, first.pagination.total_items);
    for (let i = 1; i < rows.length; i += 1) assert.ok(rows[i - 1].expense_date >= rows[i].expense_date);
    const e = rows.find((r) => r.bank_account_id);
    for (const key of ['category_name', 'bank_name', 'bank_account_name', 'bank_account_number', 'created_by_name']) {
      assert.ok(e[key], key);
    }
    assert.ok(rows.some((r) => r.reference_display_name));
    assert.equal(typeof e.paid, 'boolean');
    near(e.pending_amount, e.amount - e.paid_amount, 'pending');
  });

  it('holds a coherent book: a third unpaid, a sixth in part, every payment in a ledger', async () => {
    const rows = await all();
    const unpaid = rows.filter((r) => r.paid_amount === 0).length;
    const part = rows.filter((r) => r.paid_amount > 0 && r.paid_amount < r.amount).length;
    assert.ok(unpaid >= 20 && part >= 10, `unpaid ${unpaid}, part ${part}`);
    assert.ok(rows.every((r) => r.amount >= 1200 && r.amount <= 240000));
    withDb((db) => {
      const ledger = (table, id) => db.prepare(`SELECT COALESCE(SUM(amount), 0) AS s FROM ${table}
        WHERE reference_type = 'expense' AND reference_id = ?`).get(id).s;
      // Transfers paid before the bank book was kept have no ledger row.
      for (const r of rows.filter((x) => x.paid_amount > 0 && x.payment_method !== 'bank_transfer')) {
        near(ledger('cash_transactions', String(r.id)) + ledger('bank_transactions', r.id), r.paid_amount, `ledger of expense ${r.id}`);
      }
      // Part-paid in two steps: from the cash box, then from a bank account.
      const twoStep = rows.filter((r) => r.paid_amount > 0 && r.paid_amount < r.amount
        && ledger('cash_transactions', String(r.id)) > 0 && ledger('bank_transactions', r.id) > 0);
      assert.ok(twoStep.length >= 2, `two-step payments ${twoStep.length}`);
      assert.ok(twoStep.every((r) => r.payment_method === 'bank' && r.bank_account_name));
    });
    // The legacy transfer paid KES 50 over the invoice.
    const over = rows.filter((r) => r.paid_amount > r.amount);
    assert.equal(over.length, 1);
    assert.equal(over[0].payment_method, 'bank_transfer');
    near(over[0].paid_amount - over[0].amount, 50, 'overpaid');
    assert.equal(over[0].paid, true);
    // References the details page names, and edits by someone else.
    const repairs = rows.filter((r) => r.reference_type === 'maintenance_request');
    assert.ok(repairs.length >= 1 && repairs.every((r) => r.reference_display_name && r.reference_id));
    assert.ok(rows.some((r) => r.reference_type === 'property' && r.reference_display_name === 'Westlands Court'));
    const edited = rows.filter((r) => r.updated_by);
    assert.ok(edited.length >= 3 && edited.every((r) => r.updated_by_name && r.updated_by !== r.created_by));
    assert.ok(cashInHand() >= 25000, `cash in hand ${cashInHand()}`);
    withDb((db) => {
      assert.ok(db.prepare('SELECT MIN(balance_after) AS m FROM cash_transactions').get().m >= 0, 'the cash box never runs dry');
      for (const r of rows.filter((x) => x.bank_account_id)) {
        assert.ok(db.prepare('SELECT current_balance FROM bank_accounts WHERE id = ?').get(r.bank_account_id).current_balance >= 0,
          `account ${r.bank_account_id}`);
      }
    });
  });

  it('filters by each key alone and combined', async () => {
    const rows = await all();
    const category = rows[3].category_id;
    const from = rows[Math.floor(rows.length / 2)].expense_date;
    const to = rows[5].expense_date;
    const cases = [
      [`&category_id=${category}`, (r) => r.category_id === category],
      ['&paid=true', (r) => r.paid === true],
      ['&paid=false', (r) => r.paid === false],
      [`&start_date=${from}`, (r) => r.expense_date >= from],
      [`&end_date=${to}`, (r) => r.expense_date <= to],
      [`&category_id=${category}&paid=false&start_date=${from}&end_date=${to}`,
        (r) => r.category_id === category && !r.paid && r.expense_date >= from && r.expense_date <= to],
    ];
    for (const [query, keep] of cases) {
      const got = await all(query);
      assert.deepEqual(got.map((r) => r.id), rows.filter(keep).map((r) => r.id), query);
    }
    assert.equal((await call('GET', '/general?paid=yes')).status, 422);
    assert.equal((await call('GET', '/general?start_date=2025-13-01')).status, 422);
  });
});

describe('recording an expense', () => {
  it('refuses what it cannot record', async () => {
    const inactive = (await call('GET', '/categories?include_inactive=true')).body.data.find((c) => !c.is_active);
    const good = await unpaidBody();
    const ops = accountNamed('Makao Homes Operations');
    const cases = [
      [{ category_id: inactive.id }, 422],
      [{ description: '   ' }, 400],
      [{ description: 'x'.repeat(5001) }, 422],
      [{ amount: 0 }, 422],
      [{ expense_date: '07/03/2025' }, 422],
      [{ paid: true, payment_method: 'bank', bank_account_id: ops.id, paid_amount: ops.current_balance + 1, amount: ops.current_balance + 1 }, 422],
      [{ paid: true, payment_method: 'cash', paid_amount: 99000000, amount: 99000000 }, 422],
      [{ paid: true, payment_method: 'cash', paid_amount: 100 }, 422],
      [{ paid: true, payment_method: 'cheque', paid_amount: 2500 }, 422],
    ];
    for (const [change, status] of cases) {
      const res = await create({ ...good, ...change });
      assert.equal(res.status, status, `${JSON.stringify(change)}: ${res.text}`);
    }
    const overdraw = await create({ ...good, ...cases[5][0] });
    assert.equal(overdraw.body.message, 'Insufficient balance in the selected bank account');
    assert.equal((await create({ ...good, ...cases[6][0] })).body.message, 'Insufficient cash balance');
    near(accountBalance(ops.id), ops.current_balance, 'nothing moved');
  });

  it('records unpaid, bank and cash expenses with their ledger rows', async () => {
    const before = await page('page=1&limit=5');
    const unpaid = await create(await unpaidBody());
    assert.equal(unpaid.status, 201, unpaid.text);
    assert.equal(unpaid.body.data.paid, false);
    assert.equal(unpaid.body.data.paid_amount, 0);

    const equity = accountNamed('Makao Homes Collections');
    const bank = await create(await unpaidBody({ amount: 12500.5, paid: true, payment_method: 'bank', bank_account_id: equity.id,
      paid_amount: 12500.5, paid_date: nairobiDay(), notes: 'Invoice 88' }));
    assert.equal(bank.status, 201, bank.text);
    assert.equal(bank.body.data.paid, true);
    assert.equal(bank.body.data.bank_account_name, 'Makao Homes Collections');
    near(accountBalance(equity.id), equity.current_balance - 12500.5, 'bank balance');
    withDb((db) => {
      const row = db.prepare("SELECT * FROM bank_transactions WHERE reference_type = 'expense' AND reference_id = ?").get(bank.body.data.id);
      assert.equal(row.transaction_type, 'debit');
      near(row.running_balance, equity.current_balance - 12500.5, 'running balance');
    });

    const cashBefore = cashInHand();
    const cash = await create(await unpaidBody({ amount: 1800, paid: true, payment_method: 'cash', paid_amount: 1800 }));
    assert.equal(cash.status, 201, cash.text);
    near(cashInHand(), cashBefore - 1800, 'cash in hand');

    const after = await page('page=1&limit=5');
    assert.equal(after.pagination.total_items, before.pagination.total_items + 3);
    assert.ok(after.expenses.some((e) => e.id === bank.body.data.id));
  });
});

describe('paying, editing and deleting', () => {
  it('takes payments in parts up to what is pending', async () => {
    const created = (await create(await unpaidBody({ amount: 1000 }))).body.data;
    const ops = accountNamed('Makao Homes Operations');
    const pay = (body) => call('PUT', `/general/${created.id}/mark-paid`, body);
    assert.equal((await pay({ paid_amount: 1000.01, paid_date: nairobiDay(), payment_method: 'cash' })).status, 422);
    assert.equal((await pay({ paid_amount: 0, payment_method: 'cash' })).status, 422);
    const first = await pay({ paid_amount: 400, paid_date: nairobiDay(), payment_method: 'cash', payment_reference: 'QKA12B34C5' });
    assert.equal(first.status, 200, first.text);
    assert.equal(first.body.data.paid, false);
    assert.equal(first.body.data.paid_amount, 400);
    assert.equal(first.body.data.payment_reference, 'QKA12B34C5');
    // Nothing can be changed once something is paid.
    for (const [method, path] of [['PUT', `/general/${created.id}`], ['DELETE', `/general/${created.id}`]]) {
      const res = await call(method, path, method === 'PUT' ? { description: 'x', amount: 5 } : undefined);
      assert.equal(res.status, 409, res.text);
      assert.equal(res.body.message, 'This expense cannot be edited because it has been paid or partially paid.');
    }
    const second = await pay({ paid_amount: 600, paid_date: nairobiDay(), payment_method: 'bank', bank_account_id: ops.id });
    assert.equal(second.status, 200, second.text);
    assert.equal(second.body.data.paid, true);
    assert.equal(second.body.data.paid_amount, 1000);
    near(accountBalance(ops.id), ops.current_balance - 600, 'bank balance');
    assert.equal((await pay({ paid_amount: 1, payment_method: 'cash' })).status, 422);
  });

  it('edits and deletes an unpaid expense', async () => {
    const created = (await create(await unpaidBody())).body.data;
    const edited = await call('PUT', `/general/${created.id}`, { category_id: created.category_id, description: 'Edited', amount: 3000,
      expense_date: created.expense_date, paid: false });
    assert.equal(edited.status, 200, edited.text);
    assert.equal(edited.body.data.amount, 3000);
    assert.ok(edited.body.data.updated_by_name);
    assert.equal((await call('DELETE', `/general/${created.id}`)).status, 200);
    assert.equal((await call('GET', `/general/${created.id}`)).status, 404);
  });
});

describe('expense reports', () => {
  it('sums each period from the rows', async () => {
    const rows = await all();
    for (const period of ['today', 'week', 'month', 'year', 'all']) {
      const res = await call('GET', `/reports/summary?period=${period}`);
      assert.equal(res.status, 200, res.text);
      const [from, to] = periodSpan(period);
      const inside = rows.filter((r) => (!from || r.expense_date >= from) && (!to || r.expense_date <= to));
      const s = res.body.data;
      near(s.total_amount, inside.reduce((t, r) => t + r.amount, 0), `${period} total`);
      near(s.total_paid, inside.reduce((t, r) => t + r.paid_amount, 0), `${period} paid`);
      near(s.total_pending, inside.reduce((t, r) => t + Math.max(0, r.amount - r.paid_amount), 0), `${period} pending`);
      assert.equal(s.fully_paid_count + s.partially_paid_count + s.unpaid_count, inside.length, period);
    }
    assert.equal((await call('GET', '/reports/summary?period=quarter')).status, 422);
  });

  it('gives trends newest first with their labels', async () => {
    const year = Number(nairobiDay().slice(0, 4));
    const forms = { daily: /^\d{4}-\d{2}-\d{2}$/, weekly: /^\d{4}-W\d{2}$/, monthly: /^\d{4}-\d{2}$/, yearly: /^\d{4}$/ };
    const rows = await all();
    for (const [type, form] of Object.entries(forms)) {
      const res = await call('GET', `/reports/trends?type=${type}${type === 'weekly' || type === 'monthly' ? `&year=${year}` : ''}`);
      assert.equal(res.status, 200, res.text);
      const list = res.body.data;
      assert.ok(list.length > 0, type);
      const labels = list.map((t) => t.period_label);
      assert.ok(labels.every((l) => form.test(l)), `${type}: ${labels}`);
      assert.deepEqual(labels, [...labels].sort().reverse(), `${type} newest first`);
      const buckets = trendBuckets(type, year);
      assert.deepEqual(labels, buckets.map((b) => b.label));
      list.forEach((t, i) => {
        const inside = rows.filter((r) => r.expense_date >= buckets[i].from && r.expense_date <= buckets[i].to);
        assert.equal(t.count, inside.length, `${type} ${t.period_label}`);
        near(t.total_amount, inside.reduce((s, r) => s + r.amount, 0), `${type} ${t.period_label}`);
      });
    }
    // Every day and year on the chart has expenses, and some are still owed.
    const daily = (await call('GET', '/reports/trends?type=daily')).body.data;
    assert.equal(daily.length, 14);
    assert.ok(daily.every((t) => t.count > 0), daily.map((t) => `${t.period_label}:${t.count}`).join(' '));
    assert.ok(daily.some((t) => t.total_pending > 0));
    const yearly = (await call('GET', '/reports/trends?type=yearly')).body.data;
    assert.equal(yearly.length, 5);
    assert.ok(yearly.every((t) => t.count > 0), yearly.map((t) => `${t.period_label}:${t.count}`).join(' '));
    assert.ok(yearly.filter((t) => t.total_pending > 0).length >= 3);
    const monthly = (await call('GET', `/reports/trends?type=monthly&year=${year}`)).body.data;
    assert.ok(monthly.every((t) => t.count > 0));
    const weekly = (await call('GET', `/reports/trends?type=weekly&year=${year}`)).body.data;
    assert.ok(weekly.filter((t) => t.count > 0).length >= 3);
    assert.equal((await call('GET', '/reports/trends?type=quarterly')).status, 422);
    assert.equal((await call('GET', '/reports/trends?type=monthly&year=25')).status, 422);
  });
});
