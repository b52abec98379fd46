'use strict';

// Moves a bank account's balance and appends its ledger row in one go, so every
// route that puts money into or takes it out of an account keeps the two in step.
// Answers the new ledger row's id (none when the ledger table is absent).
function postBankMovement(db, { agentId, account, type, amount, description, referenceType, referenceId = null, userId = null }) {
  const balance = Math.round((account.current_balance + (type === 'credit' ? amount : -amount)) * 100) / 100;
  const stamp = new Date().toISOString();
  db.prepare('UPDATE bank_accounts SET current_balance = ?, updated_at = ? WHERE id = ?').run(balance, stamp, account.id);
  if (!db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'bank_transactions'").get()) return null;
  return Number(db.prepare(`INSERT INTO bank_transactions (agent_id, bank_account_id, transaction_type, amount,
    running_balance, description, reference_type, reference_id, transaction_date, created_by, created_at)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`).run(agentId, account.id, type, amount, balance, description,
    referenceType, referenceId, stamp, userId, stamp).lastInsertRowid);
}

module.exports = { postBankMovement };
