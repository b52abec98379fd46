'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { nairobiDay } = require('../lib/clock');
const { ok, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const paging = require('../lib/paging');
const exp = require('../lib/export');
const { postBankMovement } = require('../lib/bank_ledger');

function accountRow(a) {
  return {
    id: a.id, agent_id: a.agent_id, bank_id: a.bank_id,
    name: `${a.account_name} - ${a.account_number}`,
    account_name: a.account_name, account_number: a.account_number, account_type: a.account_type,
    branch_code: a.branch_code, branch_name: a.branch_name, currency: a.currency,
    opening_balance: a.opening_balance, current_balance: a.current_balance, minimum_balance: a.minimum_balance,
    can_go_overdraft: Boolean(a.can_go_overdraft), is_active: Boolean(a.is_active),
    created_at: a.created_at, updated_at: a.updated_at, bank_name: a.bank_name,
  };
}

function bankRow(b, accounts) {
  const mine = accounts.filter((a) => a.bank_id === b.id);
  return {
    id: b.id, agent_id: b.agent_id, name: b.name, bank_name: b.name, description: b.description,
    is_active: Boolean(b.is_active), created_at: b.created_at, updated_at: b.updated_at,
    summary: {
      total_accounts: mine.length,
      active_accounts: mine.filter((a) => a.is_active).length,
      inactive_accounts: mine.filter((a) => !a.is_active).length,
      total_current_balance: mine.reduce((s, a) => s + a.current_balance, 0),
      total_opening_balance: mine.reduce((s, a) => s + a.opening_balance, 0),
      currency: 'KES',
    },
    accounts: mine.map((a) => ({
      id: a.id, account_name: a.account_name, account_number: a.account_number, account_type: a.account_type,
      branch_name: a.branch_name, current_balance: a.current_balance, opening_balance: a.opening_balance,
      currency: a.currency, is_active: Boolean(a.is_active), recent_transactions: [],
    })),
  };
}

function transactionRow(t) {
  const fullName = [t.created_by_name, t.created_by_last_name].filter(Boolean).join(' ');
  return {
    id: t.id, bank_account_id: t.bank_account_id, transaction_type: t.transaction_type, amount: t.amount,
    running_balance: t.running_balance, description: t.description, reference_type: t.reference_type,
    reference_id: t.reference_id, account_name: t.account_name, account_number: t.account_number, bank_name: t.bank_name,
    transaction_date: t.transaction_date, created_at: t.created_at, created_by: t.created_by,
    created_by_name: t.created_by_name || '', created_by_last_name: t.created_by_last_name || '', created_by_full_name: fullName,
  };
}

const TRANSACTIONS_FROM = `bank_transactions t JOIN bank_accounts a ON a.id = t.bank_account_id JOIN banks b ON b.id = a.bank_id
  LEFT JOIN users u ON u.id = t.created_by`;
const TRANSACTION_COLUMNS = `t.*, a.account_name, a.account_number, b.name AS bank_name,
  u.first_name AS created_by_name, u.last_name AS created_by_last_name`;

const TRANSACTION_EXPORT_COLUMNS = [
  { key: 'transaction_date', header: 'Date', value: (t) => t.transaction_date.slice(0, 10) },
  { key: 'description', header: 'Description' },
  { key: 'bank_name', header: 'Bank' },
  { key: 'account_name', header: 'Account' },
  { key: 'transaction_type', header: 'Type' },
  { key: 'reference_type', header: 'Reference' },
  { key: 'amount', header: 'Amount (KES)' },
  { key: 'running_balance', header: 'Balance (KES)' },
];

// The applied filters, as lines under the export's title.
function filterLines(db, agentId, f) {
  const lines = [];
  const name = (sql, id) => (db.prepare(sql).get(id, agentId) || {}).name;
  if (f.bankId) lines.push(`Bank: ${name('SELECT name FROM banks WHERE id = ? AND agent_id = ?', f.bankId) || f.bankId}`);
  if (f.accountId) lines.push(`Account: ${name('SELECT account_name AS name FROM bank_accounts WHERE id = ? AND agent_id = ?', f.accountId) || f.accountId}`);
  if (f.type) lines.push(`Transaction type: ${f.type}`);
  if (f.reference) lines.push(`Reference type: ${f.reference}`);
  if (f.from || f.to) lines.push(`Dates: ${f.from || 'start'} to ${f.to || 'today'}`);
  return lines;
}

const ACCOUNTS_SQL = `SELECT a.*, b.name AS bank_name FROM bank_accounts a JOIN banks b ON b.id = a.bank_id
  WHERE a.agent_id = ?`;


function reconciliationRow(r) {
  return {
    id: r.id, agent_id: r.agent_id, bank_account_id: r.bank_account_id, statement_date: r.statement_date,
    statement_balance: r.statement_balance, system_balance: r.system_balance, difference: r.difference,
    reconciliation_status: r.reconciliation_status, notes: r.notes, account_name: r.account_name,
    account_number: r.account_number, bank_name: r.bank_name, created_at: r.created_at,
    reconciled_at: r.reconciled_at, reconciled_by: r.reconciled_by,
  };
}

const RECONCILIATIONS_FROM = `bank_reconciliations r JOIN bank_accounts a ON a.id = r.bank_account_id JOIN banks b ON b.id = a.bank_id`;
const RECONCILIATION_COLUMNS = 'r.*, a.account_name, a.account_number, b.name AS bank_name';
const ACCOUNT_TYPES = ['current', 'savings', 'business'];
const OPEN_STATUSES = ['pending', 'in_progress'];

// Lists without a count: every row unless the client asks for a page.
const amountOf = (obj, key, label, { required = false, positive = false } = {}) => v.amount(obj, key, label, {
  required, min: positive ? 'positive' : null,
});

function pageOrAll(rows, query) {
  if (query.page === undefined && query.limit === undefined) return rows;
  return paging.slice(rows, paging.readPaging(query, { defaultLimit: 10 })).rows;
}

function flagOf(obj, key, label) {
  const v = obj[key];
  if (v === undefined || v === null) return false;
  if (typeof v !== 'boolean') throw new HttpError(422, `${label} must be true or false`);
  return v;
}

const round2 = (n) => Math.round(n * 100) / 100;
const ISO_DAY = /^\d{4}-\d{2}-\d{2}$/;

function bankingRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));

  const db = ctx.db;
  const bankOf = (agentId, id) => {
    const bank = db.prepare('SELECT * FROM banks WHERE id = ? AND agent_id = ?').get(id, agentId);
    if (!bank) throw new HttpError(404, 'Bank not found');
    return bank;
  };
  const accountOf = (agentId, id) => {
    const account = db.prepare(`${ACCOUNTS_SQL} AND a.id = ?`).get(agentId, id);
    if (!account) throw new HttpError(404, 'Bank account not found');
    return account;
  };
  const bankAnswer = (agentId, id) => bankRow(bankOf(agentId, id), db.prepare(ACCOUNTS_SQL).all(agentId));
  const now = () => new Date().toISOString();

  r.get('/overview', route(async (req, res) => {
    const accounts = db.prepare(`${ACCOUNTS_SQL} AND a.is_active = 1 ORDER BY b.name COLLATE NOCASE, a.account_name COLLATE NOCASE`)
      .all(req.user.agent_id);
    const details = accounts.map((a) => ({
      id: a.id, account_name: a.account_name, account_number: a.account_number, current_balance: a.current_balance,
      account_type: a.account_type, bank_name: a.bank_name,
    }));
    const byBank = new Map();
    for (const d of details) {
      if (!byBank.has(d.bank_name)) byBank.set(d.bank_name, []);
      byBank.get(d.bank_name).push(d);
    }
    return ok(res, {
      total_balance: round2(details.reduce((sum, d) => sum + d.current_balance, 0)),
      total_accounts: details.length,
      banks_summary: [...byBank].map(([name, list]) => ({
        bank_name: name, account_count: list.length, total_balance: round2(list.reduce((s2, d) => s2 + d.current_balance, 0)), accounts: list,
      })),
      account_details: details,
    }, 'Balance overview loaded');
  }));

  // Pick-lists (forDropdown=true) hold only active banks and accounts.
  r.get('/banks', route(async (req, res) => {
    const dropdown = v.queryFlag(req.query.forDropdown);
    const banks = db.prepare(`SELECT * FROM banks WHERE agent_id = ? ${dropdown ? 'AND is_active = 1' : ''}
      ORDER BY name COLLATE NOCASE, id`).all(req.user.agent_id);
    const accounts = db.prepare(ACCOUNTS_SQL).all(req.user.agent_id);
    return ok(res, pageOrAll(banks, req.query).map((b) => bankRow(b, accounts)), 'Banks loaded');
  }));

  const bankFields = (req) => {
    const b = v.body(req);
    const description = v.optionalText(b, 'description', 'Description', { max: 1000 });
    return {
      name: v.requiredText(b, 'name', 'Bank name', { max: 150 }),
      description: description && description.trim() ? description.trim() : null,
    };
  };

  r.post('/banks', route(async (req, res) => {
    const f = bankFields(req);
    const stamp = now();
    const id = Number(db.prepare(`INSERT INTO banks (agent_id, name, description, is_active, created_at, updated_at)
      VALUES (?, ?, ?, 1, ?, ?)`).run(req.user.agent_id, f.name, f.description, stamp, stamp).lastInsertRowid);
    return res.status(201).json({ success: true, message: 'Bank created successfully', data: { bank: bankAnswer(req.user.agent_id, id) } });
  }));

  r.put('/banks/:bankId', route(async (req, res) => {
    const id = v.pathId(req.params.bankId, 'Bank id');
    bankOf(req.user.agent_id, id);
    const f = bankFields(req);
    db.prepare('UPDATE banks SET name = ?, description = ?, updated_at = ? WHERE id = ?').run(f.name, f.description, now(), id);
    return ok(res, bankAnswer(req.user.agent_id, id), 'Bank updated successfully');
  }));

  r.delete('/banks/:bankId', route(async (req, res) => {
    const id = v.pathId(req.params.bankId, 'Bank id');
    bankOf(req.user.agent_id, id);
    const held = db.prepare('SELECT COUNT(*) AS n FROM bank_accounts WHERE bank_id = ?').get(id).n;
    if (held > 0) throw new HttpError(409, `This bank holds ${held} account(s); move or close them before deleting the bank`);
    db.prepare('DELETE FROM banks WHERE id = ?').run(id);
    return ok(res, null, 'Bank deleted successfully');
  }));

  for (const [action, active] of [['deactivate', 0], ['reactivate', 1]]) {
    r.put(`/banks/:bankId/${action}`, route(async (req, res) => {
      const id = v.pathId(req.params.bankId, 'Bank id');
      bankOf(req.user.agent_id, id);
      db.prepare('UPDATE banks SET is_active = ?, updated_at = ? WHERE id = ?').run(active, now(), id);
      return ok(res, bankAnswer(req.user.agent_id, id), `Bank ${action}d successfully`);
    }));
    r.put(`/accounts/:accountId/${action}`, route(async (req, res) => {
      const id = v.pathId(req.params.accountId, 'Account id');
      accountOf(req.user.agent_id, id);
      db.prepare('UPDATE bank_accounts SET is_active = ?, updated_at = ? WHERE id = ?').run(active, now(), id);
      return ok(res, accountRow(accountOf(req.user.agent_id, id)), `Account ${action}d successfully`);
    }));
  }

  r.get('/accounts', route(async (req, res) => {
    const dropdown = v.queryFlag(req.query.forDropdown);
    const activeOnly = dropdown || req.query.include_inactive === 'false';
    const rows = db.prepare(`${ACCOUNTS_SQL} ${activeOnly ? 'AND a.is_active = 1' : ''}
      ORDER BY b.name COLLATE NOCASE, a.account_name COLLATE NOCASE, a.id`).all(req.user.agent_id);
    return ok(res, pageOrAll(rows, req.query).map(accountRow), 'Bank accounts loaded');
  }));

  const editableAccountFields = (b) => {
    const type = b.account_type === undefined || b.account_type === null ? null : v.oneOf(b.account_type, ACCOUNT_TYPES, 'Account type');
    const trimmedOrNull = (key, label, max) => {
      const t = v.optionalText(b, key, label, { max: max + 100 });
      if (t === null || t.trim() === '') return null;
      if (t.trim().length > max) throw new HttpError(422, `${label} must not exceed ${max} characters`);
      return t.trim();
    };
    const minimum = amountOf(b, 'minimum_balance', 'Minimum balance');
    if (minimum !== null && minimum < 0) throw new HttpError(422, 'Minimum balance cannot be negative');
    return {
      account_name: v.requiredText(b, 'account_name', 'Account name', { max: 255 }),
      account_type: type,
      branch_name: trimmedOrNull('branch_name', 'Branch name', 255),
      branch_code: trimmedOrNull('branch_code', 'Branch code', 20),
      minimum_balance: minimum || 0,
      can_go_overdraft: flagOf(b, 'can_go_overdraft', 'Allow overdraft') ? 1 : 0,
    };
  };

  r.post('/accounts', route(async (req, res) => {
    const b = v.body(req);
    const bankId = v.requiredInt(b, 'bank_id', 'Bank');
    bankOf(req.user.agent_id, bankId);
    const f = editableAccountFields(b);
    if (!f.account_type) throw new HttpError(400, 'Account type is required');
    const number = v.requiredText(b, 'account_number', 'Account number', { max: 50 });
    const opening = amountOf(b, 'opening_balance', 'Opening balance') || 0;
    if (opening < 0) throw new HttpError(422, 'Opening balance cannot be negative');
    const currency = b.currency === undefined || b.currency === null ? 'KES' : v.oneOf(b.currency, ['KES'], 'Currency');
    if (db.prepare('SELECT 1 FROM bank_accounts WHERE bank_id = ? AND account_number = ?').get(bankId, number)) {
      throw new HttpError(409, 'Account number already exists for this bank');
    }
    const stamp = now();
    const id = Number(db.prepare(`INSERT INTO bank_accounts (agent_id, bank_id, account_name, account_number, account_type,
      branch_code, branch_name, currency, opening_balance, current_balance, minimum_balance, can_go_overdraft, is_active,
      created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)`).run(req.user.agent_id, bankId, f.account_name,
      number, f.account_type, f.branch_code, f.branch_name, currency, opening, opening, f.minimum_balance, f.can_go_overdraft,
      stamp, stamp).lastInsertRowid);
    return res.status(201).json({ success: true, message: 'Bank account created successfully', data: accountRow(accountOf(req.user.agent_id, id)) });
  }));

  r.put('/accounts/:accountId', route(async (req, res) => {
    const id = v.pathId(req.params.accountId, 'Account id');
    const current = accountOf(req.user.agent_id, id);
    const f = editableAccountFields(v.body(req));
    db.prepare(`UPDATE bank_accounts SET account_name = ?, account_type = ?, branch_name = ?, branch_code = ?,
      minimum_balance = ?, can_go_overdraft = ?, updated_at = ? WHERE id = ?`).run(f.account_name, f.account_type || current.account_type,
      f.branch_name, f.branch_code, f.minimum_balance, f.can_go_overdraft, now(), id);
    return ok(res, accountRow(accountOf(req.user.agent_id, id)), 'Bank account updated successfully');
  }));

  // Moves an account's balance and appends its ledger row; answers the row.
  const postMovement = (user, account, type, amount, description, referenceType, referenceId) => {
    const id = postBankMovement(db, {
      agentId: user.agent_id, account, type, amount, description, referenceType, referenceId, userId: user.id,
    });
    return db.prepare(`SELECT ${TRANSACTION_COLUMNS} FROM ${TRANSACTIONS_FROM} WHERE t.id = ?`).get(id);
  };

  r.post('/balances/adjustment', route(async (req, res) => {
    const b = v.body(req);
    const account = accountOf(req.user.agent_id, v.requiredInt(b, 'bank_account_id', 'Bank account'));
    if (!account.is_active) throw new HttpError(422, 'The bank account is inactive');
    const type = v.oneOf(v.requiredText(b, 'transaction_type', 'Transaction type'), ['credit', 'debit'], 'Transaction type');
    const amount = amountOf(b, 'amount', 'Amount', { required: true, positive: true });
    const description = v.requiredText(b, 'description', 'Description', { max: 500 });
    const reference = b.reference_type === undefined ? 'adjustment' : v.oneOf(b.reference_type, ['adjustment'], 'Reference type');
    if (type === 'debit' && !account.can_go_overdraft && account.current_balance - amount < 0) {
      throw new HttpError(422, 'Insufficient balance: this account cannot go overdrawn');
    }
    const row = ctx.db.transaction(() => postMovement(req.user, account, type, round2(amount), description, reference, null))();
    return res.status(201).json({ success: true, message: 'Balance adjustment created successfully', data: transactionRow(row) });
  }));

  r.get('/reconciliation', route(async (req, res) => {
    const where = paging.where().eq('r.agent_id', req.user.agent_id);
    const result = paging.sqlPage(db, {
      select: RECONCILIATION_COLUMNS, from: RECONCILIATIONS_FROM, where, orderBy: 'r.statement_date DESC, r.id DESC',
    }, paging.readPaging(req.query, { defaultLimit: 10 }));
    return ok(res, paging.keyed('reconciliations', { ...result, rows: result.rows.map(reconciliationRow) }, { banking: true }),
      'Reconciliations loaded');
  }));

  const reconciliationOf = (agentId, id) => {
    const row = db.prepare(`SELECT ${RECONCILIATION_COLUMNS} FROM ${RECONCILIATIONS_FROM} WHERE r.id = ? AND r.agent_id = ?`).get(id, agentId);
    if (!row) throw new HttpError(404, 'Reconciliation not found');
    return row;
  };

  r.post('/reconciliation', route(async (req, res) => {
    const b = v.body(req);
    const account = accountOf(req.user.agent_id, v.requiredInt(b, 'bank_account_id', 'Bank account'));
    const date = v.requiredText(b, 'statement_date', 'Statement date', { max: 10 });
    if (!ISO_DAY.test(date) || Number.isNaN(Date.parse(`${date}T00:00:00Z`))) throw new HttpError(422, 'Statement date must be a date (yyyy-MM-dd)');
    const statement = amountOf(b, 'statement_balance', 'Statement balance', { required: true });
    const notes = v.optionalText(b, 'notes', 'Notes', { max: 2000 });
    const system = account.current_balance;
    const id = Number(db.prepare(`INSERT INTO bank_reconciliations (agent_id, bank_account_id, statement_date, statement_balance,
      system_balance, difference, reconciliation_status, notes, created_at) VALUES (?, ?, ?, ?, ?, ?, 'pending', ?, ?)`)
      .run(req.user.agent_id, account.id, date, statement, system, round2(statement - system), notes && notes.trim() ? notes.trim() : null, now())
      .lastInsertRowid);
    return res.status(201).json({ success: true, message: 'Reconciliation created successfully', data: reconciliationRow(reconciliationOf(req.user.agent_id, id)) });
  }));

  r.put('/reconciliation/:reconciliationId/complete', route(async (req, res) => {
    const id = v.pathId(req.params.reconciliationId, 'Reconciliation id');
    const rec = reconciliationOf(req.user.agent_id, id);
    if (!OPEN_STATUSES.includes(String(rec.reconciliation_status).toLowerCase())) {
      throw new HttpError(409, 'This reconciliation is already closed');
    }
    const b = v.body(req);
    const adjustment = amountOf(b, 'adjustment_amount', 'Adjustment amount');
    const description = v.optionalText(b, 'adjustment_description', 'Adjustment description', { max: 500 });
    ctx.db.transaction(() => {
      let account = accountOf(req.user.agent_id, rec.bank_account_id);
      if (adjustment) {
        postMovement(req.user, account, adjustment > 0 ? 'credit' : 'debit', round2(Math.abs(adjustment)),
          description && description.trim() ? description.trim() : 'Reconciliation adjustment', 'reconciliation', id);
        account = accountOf(req.user.agent_id, rec.bank_account_id);
      }
      const balanced = Math.abs(rec.statement_balance - account.current_balance) < 0.005;
      db.prepare(`UPDATE bank_reconciliations SET reconciliation_status = ?, reconciled_at = ?, reconciled_by = ? WHERE id = ?`)
        .run(balanced ? 'completed' : 'discrepancy', now(), req.user.id, id);
    })();
    return ok(res, reconciliationRow(reconciliationOf(req.user.agent_id, id)), 'Reconciliation completed successfully');
  }));

  // The ledger, newest first; with download=true every matching row as a file.
  r.get('/balances', route(async (req, res) => {
    const q = req.query;
    const f = {
      bankId: paging.idParam(q, 'bank_id'),
      accountId: paging.idParam(q, 'account_id'),
      type: paging.choiceParam(q, 'transaction_type', ['credit', 'debit']),
      reference: paging.choiceParam(q, 'reference_type', ['payment', 'expense', 'adjustment', 'reconciliation']),
      from: paging.dateParam(q, 'start_date'),
      to: paging.dateParam(q, 'end_date'),
    };
    const where = paging.where()
      .eq('t.agent_id', req.user.agent_id)
      .eq('a.bank_id', f.bankId)
      .eq('t.bank_account_id', f.accountId)
      .eq('t.transaction_type', f.type)
      .eq('t.reference_type', f.reference)
      .dateRange('t.transaction_date', f.from, f.to);
    const query = { select: TRANSACTION_COLUMNS, from: TRANSACTIONS_FROM, where, orderBy: 't.transaction_date DESC, t.id DESC' };

    if (exp.isDownload(q)) {
      const format = exp.formatParam(q);
      const result = paging.sqlPage(ctx.db, query, 'all');
      const rows = result.rows.map(transactionRow);
      return exp.sendExport(res, format, {
        baseName: `Bank_Transactions_${nairobiDay()}`,
        title: 'Bank Transactions',
        subtitle: [...filterLines(ctx.db, req.user.agent_id, f), `${rows.length} transactions`],
        columns: TRANSACTION_EXPORT_COLUMNS,
        rows,
      });
    }
    const result = paging.sqlPage(ctx.db, query, paging.readPaging(q, { defaultLimit: 10 }));
    return ok(res, paging.keyed('balances', { ...result, rows: result.rows.map(transactionRow) }, { banking: true }), 'Bank transactions loaded');
  }));

  r.get('/banks/:bankId/accounts', route(async (req, res) => {
    const bankId = v.pathId(req.params.bankId, 'Bank id');
    bankOf(req.user.agent_id, bankId);
    const dropdown = v.queryFlag(req.query.forDropdown);
    const rows = db.prepare(`${ACCOUNTS_SQL} AND a.bank_id = ? ${dropdown ? 'AND a.is_active = 1' : ''}
      ORDER BY a.account_name COLLATE NOCASE, a.id`).all(req.user.agent_id, bankId);
    return ok(res, pageOrAll(rows, req.query).map(accountRow), 'Bank accounts loaded');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/banking', bankingRouter));
