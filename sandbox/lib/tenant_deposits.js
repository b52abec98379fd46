'use strict';

const { ok, created, route, HttpError } = require('./http');
const v = require('./validate');
const { readPaging, sqlPage, textParam, choiceParam, Where } = require('./paging');
const { createNotification } = require('./notify');

// The signed-in tenant's deposits: her deposit records with their totals, the
// movements on them, and the combined vacate-and-refund request that lands in
// the agency's refund desk. Every query is scoped to the caller's tenant record.

const round2 = (n) => Math.round(n * 100) / 100;
// Amounts the live service keeps as decimals travel as their text.
const decimalText = (n) => (n === null || n === undefined ? null : Number(n).toFixed(2));

// Held as the deposits desk counts it: what was kept back from a refund stays held.
const HELD = 'd.amount_paid - d.refunded_amount';
const DEPOSIT_STATUS = `CASE
  WHEN d.amount_paid <= 0 THEN 'unpaid'
  WHEN d.amount_paid < d.amount THEN 'partially_paid'
  WHEN COALESCE(d.deducted_amount, 0) > 0 THEN 'deducted'
  WHEN d.refunded_amount >= d.amount_paid THEN 'fully_refunded'
  WHEN d.refunded_amount > 0 THEN 'partial_refund'
  ELSE 'paid' END`;
const DEPOSIT_FROM = `tenant_deposits d LEFT JOIN leases le ON le.id = d.lease_id LEFT JOIN units u ON u.id = d.unit_id
  LEFT JOIN properties pr ON pr.id = u.property_id`;
const DEPOSIT_SELECT = `d.id, d.tenant_id, d.lease_id, d.deposit_code, d.deposit_type, d.amount, d.amount_paid, d.refunded_amount,
  d.deducted_amount, d.currency, d.payment_method, d.reference, d.created_at, d.paid_at, ${DEPOSIT_STATUS} AS tenant_status,
  pr.name AS property_name, pr.property_code, u.unit_label, u.unit_code, le.lease_code, le.status AS lease_status, le.rent_amount`;

function depositRow(d) {
  const held = round2(d.amount_paid - d.refunded_amount);
  return {
    id: d.id, tenant_id: d.tenant_id, lease_id: d.lease_id, deposit_code: d.deposit_code, deposit_type: d.deposit_type,
    property_name: d.property_name, property_code: d.property_code, unit_label: d.unit_label, unit_code: d.unit_code,
    lease_code: d.lease_code, lease_status: d.lease_status, currency: d.currency, status: d.tenant_status,
    amount: d.amount, required_amount: decimalText(d.amount), paid_amount: d.amount_paid, refunded_amount: d.refunded_amount,
    deducted_amount: d.deducted_amount, held_deposit: held, balance: decimalText(held),
    unpaid_balance: round2(Math.max(0, d.amount - d.amount_paid)), rent_amount: decimalText(d.rent_amount),
    // Not worked out for the tenant's own view.
    total_tenant_balance: 'n/a', payment_method: d.payment_method, reference_number: d.reference,
    payment_date: d.paid_at, created_at: d.created_at,
  };
}

// The desk books money paid into a deposit as a credit; the tenant's view calls it a payment, since the
// client reads a credit as money given back.
const TX_TYPE = `CASE WHEN dt.transaction_type = 'credit' THEN 'payment' ELSE dt.transaction_type END`;
// The status a movement shows: a requirement is pending until the deposit is paid in full.
const TX_STATUS = `CASE
  WHEN dt.transaction_type = 'refund' THEN CASE WHEN COALESCE(d.deducted_amount, 0) > 0 THEN 'deducted'
    WHEN d.refunded_amount >= d.amount_paid THEN 'fully_refunded' ELSE 'partial_refund' END
  WHEN dt.transaction_type = 'adjustment' THEN 'adjustment'
  WHEN ${TX_TYPE} = 'payment' THEN 'paid'
  WHEN dt.transaction_type = 'charge' THEN CASE WHEN COALESCE(d.amount_paid, 0) >= COALESCE(d.amount, dt.amount) THEN 'paid' ELSE 'pending' END
  ELSE 'partial_refund' END`;
const TX_FROM = `deposit_transactions dt LEFT JOIN tenant_deposits d ON d.id = dt.deposit_id LEFT JOIN leases le ON le.id = dt.lease_id
  LEFT JOIN units u ON u.id = le.unit_id LEFT JOIN properties pr ON pr.id = u.property_id`;
const TX_SELECT = `dt.id, dt.deposit_id, dt.lease_id, dt.tenant_id, ${TX_TYPE} AS transaction_type, dt.amount, dt.balance_after,
  dt.reference_type, dt.reference_id, dt.description, dt.created_at, ${TX_STATUS} AS tx_status, d.currency, d.deposit_type,
  d.amount AS deposit_amount, d.amount_paid AS deposit_paid, pr.name AS property_name, u.unit_label, le.lease_code`;
const TX_STATUSES = ['pending', 'paid', 'partial_refund', 'fully_refunded', 'deducted', 'archived'];

function transactionRow(t) {
  const row = {
    id: t.id, deposit_id: t.deposit_id, lease_id: t.lease_id, tenant_id: t.tenant_id, transaction_type: t.transaction_type,
    amount: t.amount, balance_after: t.balance_after, reference_number: t.reference_id, notes: t.description,
    property_name: t.property_name, unit_label: t.unit_label, lease_code: t.lease_code, created_at: t.created_at,
  };
  // Adjustments and partial refunds come without a status (the client's reading of their type is theirs), charges
  // without a currency; payments carry their amount as text, refunds and adjustments their balance as text (as the
  // live service sends them). A requirement and a payment say what was paid and that nothing was refunded, so
  // neither reads as money received twice or as money given back.
  if (t.transaction_type !== 'adjustment' && !(t.transaction_type === 'refund' && t.tx_status === 'partial_refund')) {
    row.status = t.tx_status;
  }
  if (t.transaction_type !== 'charge' && t.currency) row.currency = t.currency;
  if (t.transaction_type === 'charge') {
    row.required_amount = t.amount;
    row.paid_amount = round2(Math.min(t.amount, Math.max(0, t.deposit_paid ?? 0)));
    row.refunded_amount = 0;
  }
  if (t.transaction_type === 'payment') {
    row.amount = decimalText(t.amount);
    row.paid_amount = t.amount;
    row.refunded_amount = 0;
    row.payment_method = t.reference_type;
    row.payment_date = t.created_at;
  }
  if (t.transaction_type === 'refund' || t.transaction_type === 'adjustment') row.balance_after = decimalText(t.balance_after);
  if (t.transaction_type === 'refund') row.refund_date = t.created_at;
  return row;
}

// The agency's staff hear of a new request.
function notifyStaff(ctx, agentId, { request, tenant, lease }) {
  const staff = ctx.db.prepare("SELECT id FROM users WHERE agent_id = ? AND user_type = 'agent_staff' AND status = 'active'").all(agentId);
  const name = [tenant.first_name, tenant.last_name].filter(Boolean).join(' ') || 'A tenant';
  for (const s of staff) {
    createNotification(ctx, s.id, {
      eventType: 'deposit_refund_requested',
      title: 'Vacate and refund request',
      body: `${name} asked to vacate ${lease.property_name} ${lease.unit_label} and for a deposit refund of KES ${request.requested_amount.toLocaleString('en-US')}.`,
      data: { refund_request_id: request.id, lease_id: lease.id, tenant_id: tenant.id },
    });
  }
}

function addTenantDepositRoutes(r, ctx, ownTenant) {
  const { db } = ctx;

  r.get('/deposits/me/summary', route(async (req, res) => {
    const t = ownTenant(db, req);
    const p = readPaging(req.query, { defaultLimit: 5 });
    const result = sqlPage(db, { select: DEPOSIT_SELECT, from: DEPOSIT_FROM, where: new Where().eq('d.tenant_id', t.id),
      orderBy: 'd.id' }, p);
    const totals = db.prepare(`SELECT COALESCE(SUM(${HELD}), 0) AS held, COALESCE(SUM(MAX(0, d.amount - d.amount_paid)), 0) AS unpaid
      FROM tenant_deposits d WHERE d.tenant_id = ?`).get(t.id);
    return ok(res, {
      data: result.rows.map(depositRow),
      pagination: { total: result.total, page: result.page, limit: result.limit },
      summary: { total_held: decimalText(totals.held), total_unpaid: round2(totals.unpaid) },
    }, 'Deposits loaded');
  }));

  r.get('/deposits/me/transactions', route(async (req, res) => {
    const t = ownTenant(db, req);
    const p = readPaging(req.query, { defaultLimit: 5 });
    const status = choiceParam(req.query, 'status', TX_STATUSES);
    const where = new Where().eq('dt.tenant_id', t.id).search(['dt.reference_id', 'dt.description'], textParam(req.query, 'search'));
    if (status) where.raw(`${TX_STATUS} = ?`, status);
    const result = sqlPage(db, { select: TX_SELECT, from: TX_FROM, where, orderBy: 'dt.created_at DESC, dt.id DESC' }, p);
    return ok(res, { data: result.rows.map(transactionRow), pagination: { total: result.total, page: result.page, limit: result.limit } },
      'Deposit transactions loaded');
  }));

  // One request both to vacate the unit and for the lease's deposit back; the agency decides.
  r.post('/deposits/me/refund-requests', route(async (req, res) => {
    const t = ownTenant(db, req);
    const body = v.body(req);
    const reason = v.requiredText(body, 'reason', 'reason', { max: 2000 });
    const leaseId = v.requiredInt(body, 'lease_id', 'lease_id');
    const requested = v.amount(body, 'requested_amount', 'requested_amount', { required: true });
    const lease = db.prepare(`SELECT le.*, pr.name AS property_name, u.unit_label FROM leases le JOIN units u ON u.id = le.unit_id
      JOIN properties pr ON pr.id = u.property_id WHERE le.id = ? AND le.tenant_id = ? AND le.status = 'active'`).get(leaseId, t.id);
    if (!lease) throw new HttpError(422, 'Lease not found');
    const pending = db.prepare("SELECT id FROM deposit_refund_requests WHERE lease_id = ? AND status = 'pending'").get(lease.id);
    if (pending) throw new HttpError(422, 'A vacate and refund request for this lease is already pending');
    if (requested < 0) throw new HttpError(422, 'requested_amount cannot be negative');
    const held = round2(db.prepare(`SELECT COALESCE(SUM(${HELD}), 0) AS held FROM tenant_deposits d WHERE d.lease_id = ? AND d.tenant_id = ?`)
      .get(lease.id, t.id).held);
    if (requested > held + 1e-9) throw new HttpError(422, `requested_amount exceeds the deposit held (KES ${held.toFixed(2)})`);
    const deposit = db.prepare('SELECT id FROM tenant_deposits WHERE lease_id = ? AND tenant_id = ? ORDER BY id LIMIT 1').get(lease.id, t.id);
    const now = new Date().toISOString();
    const id = Number(db.prepare(`INSERT INTO deposit_refund_requests (agent_id, tenant_id, lease_id, deposit_id, requested_amount,
      status, source_type, reason, created_at) VALUES (?, ?, ?, ?, ?, 'pending', 'refund_request', ?, ?)`)
      .run(t.agent_id, t.id, lease.id, deposit ? deposit.id : null, round2(requested), reason, now).lastInsertRowid);
    const request = { id, status: 'pending', lease_id: lease.id, requested_amount: round2(requested) };
    notifyStaff(ctx, t.agent_id, { request, tenant: t, lease });
    return created(res, request, 'Vacate and refund request submitted');
  }));
}

module.exports = { addTenantDepositRoutes, depositRow, transactionRow };
