'use strict';

const { postBankMovement } = require('./bank_ledger');
const { rebuildBalances } = require('./tenant_ledger');
const { nairobiDay } = require('./clock');
const { HttpError } = require('./http');

// The money rules every write shares, so a bill or a payment moves each ledger
// it touches in one go: the bill's status, the tenant's statement and balance,
// the tenant's credit, the office cash box and the receiving bank account.
// Callers run these inside their own transaction.

const round2 = (n) => Math.round(n * 100) / 100;

// A bill the tenant owes: drafts are not issued yet, voided and cancelled ones are void.
const isLive = (bill) => !['draft', 'voided', 'cancelled'].includes(bill.status);

// Methods a payment may be recorded with; "bank" needs its receiving account.
const PAYMENT_METHODS = ['cash', 'bank', 'bank_transfer', 'paybill', 'mpesa_manual', 'mobile_money', 'cheque', 'card', 'adjustment'];

// A bill's status from its amount and what was paid, unless it is voided or cancelled.
function settledStatus(bill, paid, today = nairobiDay()) {
  if (bill.status === 'voided' || bill.status === 'cancelled') return bill.status;
  if (paid >= bill.amount - 0.005) return 'paid';
  if (paid > 0) return 'partially_paid';
  if (bill.status === 'draft' || bill.status === 'pending') return bill.status;
  return bill.due_date && bill.due_date < today ? 'overdue' : 'issued';
}

const hasTable = (db, name) => Boolean(db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?").get(name));

// What is still owed on live bills (each bill's unpaid part), the agency's or one tenant's.
function owedOnBills(db, { agentId, tenantId = null }) {
  if (!hasTable(db, 'bills')) return 0;
  return round2(db.prepare(`SELECT COALESCE(SUM(MAX(0, b.amount - COALESCE((SELECT SUM(amount) FROM bill_payments pm
      WHERE pm.bill_id = b.id), 0))), 0) AS owed
    FROM bills b WHERE b.agent_id = ? AND (? IS NULL OR b.tenant_id = ?) AND b.archived_at IS NULL
      AND b.status NOT IN ('draft', 'voided', 'cancelled')`).get(agentId, tenantId, tenantId).owed);
}

// Appends one statement entry and brings the tenant's running balances up to date.
function postEntry(db, { agentId, tenantId, type, referenceType = null, referenceId = null, description = null, amount, at }) {
  if (!hasTable(db, 'tenant_account_entries')) return null;
  const id = Number(db.prepare(`INSERT INTO tenant_account_entries (agent_id, tenant_id, entry_type, reference_type, reference_id,
    description, amount, shows_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)`)
    .run(agentId, tenantId, type, referenceType, referenceId === null ? null : String(referenceId), description, amount,
      at || new Date().toISOString()).lastInsertRowid);
  rebuildBalances(db, tenantId);
  return id;
}

// A bill's charge on the tenant's statement, once, when the bill is live.
function postCharge(db, bill, at) {
  if (!isLive(bill)) return null;
  const charged = hasTable(db, 'tenant_account_entries') && db.prepare(`SELECT 1 FROM tenant_account_entries
    WHERE tenant_id = ? AND entry_type = 'charge' AND reference_type = 'bill' AND reference_id = ?`).get(bill.tenant_id, String(bill.id));
  if (charged) return null;
  return postEntry(db, {
    agentId: bill.agent_id, tenantId: bill.tenant_id, type: 'charge', referenceType: 'bill', referenceId: bill.id,
    description: bill.description || `${String(bill.bill_type).replace(/_/g, ' ')} ${bill.bill_code}`, amount: bill.amount, at,
  });
}

// Keeps the statement in step with a changed bill: a bill that became live is
// charged, a charged bill whose amount changed is adjusted by the difference,
// and one voided or cancelled gets its charge taken back.
function syncBillCharge(db, before, after) {
  if (!hasTable(db, 'tenant_account_entries')) return;
  const charged = db.prepare(`SELECT 1 FROM tenant_account_entries WHERE tenant_id = ? AND entry_type = 'charge'
    AND reference_type = 'bill' AND reference_id = ?`).get(after.tenant_id, String(after.id));
  if (!charged) {
    postCharge(db, after);
    return;
  }
  const base = { agentId: after.agent_id, tenantId: after.tenant_id, type: 'adjustment', referenceType: 'bill', referenceId: after.id };
  if (isLive(before) && !isLive(after)) {
    postEntry(db, { ...base, description: `${after.bill_code} ${after.status}`, amount: before.amount });
  } else if (isLive(after) && !isLive(before)) {
    postEntry(db, { ...base, description: `${after.bill_code} reinstated`, amount: -after.amount });
  } else if (isLive(after) && round2(after.amount - before.amount) !== 0) {
    postEntry(db, { ...base, description: `${after.bill_code} amount changed`, amount: round2(before.amount - after.amount) });
  }
}

function cashBalance(db, agentId) {
  const row = db.prepare('SELECT balance_after FROM cash_transactions WHERE agent_id = ? ORDER BY created_at DESC, id DESC LIMIT 1').get(agentId);
  return row ? row.balance_after : 0;
}

// Refuses a payout of `amount` its source cannot cover: the office cash box,
// or a bank account's balance unless the account may go overdrawn. Compared
// in whole cents.
function ensureFunds(db, { agentId, method, account = null, amount, cashMessage = 'Insufficient cash balance',
  bankMessage = 'Insufficient funds in the selected bank account' }) {
  const cents = (n) => Math.round(n * 100);
  if (method === 'cash') {
    if (cents(cashBalance(db, agentId)) < cents(amount)) throw new HttpError(422, cashMessage);
  } else if (!account.can_go_overdraft && cents(account.current_balance) < cents(amount)) {
    throw new HttpError(422, bankMessage);
  }
}

// One row of the office cash box; `amount` is signed for adjustments, positive otherwise.
function postCash(db, { agentId, type, amount, description, referenceType, referenceId = null, tenantId = null, propertyId = null,
  unitId = null, billId = null, userId = null, at }) {
  if (!hasTable(db, 'cash_transactions')) return null;
  const change = type === 'debit' ? -amount : amount;
  const after = round2(cashBalance(db, agentId) + change);
  return Number(db.prepare(`INSERT INTO cash_transactions (agent_id, transaction_type, amount, balance_after, description,
    reference_type, reference_id, tenant_id, property_id, unit_id, bill_id, recorded_by, created_at)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`).run(agentId, type, round2(amount), after, description, referenceType,
    referenceId === null ? null : String(referenceId), tenantId, propertyId, unitId, billId, userId,
    at || new Date().toISOString()).lastInsertRowid);
}

// Works the cash box's running balances forward from its oldest row, after
// rows were added out of date order (the seeds' book).
function restateCashLedger(db, agentId) {
  if (!hasTable(db, 'cash_transactions')) return;
  const rows = db.prepare('SELECT id, transaction_type, amount FROM cash_transactions WHERE agent_id = ? ORDER BY created_at, id').all(agentId);
  const set = db.prepare('UPDATE cash_transactions SET balance_after = ? WHERE id = ?');
  let balance = 0;
  for (const r of rows) {
    balance = round2(balance + (r.transaction_type === 'debit' ? -r.amount : r.amount));
    set.run(balance, r.id);
  }
}

// Records one received payment: against the bill when there is one (settling
// its status), the part beyond what the bill still asked, or all of it without
// a bill, kept as tenant credit. The payment enters the tenant's statement; cash
// goes into the office cash box and money into a bank account raises its balance.
// `at` dates the records (a seed's own clock); none: now.
function recordPayment(db, { agentId, userId = null, tenantId, bill, amount, paidOn, method, reference = null, account = null, notes = null, at = null }) {
  const stamp = at || new Date().toISOString();
  const owedBefore = bill ? Math.max(0, round2(bill.amount - bill.total_paid)) : 0;
  const id = Number(db.prepare(`INSERT INTO bill_payments (agent_id, bill_id, tenant_id, amount, paid_on, payment_method,
    payment_reference, payment_code, bank_account_id, notes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`)
    .run(agentId, bill ? bill.id : null, tenantId, amount, paidOn, method, reference, reference, account ? account.id : null,
      notes, stamp).lastInsertRowid);
  if (bill) {
    const paid = db.prepare('SELECT COALESCE(SUM(amount), 0) AS s FROM bill_payments WHERE bill_id = ?').get(bill.id).s;
    db.prepare('UPDATE bills SET status = ?, updated_at = ? WHERE id = ?').run(settledStatus(bill, paid), stamp, bill.id);
  }
  const credited = bill ? Math.max(0, round2(amount - owedBefore)) : amount;
  if (credited > 0) {
    db.prepare('INSERT INTO tenant_credits (agent_id, tenant_id, payment_id, amount, created_at) VALUES (?, ?, ?, ?, ?)')
      .run(agentId, tenantId, id, credited, stamp);
  }
  const label = `Payment ${reference || `#${id}`}${bill ? ` for ${bill.bill_code}` : ''}`;
  postEntry(db, { agentId, tenantId, type: 'payment', referenceType: 'payment', referenceId: id, description: label, amount, at: stamp });
  if (method === 'cash') {
    const lease = bill ? { property_id: bill.property_id, unit_id: bill.unit_id } : db.prepare(`SELECT property_id, unit_id FROM leases
      WHERE tenant_id = ? ORDER BY status = 'active' DESC, id DESC LIMIT 1`).get(tenantId) || {};
    postCash(db, {
      agentId, type: 'credit', amount, description: `Cash payment received - ${reference || `payment #${id}`}`,
      referenceType: bill ? 'bill' : 'payment', referenceId: bill ? bill.id : id, tenantId, propertyId: lease.property_id ?? null,
      unitId: lease.unit_id ?? null, billId: bill ? bill.id : null, userId, at: stamp,
    });
  }
  if (account) {
    postBankMovement(db, {
      agentId, account, type: 'credit', amount, referenceType: 'payment', referenceId: id, userId, at,
      description: `Tenant payment${reference ? ` ${reference}` : ''}`,
    });
  }
  return { id, credited };
}

module.exports = { owedOnBills, PAYMENT_METHODS, isLive, settledStatus, postEntry, postCharge, syncBillCharge, postCash, cashBalance, ensureFunds, restateCashLedger, recordPayment, round2 };
