'use strict';

const { ok, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');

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
