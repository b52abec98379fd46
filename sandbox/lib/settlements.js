'use strict';

const { HttpError } = require('./http');
const v = require('./validate');
const { postCash, ensureFunds, round2 } = require('./ledger');
const { postBankMovement } = require('./bank_ledger');

// The landlord settlements' shared rules: the row as the lists answer it and
// the payout of one approved settlement from a bank account or the cash box.

const FROM = `landlord_settlements s
  JOIN landlords l ON l.id = s.landlord_id
  JOIN properties p ON p.id = s.property_id`;
const COLUMNS = `s.*, COALESCE(NULLIF(TRIM(l.company_name), ''), l.contact_name) AS landlord_name, p.name AS property_name`;
const ORDER = 's.period_start DESC, p.name, s.unit_label, s.id';

// A few stored amounts travel as numeric text, as some of the back end's answers do.
const asSent = (id, amount) => (id % 17 === 0 ? amount.toFixed(2) : amount);

function settlementRow(s) {
  return {
    id: s.id, status: s.status, landlord_id: s.landlord_id, landlord_name: s.landlord_name,
    property_id: s.property_id, property_name: s.property_name, unit_id: s.unit_id, unit_label: s.unit_label,
    period_start: s.period_start, period_end: s.period_end,
    total_collected: asSent(s.id, s.total_collected), total_commission: asSent(s.id, s.total_commission),
    total_expenses: s.total_expenses, net_payable: asSent(s.id, s.net_payable), currency: s.currency,
    approved_at: s.approved_at, approved_by: s.approved_by, paid_at: s.paid_at, paid_by: s.paid_by,
    payment_method: s.payment_method, bank_account_id: s.bank_account_id, notes: s.notes, payment_run_id: s.payment_run_id,
    created_at: s.created_at, updated_at: s.updated_at,
  };
}

// An active account of the agency, or a 422.
function agencyAccount(db, agentId, raw) {
  const id = v.toInt(raw);
  if (id === null) throw new HttpError(422, 'bank_account_id must be a whole number');
  const account = db.prepare('SELECT * FROM bank_accounts WHERE id = ? AND agent_id = ? AND is_active = 1').get(id, agentId);
  if (!account) throw new HttpError(422, 'Choose an active bank account of the agency');
  return account;
}

// Takes the money out of the chosen source for one approved settlement and
// marks it paid; the caller runs it inside a transaction.
function payOut(db, { settlement, method, account = null, userId, note = null, at = new Date().toISOString() }) {
  const amount = round2(settlement.net_payable);
  const reference = `SETTLEMENT-${settlement.id}`;
  ensureFunds(db, { agentId: settlement.agent_id, method, account, amount });
  if (method === 'cash') {
    postCash(db, {
      agentId: settlement.agent_id, type: 'debit', amount, description: `Landlord settlement payout - ${reference}`,
      referenceType: 'landlord_payout', referenceId: reference, propertyId: settlement.property_id, unitId: settlement.unit_id,
      userId, at,
    });
  } else {
    postBankMovement(db, {
      agentId: settlement.agent_id, account, type: 'debit', amount, description: `Landlord settlement payout ${reference}`,
      referenceType: 'landlord_settlement', referenceId: settlement.id, userId,
    });
  }
  db.prepare(`UPDATE landlord_settlements SET status = 'paid', paid_at = ?, paid_by = ?, payment_method = ?, bank_account_id = ?,
    notes = COALESCE(?, notes), updated_at = ? WHERE id = ?`).run(at, userId, method, account ? account.id : null, note, at, settlement.id);
}

// The next run reference of the agency for the year: PR-<year>-<nnnn>.
function nextRunReference(db, agentId, at) {
  const year = at.slice(0, 4);
  const last = db.prepare(`SELECT run_reference FROM payment_runs WHERE agent_id = ? AND run_reference LIKE ?
    ORDER BY run_reference DESC LIMIT 1`).get(agentId, `PR-${year}-%`);
  const n = last ? Number(last.run_reference.slice(8)) || 0 : 0;
  return `PR-${year}-${String(n + 1).padStart(4, '0')}`;
}

// Pays out approved settlements as one payment run: the source debited once
// for the total, one schedule item per settlement with the landlord's primary
// payout details copied, and every settlement marked paid with the run. The
// caller runs it inside a transaction; answers the run's id.
function payOutRun(db, { agentId, settlements, method, account = null, userId, at = new Date().toISOString() }) {
  const total = round2(settlements.reduce((sum, s) => sum + round2(s.net_payable), 0));
  const reference = nextRunReference(db, agentId, at);
  ensureFunds(db, { agentId, method, account, amount: total, cashMessage: 'Insufficient cash balance for this batch' });
  const runId = Number(db.prepare(`INSERT INTO payment_runs (agent_id, run_reference, run_type, status, payment_method, bank_account_id,
    processed_at, processed_by, total_amount, total_settlements, created_at, updated_at)
    VALUES (?, ?, 'batch', 'completed', ?, ?, ?, ?, ?, ?, ?, ?)`).run(agentId, reference, method, account ? account.id : null, at, userId,
    total, settlements.length, at, at).lastInsertRowid);
  if (method === 'cash') {
    postCash(db, {
      agentId, type: 'debit', amount: total, description: `Landlord settlements payment run ${reference}`,
      referenceType: 'landlord_payout', referenceId: reference, userId, at,
    });
  } else {
    postBankMovement(db, {
      agentId, account, type: 'debit', amount: total, description: `Landlord settlements payment run ${reference}`,
      referenceType: 'payment_run', referenceId: runId, userId,
    });
  }
  const payoutOf = db.prepare(`SELECT * FROM landlord_payment_details WHERE landlord_id = ? AND status = 'active'
    ORDER BY is_primary DESC, id LIMIT 1`);
  const item = db.prepare(`INSERT INTO payment_run_items (payment_run_id, settlement_id, landlord_id, amount, landlord_payment_method,
    landlord_account_name, landlord_account_number, landlord_bank_name, landlord_mobile_money_number, landlord_paybill_number,
    landlord_paybill_account_number, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`);
  const paid = db.prepare(`UPDATE landlord_settlements SET status = 'paid', paid_at = ?, paid_by = ?, payment_method = ?, bank_account_id = ?,
    payment_run_id = ?, updated_at = ? WHERE id = ?`);
  for (const s of settlements) {
    const d = payoutOf.get(s.landlord_id) || {};
    item.run(runId, s.id, s.landlord_id, round2(s.net_payable), d.payment_method || null, d.account_name || null, d.account_number || null,
      d.bank_name || null, d.mobile_money_number || null, d.paybill_number || null, d.paybill_account_number || null, at);
    paid.run(at, userId, method, account ? account.id : null, runId, at, s.id);
  }
  return runId;
}

module.exports = {
  SETTLEMENT_FROM: FROM, SETTLEMENT_COLUMNS: COLUMNS, SETTLEMENT_ORDER: ORDER, settlementRow, agencyAccount, payOut, payOutRun,
};
