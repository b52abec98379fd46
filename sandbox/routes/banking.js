'use strict';

const { ok, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const paging = require('../lib/paging');
const exp = require('../lib/export');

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

module.exports = function bankingRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));

  // Pick-lists (forDropdown=true) hold only active banks and accounts.
  r.get('/banks', route(async (req, res) => {
    const dropdown = v.queryFlag(req.query.forDropdown);
    const banks = ctx.db.prepare(`SELECT * FROM banks WHERE agent_id = ? ${dropdown ? 'AND is_active = 1' : ''}
      ORDER BY name COLLATE NOCASE`).all(req.user.agent_id);
    const accounts = ctx.db.prepare(ACCOUNTS_SQL).all(req.user.agent_id);
    return ok(res, banks.map((b) => bankRow(b, accounts)), 'Banks loaded');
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
        baseName: `Bank_Transactions_${new Date().toISOString().slice(0, 10)}`,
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
    const bank = ctx.db.prepare('SELECT * FROM banks WHERE id = ? AND agent_id = ?').get(bankId, req.user.agent_id);
    if (!bank) throw new HttpError(404, 'Bank not found');
    const dropdown = v.queryFlag(req.query.forDropdown);
    const rows = ctx.db.prepare(`${ACCOUNTS_SQL} AND a.bank_id = ? ${dropdown ? 'AND a.is_active = 1' : ''}
      ORDER BY a.account_name COLLATE NOCASE`).all(req.user.agent_id, bankId);
    return ok(res, rows.map(accountRow), 'Bank accounts loaded');
  }));

  return r;
};
