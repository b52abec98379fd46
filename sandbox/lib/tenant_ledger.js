'use strict';

// The entries that a tenant owes: bills and the fees and readings charged like them.
const CHARGES = new Set(['charge', 'water_bill', 'late_fee']);

// A tenant's account statement in date order with running balances:
// payments and adjustments add, charges take away.
function rebuildBalances(db, tenantId) {
  const rows = db.prepare('SELECT id, entry_type, amount FROM tenant_account_entries WHERE tenant_id = ? ORDER BY created_at, id').all(tenantId);
  let balance = 0;
  const set = db.prepare('UPDATE tenant_account_entries SET balance_after = ? WHERE id = ?');
  for (const r of rows) {
    balance += CHARGES.has(r.entry_type) ? -r.amount : r.amount;
    balance = Math.round(balance * 100) / 100;
    set.run(balance, r.id);
  }
  return balance;
}

function currentBalance(db, tenantId) {
  const row = db.prepare('SELECT balance_after FROM tenant_account_entries WHERE tenant_id = ? ORDER BY created_at DESC, id DESC LIMIT 1').get(tenantId);
  return row && row.balance_after !== null ? row.balance_after : 0;
}

module.exports = { rebuildBalances, currentBalance, CHARGES };
