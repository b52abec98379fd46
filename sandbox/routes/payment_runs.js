'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const paging = require('../lib/paging');
const exp = require('../lib/export');

// The payout batches the agency ran: the list (status, processing days and a
// reference search), one run with its payment schedule, and the schedule as a file.

const STATUSES = ['completed', 'processing', 'failed'];

const RUN_FROM = `payment_runs r
  LEFT JOIN bank_accounts a ON a.id = r.bank_account_id
  LEFT JOIN users u ON u.id = r.processed_by`;
const RUN_COLUMNS = `r.*, a.account_name AS bank_account_name,
  NULLIF(TRIM(COALESCE(u.first_name, '') || ' ' || COALESCE(u.last_name, '')), '') AS processed_by_name`;

const SCHEDULE_COLUMNS = [
  { key: 'landlord_name', header: 'Beneficiary' },
  { key: 'landlord_payment_method', header: 'Payment Method' },
  { key: 'landlord_bank_name', header: 'Bank' },
  { key: 'channel', header: 'Account/Paybill/Phone No' },
  { key: 'settlement_ref', header: 'Settlement Ref' },
  { key: 'property_name', header: 'Property' },
  { key: 'amount', header: 'Amount (KES)', align: 'right' },
];

function runRow(r) {
  return {
    id: r.id, run_reference: r.run_reference, run_type: r.run_type, status: r.status, payment_method: r.payment_method,
    bank_account_id: r.bank_account_id, bank_account_name: r.bank_account_name, processed_at: r.processed_at,
    processed_by: r.processed_by, processed_by_name: r.processed_by_name, notes: r.notes,
    total_amount: r.total_amount, total_settlements: r.total_settlements, created_at: r.created_at,
  };
}

// The number the money goes to, by the landlord's payout channel.
function channelOf(i) {
  switch (i.landlord_payment_method) {
    case 'mobile_money': return i.landlord_mobile_money_number || '';
    case 'paybill': return [i.landlord_paybill_number, i.landlord_paybill_account_number].filter(Boolean).join(' / ');
    default: return i.landlord_account_number || '';
  }
}

function paymentRunsRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));
  const { db } = ctx;

  r.get('/', route(async (req, res) => {
    const q = req.query;
    const search = paging.textParam(q, 'search');
    const where = paging.where()
      .eq('r.agent_id', req.user.agent_id)
      .eq('r.status', paging.choiceParam(q, 'status', STATUSES))
      .dateRange('r.processed_at', paging.dateParam(q, 'date_from'), paging.dateParam(q, 'date_to'))
      .search(['r.run_reference'], search ? search.trim() : search);
    const result = paging.sqlPage(db, { select: RUN_COLUMNS, from: RUN_FROM, where, orderBy: 'r.processed_at DESC, r.id DESC' },
      paging.readPaging(q, { defaultLimit: 5 }));
    return ok(res, paging.nested({ ...result, rows: result.rows.map(runRow) }), 'Payment runs loaded');
  }));

  r.get('/:id', route(async (req, res) => {
    const id = v.pathId(req.params.id, 'Payment run id');
    const run = db.prepare(`SELECT ${RUN_COLUMNS} FROM ${RUN_FROM} WHERE r.id = ? AND r.agent_id = ?`).get(id, req.user.agent_id);
    if (!run) throw new HttpError(404, 'Payment run not found');
    const items = db.prepare(`SELECT i.*, COALESCE(NULLIF(TRIM(l.company_name), ''), l.contact_name) AS landlord_name, p.name AS property_name
      FROM payment_run_items i JOIN landlords l ON l.id = i.landlord_id
      JOIN landlord_settlements s ON s.id = i.settlement_id JOIN properties p ON p.id = s.property_id
      WHERE i.payment_run_id = ? ORDER BY i.id`).all(run.id).map((i) => ({
      id: i.id, settlement_id: i.settlement_id, landlord_id: i.landlord_id, landlord_name: i.landlord_name,
      property_name: i.property_name, amount: i.amount, landlord_payment_method: i.landlord_payment_method,
      landlord_account_name: i.landlord_account_name, landlord_account_number: i.landlord_account_number,
      landlord_bank_name: i.landlord_bank_name, landlord_mobile_money_number: i.landlord_mobile_money_number,
      landlord_paybill_number: i.landlord_paybill_number, landlord_paybill_account_number: i.landlord_paybill_account_number,
    }));
    if (exp.isDownload(req.query)) {
      const format = exp.formatParam(req.query);
      return exp.sendExport(res, format, {
        baseName: `payment_schedule_${run.run_reference}`,
        title: `Bank Payment Schedule ${run.run_reference}`,
        subtitle: [`${items.length} beneficiaries`, `Total KES ${Number(run.total_amount).toFixed(2)}`],
        columns: SCHEDULE_COLUMNS,
        rows: items.map((i) => ({ ...i, channel: channelOf(i), settlement_ref: `#${i.settlement_id}`,
          landlord_payment_method: i.landlord_payment_method || 'N/A' })),
      });
    }
    return ok(res, { ...runRow(run), items }, 'Payment run loaded');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/payment-runs', paymentRunsRouter));
