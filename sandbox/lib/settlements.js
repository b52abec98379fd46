'use strict';

const { HttpError } = require('./http');
const v = require('./validate');
const { postCash, cashBalance, round2 } = require('./ledger');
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
  if (method === 'cash') {
    if (cashBalance(db, settlement.agent_id) + 0.005 < amount) throw new HttpError(422, 'Insufficient cash balance');
    postCash(db, {
      agentId: settlement.agent_id, type: 'debit', amount, description: `Landlord settlement payout - ${reference}`,
      referenceType: 'landlord_payout', referenceId: reference, propertyId: settlement.property_id, unitId: settlement.unit_id,
      userId, at,
    });
  } else {
    if (account.current_balance + 0.005 < amount && !account.can_go_overdraft) {
      throw new HttpError(422, 'Insufficient funds in the selected bank account');
    }
    postBankMovement(db, {
      agentId: settlement.agent_id, account, type: 'debit', amount, description: `Landlord settlement payout ${reference}`,
      referenceType: 'landlord_settlement', referenceId: settlement.id, userId,
    });
  }
  db.prepare(`UPDATE landlord_settlements SET status = 'paid', paid_at = ?, paid_by = ?, payment_method = ?, bank_account_id = ?,
    notes = COALESCE(?, notes), updated_at = ? WHERE id = ?`).run(at, userId, method, account ? account.id : null, note, at, settlement.id);
}


module.exports = { SETTLEMENT_FROM: FROM, SETTLEMENT_COLUMNS: COLUMNS, SETTLEMENT_ORDER: ORDER, settlementRow, agencyAccount, payOut };
