'use strict';

// Moves a bank account's balance and appends its ledger row in one go, so every
// route that puts money into or takes it out of an account keeps the two in step.
// Answers the new ledger row's id (none when the ledger table is absent).
// `at` dates the movement (a seed's own clock); none: now.
function postBankMovement(db, { agentId, account, type, amount, description, referenceType, referenceId = null, userId = null, at = null }) {
  const balance = Math.round((account.current_balance + (type === 'credit' ? amount : -amount)) * 100) / 100;
  const stamp = at || new Date().toISOString();
  db.prepare('UPDATE bank_accounts SET current_balance = ?, updated_at = ? WHERE id = ?').run(balance, stamp, account.id);
  if (!db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'bank_transactions'").get()) return null;
  return Number(db.prepare(`INSERT INTO bank_transactions (agent_id, bank_account_id, transaction_type, amount,
    running_balance, description, reference_type, reference_id, transaction_date, created_by, created_at)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`).run(agentId, account.id, type, amount, balance, description,
    referenceType, referenceId, stamp, userId, stamp).lastInsertRowid);
}

// Works an account's running balances back from its current balance, newest
// row first, after rows were added out of date order (the seed's book).
function restateBankLedger(db, accountId) {
  const account = db.prepare('SELECT current_balance FROM bank_accounts WHERE id = ?').get(accountId);
  if (!account) return;
  const rows = db.prepare(`SELECT id, transaction_type, amount FROM bank_transactions WHERE bank_account_id = ?
    ORDER BY transaction_date DESC, id DESC`).all(accountId);
  const set = db.prepare('UPDATE bank_transactions SET running_balance = ? WHERE id = ?');
  let balance = account.current_balance;
  for (const r of rows) {
    set.run(Math.round(balance * 100) / 100, r.id);
    balance -= r.transaction_type === 'credit' ? r.amount : -r.amount;
  }
}

module.exports = { postBankMovement, restateBankLedger };
