'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { nairobiDay } = require('../lib/clock');
const { ok, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const paging = require('../lib/paging');
const { postBankMovement } = require('../lib/bank_ledger');
const { postCash, cashBalance, round2 } = require('../lib/ledger');
const x = require('../lib/expenses');

// The agency's general expenses: categories, the list with its filters, one
// expense, its changes and payments (each payment debits the bank account or
// the office cash box), and the summary and trend of the overview.

const DAY_TEXT = /^\d{4}-\d{2}-\d{2}$/;

function dayValue(obj, key, label, { required = true } = {}) {
  const raw = obj[key];
  if (raw === undefined || raw === null || raw === '') {
    if (required) throw new HttpError(400, `${label} is required`);
    return null;
  }
  const t = typeof raw === 'string' ? raw.slice(0, 10) : null;
  const d = t && DAY_TEXT.test(t) ? new Date(`${t}T00:00:00Z`) : null;
  if (!d || Number.isNaN(d.getTime()) || d.toISOString().slice(0, 10) !== t) throw new HttpError(422, `${label} must be a date as yyyy-MM-dd`);
  return t;
}

function flagValue(obj, key) {
  const raw = obj[key];
  if (raw === undefined || raw === null) return false;
  if (typeof raw !== 'boolean') throw new HttpError(422, `${key} must be true or false`);
  return raw;
}

function expensesRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));
  const { db } = ctx;

  const load = (id, agentId) => db.prepare(`SELECT ${x.EXPENSE_COLUMNS} FROM ${x.EXPENSE_FROM}
    WHERE e.id = ? AND e.agent_id = ? AND e.deleted_at IS NULL`).get(id, agentId);
  const find = (req) => {
    const id = v.pathId(req.params.id, 'Expense id');
    const row = load(id, req.user.agent_id);
    if (!row) throw new HttpError(404, 'Expense not found');
    return row;
  };
  const activeCategory = (agentId, id) => {
    const c = db.prepare('SELECT * FROM expense_categories WHERE id = ? AND agent_id = ? AND deleted_at IS NULL').get(id, agentId);
    if (!c || !c.is_active) throw new HttpError(422, 'Choose an active expense category');
    return c;
  };

  // Checks the source of a payment of `amount` and debits it; answers the account used.
  const pay = (req, body, amount, expenseId, description) => {
    const method = v.oneOf(body.payment_method, ['bank', 'cash'], 'payment_method');
    const agentId = req.user.agent_id;
    if (method === 'bank') {
      const accountId = v.requiredInt(body, 'bank_account_id', 'bank_account_id');
      const account = db.prepare('SELECT * FROM bank_accounts WHERE id = ? AND agent_id = ? AND is_active = 1').get(accountId, agentId);
      if (!account) throw new HttpError(422, 'Choose an active bank account');
      if (round2(account.current_balance) < round2(amount)) throw new HttpError(422, 'Insufficient balance in the selected bank account');
      postBankMovement(db, { agentId, account, type: 'debit', amount, description, referenceType: 'expense', referenceId: expenseId, userId: req.user.id });
      return { method, accountId };
    }
    if (round2(cashBalance(db, agentId)) < round2(amount)) throw new HttpError(422, 'Insufficient cash balance');
    postCash(db, { agentId, type: 'debit', amount, description, referenceType: 'expense', referenceId: expenseId, userId: req.user.id });
    return { method, accountId: null };
  };

  r.get('/categories', route(async (req, res) => {
    const includeInactive = v.queryFlag(req.query.include_inactive);
    const rows = db.prepare(`SELECT c.*, (SELECT COUNT(*) FROM general_expenses e WHERE e.category_id = c.id AND e.deleted_at IS NULL) AS usage_count
      FROM expense_categories c WHERE c.agent_id = ? AND c.deleted_at IS NULL ${includeInactive ? '' : 'AND c.is_active = 1'}
      ORDER BY c.name`).all(req.user.agent_id);
    return ok(res, rows.map((c) => ({ ...c, is_active: Boolean(c.is_active) })), 'Expense categories loaded');
  }));

  r.get('/general', route(async (req, res) => {
    const q = req.query;
    const paid = paging.choiceParam(q, 'paid', ['true', 'false']);
    const where = paging.where()
      .eq('e.agent_id', req.user.agent_id)
      .raw('e.deleted_at IS NULL')
      .eq('e.category_id', paging.idParam(q, 'category_id'))
      .eq('e.paid', paid === null ? null : Number(paid === 'true'))
      .dateRange('e.expense_date', paging.dateParam(q, 'start_date'), paging.dateParam(q, 'end_date'));
    const result = paging.sqlPage(db, { select: x.EXPENSE_COLUMNS, from: x.EXPENSE_FROM, where, orderBy: x.EXPENSE_ORDER },
      paging.readPaging(q, { defaultLimit: 10 }));
    return ok(res, paging.keyed('expenses', { ...result, rows: result.rows.map(x.expenseRow) }, { banking: true }), 'Expenses loaded');
  }));

  r.post('/general', route(async (req, res) => {
    const body = v.body(req);
    const agentId = req.user.agent_id;
    const category = activeCategory(agentId, v.requiredInt(body, 'category_id', 'category_id'));
    const description = v.requiredText(body, 'description', 'Description', { max: 5000 });
    const amount = v.amount(body, 'amount', 'amount', { required: true, text: false, min: 'positive' });
    const expenseDate = dayValue(body, 'expense_date', 'expense_date');
    const paid = flagValue(body, 'paid');
    const notes = v.optionalText(body, 'notes', 'Notes', { max: 5000 });
    if (paid) {
      const paidAmount = v.amount(body, 'paid_amount', 'paid_amount', { required: true, text: false });
      if (paidAmount !== amount) throw new HttpError(422, 'paid_amount must equal amount');
    }
    const row = db.transaction(() => {
      const stamp = new Date().toISOString();
      const id = Number(db.prepare(`INSERT INTO general_expenses (agent_id, category_id, amount, description, expense_date,
        paid, paid_amount, notes, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?)`)
        .run(agentId, category.id, amount, description, expenseDate, notes, req.user.id, stamp, stamp).lastInsertRowid);
      if (paid) {
        const paidDate = dayValue(body, 'paid_date', 'paid_date', { required: false }) || expenseDate;
        const source = pay(req, body, amount, id, `Expense: ${category.name} - ${description}`.slice(0, 200));
        db.prepare(`UPDATE general_expenses SET paid = 1, paid_amount = ?, paid_date = ?, payment_method = ?, bank_account_id = ?
          WHERE id = ?`).run(amount, paidDate, source.method, source.accountId, id);
      }
      return load(id, agentId);
    })();
    return res.status(201).json({ success: true, message: 'Expense created successfully', data: x.expenseRow(row) });
  }));

  r.get('/general/:id', route(async (req, res) => ok(res, x.expenseRow(find(req)), 'Expense loaded')));

  const refuseWhenPaid = (row) => {
    if (row.paid || row.paid_amount > 0) {
      throw new HttpError(409, 'This expense cannot be edited because it has been paid or partially paid.');
    }
  };

  r.put('/general/:id', route(async (req, res) => {
    const row = find(req);
    refuseWhenPaid(row);
    const body = v.body(req);
    const agentId = req.user.agent_id;
    const categoryId = body.category_id === undefined ? row.category_id : activeCategory(agentId, v.requiredInt(body, 'category_id', 'category_id')).id;
    const description = body.description === undefined ? row.description : v.requiredText(body, 'description', 'Description', { max: 5000 });
    const amount = body.amount === undefined ? row.amount : v.amount(body, 'amount', 'amount', { required: true, text: false, min: 'positive' });
    const expenseDate = body.expense_date === undefined ? row.expense_date : dayValue(body, 'expense_date', 'expense_date');
    // Marking paid goes through a payment, which moves the money.
    if (flagValue(body, 'paid')) throw new HttpError(422, 'Record a payment to mark this expense as paid');
    db.prepare(`UPDATE general_expenses SET category_id = ?, description = ?, amount = ?, expense_date = ?, updated_by = ?, updated_at = ?
      WHERE id = ?`).run(categoryId, description, amount, expenseDate, req.user.id, new Date().toISOString(), row.id);
    return ok(res, x.expenseRow(load(row.id, agentId)), 'Expense updated successfully');
  }));

  r.delete('/general/:id', route(async (req, res) => {
    const row = find(req);
    refuseWhenPaid(row);
    db.prepare('UPDATE general_expenses SET deleted_at = ?, updated_by = ? WHERE id = ?').run(new Date().toISOString(), req.user.id, row.id);
    return ok(res, null, 'Expense deleted successfully');
  }));

  r.put('/general/:id/mark-paid', route(async (req, res) => {
    const row = find(req);
    const body = v.body(req);
    const payment = v.amount(body, 'paid_amount', 'paid_amount', { required: true, text: false, min: 'positive' });
    const pending = round2(row.amount - row.paid_amount);
    if (payment > pending) throw new HttpError(422, `paid_amount must not exceed the pending amount (${pending.toFixed(2)})`);
    const paidDate = dayValue(body, 'paid_date', 'paid_date', { required: false }) || nairobiDay();
    const reference = v.optionalText(body, 'payment_reference', 'payment_reference', { max: 100 });
    const after = db.transaction(() => {
      const source = pay(req, body, payment, row.id, `Expense payment: ${row.category_name} - ${row.description}`.slice(0, 200));
      const paidAmount = round2(row.paid_amount + payment);
      db.prepare(`UPDATE general_expenses SET paid_amount = ?, paid = ?, paid_date = ?, payment_method = ?, bank_account_id = ?,
        payment_reference = COALESCE(?, payment_reference), updated_by = ?, updated_at = ? WHERE id = ?`)
        .run(paidAmount, Number(paidAmount >= row.amount), paidDate, source.method, source.accountId, reference && reference.trim() ? reference.trim() : null,
          req.user.id, new Date().toISOString(), row.id);
      return load(row.id, req.user.agent_id);
    })();
    return ok(res, x.expenseRow(after), 'Expense payment processed successfully');
  }));

  r.get('/reports/summary', route(async (req, res) => {
    const period = v.oneOf(req.query.period ?? 'all', x.PERIODS, 'period');
    const [from, to] = x.periodSpan(period);
    const t = x.expenseTotals(db, req.user.agent_id, from, to);
    const { count, ...summary } = t;
    return ok(res, { period, ...summary, count }, 'Expense summary loaded');
  }));

  r.get('/reports/trends', route(async (req, res) => {
    const type = v.oneOf(req.query.type, x.TREND_TYPES, 'type');
    const thisYear = Number(nairobiDay().slice(0, 4));
    let year = thisYear;
    if (req.query.year !== undefined) {
      if (typeof req.query.year !== 'string' || !/^\d{4}$/.test(req.query.year)) throw new HttpError(422, 'year must be a four-digit year');
      year = Number(req.query.year);
    }
    return ok(res, x.trend(db, req.user.agent_id, type, year), 'Expense trends loaded');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/expenses', expensesRouter));
