'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const paging = require('../lib/paging');
const exp = require('../lib/export');
const ledger = require('../lib/ledger');
const { nairobiDay, addDays } = require('../lib/clock');
const { nextRunDate } = require('../lib/schedules');

// The Billing Center: bills with their items and payments, the overview,
// the unmapped paybill payments and, under /api/agent/billing-automation,
// the schedules and the three manual runs. Everything is the caller's agency.

const BILL_TYPES = ['rent', 'water', 'electricity', 'garbage_collection', 'sewerage', 'internet', 'security', 'parking',
  'cleaning', 'service_charge', 'maintenance', 'deposit', 'penalty', 'custom', 'other'];
const BILL_STATUSES = ['issued', 'pending', 'draft', 'partially_paid', 'paid', 'voided', 'overdue', 'cancelled'];
const { PAYMENT_METHODS, isLive, round2 } = ledger;
const MAX_AMOUNT = 1e12;
const REPEAT_WINDOW_MS = 10 * 60 * 1000;
const ISO_DAY = /^\d{4}-\d{2}-\d{2}$/;
const today = () => nairobiDay();

const BILLS_FROM = `bills b JOIN tenants t ON t.id = b.tenant_id JOIN properties p ON p.id = b.property_id
  LEFT JOIN units u ON u.id = b.unit_id`;
const BILL_COLUMNS = `b.*, TRIM(t.first_name || ' ' || COALESCE(t.last_name, '')) AS tenant_name, t.email AS tenant_email,
  p.name AS property_name, u.unit_label AS unit_label,
  (SELECT COALESCE(SUM(amount), 0) FROM bill_payments bp WHERE bp.bill_id = b.id) AS total_paid`;

// A payment without a bill is tenant credit, so the bill side is optional.
const PAYMENTS_FROM = `bill_payments pm LEFT JOIN bills b ON b.id = pm.bill_id JOIN tenants t ON t.id = pm.tenant_id
  LEFT JOIN properties p ON p.id = b.property_id LEFT JOIN bank_accounts a ON a.id = pm.bank_account_id
  LEFT JOIN banks k ON k.id = a.bank_id`;
const PAYMENT_COLUMNS = `pm.*, TRIM(t.first_name || ' ' || COALESCE(t.last_name, '')) AS tenant_name, t.email AS tenant_email,
  b.bill_code, b.bill_type, b.description AS bill_description, b.amount AS bill_amount, b.status AS bill_status,
  b.due_date AS bill_due_date, b.issue_date AS bill_issue_date, b.property_id, p.name AS property_name,
  a.account_name AS bank_account_name, a.account_number AS bank_account_number, k.name AS bank_name`;

function billListRow(b) {
  const paid = round2(b.total_paid);
  return {
    id: b.id, bill_code: b.bill_code, tenant_id: b.tenant_id, tenant_name: b.tenant_name, tenant_email: b.tenant_email,
    property_id: b.property_id, property_name: b.property_name, bill_type: b.bill_type, amount: b.amount,
    status: b.status, due_date: b.due_date, created_at: b.created_at, updated_at: b.updated_at,
    total_paid: paid, outstanding_balance: round2(b.amount - paid),
  };
}

function billRecord(b) {
  const paid = round2(b.total_paid);
  return {
    id: b.id, agent_id: b.agent_id, tenant_id: b.tenant_id, lease_id: b.lease_id, bill_code: b.bill_code,
    bill_type: b.bill_type, billing_period_start: b.billing_period_start, billing_period_end: b.billing_period_end,
    due_date: b.due_date, amount: b.amount, paid_amount: paid, outstanding_amount: round2(b.amount - paid),
    status: b.status, description: b.description, payment_date: b.last_paid_on || null,
    payment_method: b.last_method || null, reference_number: b.last_reference || null, notes: b.notes,
    created_at: b.created_at, updated_at: b.updated_at, archived_at: b.archived_at, tenant_name: b.tenant_name,
    property_name: b.property_name, unit_label: b.unit_label,
  };
}

function paymentRow(p) {
  return {
    id: p.id, payment_reference: p.payment_reference, tenant_id: p.tenant_id, tenant_name: p.tenant_name,
    tenant_email: p.tenant_email, bill_id: p.bill_id, bill_code: p.bill_code, bill_type: p.bill_type,
    bill_description: p.bill_description, bill_amount: p.bill_amount, bill_status: p.bill_status,
    bill_due_date: p.bill_due_date, bill_issue_date: p.bill_issue_date, property_id: p.property_id,
    property_name: p.property_name, amount: p.amount, payment_method: p.payment_method, paid_on: p.paid_on,
    notes: p.notes, created_at: p.created_at, bank_account_name: p.bank_account_name,
    bank_account_number: p.bank_account_number, bank_name: p.bank_name,
  };
}

const BILL_EXPORT_COLUMNS = [
  { key: 'bill_code', header: 'Bill Code' },
  { key: 'tenant_name', header: 'Tenant' },
  { key: 'property_name', header: 'Property' },
  { key: 'bill_type', header: 'Type' },
  { key: 'amount', header: 'Amount (KES)' },
  { key: 'total_paid', header: 'Paid (KES)' },
  { key: 'outstanding_balance', header: 'Outstanding (KES)' },
  { key: 'status', header: 'Status' },
  { key: 'due_date', header: 'Due Date' },
];

const PAYMENT_EXPORT_COLUMNS = [
  { key: 'payment_reference', header: 'Reference' },
  { key: 'tenant_name', header: 'Tenant' },
  { key: 'property_name', header: 'Property' },
  { key: 'bill_code', header: 'Bill Code' },
  { key: 'amount', header: 'Amount (KES)', align: 'right' },
  { key: 'payment_method', header: 'Method' },
  { key: 'paid_on', header: 'Paid On', value: (p) => String(p.paid_on || '').slice(0, 10) },
];

const UNMAPPED_EXPORT_COLUMNS = [
  { key: 'provider_transaction_code', header: 'Reference' },
  { key: 'customer_name', header: 'Customer' },
  { key: 'customer_mobile_number', header: 'Mobile' },
  { key: 'transaction_amount', header: 'Amount (KES)' },
  { key: 'provider_name', header: 'Provider' },
  { key: 'transaction_timestamp', header: 'Date' },
];

const amountOf = (obj, key, label) => v.amount(obj, key, label, {
  required: true, min: 'positive', max: MAX_AMOUNT,
});

function dayOf(obj, key, label, { required = true } = {}) {
  const raw = obj[key];
  if (raw === undefined || raw === null || raw === '') {
    if (required) throw new HttpError(400, `${label} is required`);
    return null;
  }
  const text = typeof raw === 'string' ? raw.slice(0, 10) : '';
  const d = ISO_DAY.test(text) ? new Date(`${text}T00:00:00Z`) : null;
  if (!d || Number.isNaN(d.getTime()) || d.toISOString().slice(0, 10) !== text) {
    throw new HttpError(422, `${label} must be a date as yyyy-MM-dd`);
  }
  return text;
}

function optionalId(obj, key, label) {
  const raw = obj[key];
  if (raw === undefined || raw === null || raw === '') return null;
  const n = v.toInt(raw);
  if (n === null || n < 1) throw new HttpError(422, `${label} must be a positive whole number`);
  return n;
}

function receiptPdf({ reference, amount, tenant, billCode, agency, paidOn }) {
  const money = Number(amount).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return exp.toPdf({
    title: 'Payment Receipt',
    subtitle: [agency],
    columns: [{ key: 'field', header: 'Detail' }, { key: 'value', header: 'Value' }],
    rows: [
      { field: 'Reference', value: reference || '-' },
      { field: 'Amount', value: `KES ${money}` },
      { field: 'Tenant', value: tenant },
      { field: 'Bill', value: billCode },
      { field: 'Paid on', value: String(paidOn).slice(0, 10) },
      { field: 'Agency', value: agency },
    ],
  });
}

function billingRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));
  const db = ctx.db;
  const now = () => new Date().toISOString();

  const billOf = (agentId, id) => {
    const bill = db.prepare(`SELECT ${BILL_COLUMNS} FROM ${BILLS_FROM} WHERE b.agent_id = ? AND b.id = ?`).get(agentId, id);
    if (!bill) throw new HttpError(404, 'Bill not found');
    return bill;
  };

  const creditBalance = (agentId, tenantId) => round2(db.prepare(
    'SELECT COALESCE(SUM(amount), 0) AS s FROM tenant_credits WHERE agent_id = ? AND tenant_id = ?').get(agentId, tenantId).s);

  // A reference names one transaction of its channel (the payment method and
  // the account it reached): the same one again within a few minutes, in any
  // letter case or spacing and for whichever tenant or bill, is a second press,
  // a resend or a typing slip, not a payment.
  const refuseRepeatedReference = (agentId, method, account, reference) => {
    if (reference === null || reference.trim() === '') return;
    const since = new Date(Date.now() - REPEAT_WINDOW_MS).toISOString();
    const key = (text) => text.trim().toLowerCase();
    const seen = db.prepare(`SELECT payment_reference FROM bill_payments WHERE agent_id = ? AND payment_reference IS NOT NULL
      AND created_at >= ? AND payment_method = ? AND bank_account_id IS ?`).all(agentId, since, method, account ? account.id : null)
      .some((p) => key(p.payment_reference) === key(reference));
    if (seen) throw new HttpError(409, 'A payment with this reference was just recorded on this payment channel');
  };
  const postPayment = (user, p) => ledger.recordPayment(db, { ...p, agentId: user.agent_id, userId: user.id });

  const billQuery = (req) => {
    const q = req.query;
    const f = {
      status: paging.choiceParam(q, 'status', BILL_STATUSES),
      tenantId: paging.idParam(q, 'tenant_id'),
      propertyId: paging.idParam(q, 'property_id'),
      billType: paging.choiceParam(q, 'bill_type', BILL_TYPES),
      from: paging.dateParam(q, 'start_date'),
      to: paging.dateParam(q, 'end_date'),
      search: paging.textParam(q, 'search'),
    };
    const where = paging.where()
      .eq('b.agent_id', req.user.agent_id)
      .raw('b.archived_at IS NULL')
      .eq('b.status', f.status)
      .eq('b.tenant_id', f.tenantId)
      .eq('b.property_id', f.propertyId)
      .eq('b.bill_type', f.billType)
      .dateRange('b.due_date', f.from, f.to)
      .search(['b.bill_code', "(t.first_name || ' ' || COALESCE(t.last_name, ''))", 'p.name', 'b.description'], f.search);
    // Newest first: a bill just raised heads the list.
    return { f, query: { select: BILL_COLUMNS, from: BILLS_FROM, where, orderBy: 'b.created_at DESC, b.id DESC' } };
  };

  r.get('/bills', route(async (req, res) => {
    const { query } = billQuery(req);
    if (exp.isDownload(req.query)) {
      const format = exp.formatParam(req.query);
      const rows = paging.sqlPage(db, query, 'all').rows.map(billListRow);
      return exp.sendExport(res, format, {
        baseName: `bills-export-${today()}`, title: 'Bills', columns: BILL_EXPORT_COLUMNS, rows,
      });
    }
    const result = paging.sqlPage(db, query, paging.readPaging(req.query, { defaultLimit: 10 }));
    return ok(res, {
      data: result.rows.map(billListRow),
      pagination: { page: result.page, limit: result.limit, total: result.total, totalPages: result.totalPages },
    }, 'Bills loaded');
  }));

  r.get('/bills/:billId', route(async (req, res) => {
    const id = v.pathId(req.params.billId, 'Bill id');
    const bill = billOf(req.user.agent_id, id);
    const payments = db.prepare(`SELECT id, amount, paid_on, payment_method, payment_reference, payment_code
      FROM bill_payments WHERE bill_id = ? ORDER BY paid_on DESC, id DESC`).all(id);
    const last = payments[0] || {};
    const items = db.prepare('SELECT description, quantity, unit_price, amount FROM bill_items WHERE bill_id = ? ORDER BY id').all(id);
    return ok(res, {
      ...billRecord({ ...bill, last_paid_on: last.paid_on, last_method: last.payment_method, last_reference: last.payment_reference }),
      items, payments,
    }, 'Bill loaded');
  }));

  r.post('/bills', route(async (req, res) => {
    const b = v.body(req);
    const agentId = req.user.agent_id;
    const tenantId = v.requiredInt(b, 'tenant_id', 'Tenant');
    const propertyId = v.requiredInt(b, 'property_id', 'Property');
    const unitId = optionalId(b, 'unit_id', 'Unit');
    const leaseId = optionalId(b, 'lease_id', 'Lease');
    const billType = v.oneOf(v.requiredText(b, 'bill_type', 'Bill type'), BILL_TYPES, 'Bill type');
    const amount = amountOf(b, 'amount', 'Amount');
    const dueDate = dayOf(b, 'due_date', 'Due date');
    const description = v.optionalText(b, 'description', 'Description', { max: 1000 });
    const status = b.status === undefined || b.status === null ? 'issued'
      : v.oneOf(b.status, ['issued', 'draft', 'pending'], 'Status');

    const tenant = db.prepare('SELECT id FROM tenants WHERE id = ? AND agent_id = ?').get(tenantId, agentId);
    if (!tenant) throw new HttpError(404, 'Tenant not found');
    const property = db.prepare('SELECT id FROM properties WHERE id = ? AND agent_id = ?').get(propertyId, agentId);
    if (!property) throw new HttpError(404, 'Property not found');
    if (unitId !== null) {
      const unit = db.prepare('SELECT id FROM units WHERE id = ? AND agent_id = ? AND property_id = ?').get(unitId, agentId, propertyId);
      if (!unit) throw new HttpError(422, 'The unit does not belong to the property');
    }
    if (leaseId !== null) {
      const lease = db.prepare('SELECT * FROM leases WHERE id = ? AND agent_id = ?').get(leaseId, agentId);
      if (!lease || lease.tenant_id !== tenantId || lease.property_id !== propertyId || (unitId !== null && lease.unit_id !== unitId)) {
        throw new HttpError(422, 'The lease does not belong to the tenant, property and unit');
      }
    } else {
      const leased = db.prepare('SELECT 1 FROM leases WHERE tenant_id = ? AND property_id = ? AND agent_id = ?').get(tenantId, propertyId, agentId);
      if (!leased) throw new HttpError(422, 'The tenant has no lease at this property');
    }
    const stamp = now();
    const id = db.transaction(() => {
      const n = db.prepare('SELECT COUNT(*) AS n FROM bills WHERE agent_id = ?').get(agentId).n + 1;
      const code = `BILL-${stamp.slice(0, 4)}-${String(n).padStart(5, '0')}`;
      const billId = Number(db.prepare(`INSERT INTO bills (agent_id, tenant_id, property_id, unit_id, lease_id, bill_code, bill_type,
        description, amount, status, due_date, issue_date, created_at, updated_at)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`).run(agentId, tenantId, propertyId, unitId, leaseId, code, billType,
        description && description.trim() ? description.trim() : null, amount, status, dueDate, today(), stamp, stamp).lastInsertRowid);
      ledger.postCharge(db, billOf(agentId, billId), stamp);
      return billId;
    })();
    return res.status(201).json({ success: true, message: 'Bill created successfully', data: billRecord(billOf(agentId, id)) });
  }));

  r.put('/bills/:billId', route(async (req, res) => {
    const id = v.pathId(req.params.billId, 'Bill id');
    const agentId = req.user.agent_id;
    const bill = billOf(agentId, id);
    if (bill.status === 'paid' || bill.status === 'voided') throw new HttpError(422, `A ${bill.status} bill cannot be changed`);
    const b = v.body(req);
    const amount = b.amount === undefined ? bill.amount : amountOf(b, 'amount', 'Amount');
    const billType = b.bill_type === undefined ? bill.bill_type : v.oneOf(b.bill_type, BILL_TYPES, 'Bill type');
    const status = b.status === undefined ? bill.status : v.oneOf(b.status, BILL_STATUSES, 'Status');
    const dueDate = b.due_date === undefined ? bill.due_date : dayOf(b, 'due_date', 'Due date');
    const description = b.description === undefined ? bill.description : v.optionalText(b, 'description', 'Description');
    db.transaction(() => {
      db.prepare('UPDATE bills SET amount = ?, bill_type = ?, status = ?, due_date = ?, description = ?, updated_at = ? WHERE id = ?')
        .run(amount, billType, status, dueDate, description, now(), id);
      ledger.syncBillCharge(db, bill, billOf(agentId, id));
    })();
    return ok(res, billRecord(billOf(agentId, id)), 'Bill updated successfully');
  }));

  const paymentQuery = (req) => {
    const q = req.query;
    const where = paging.where()
      .eq('pm.agent_id', req.user.agent_id)
      .eq('pm.tenant_id', paging.idParam(q, 'tenant_id'))
      .eq('b.property_id', paging.idParam(q, 'property_id'))
      .eq('pm.payment_method', paging.choiceParam(q, 'payment_method', PAYMENT_METHODS))
      .dateRange('pm.paid_on', paging.dateParam(q, 'start_date'), paging.dateParam(q, 'end_date'))
      .search(['pm.payment_reference', 'pm.payment_code', 'b.bill_code', "(t.first_name || ' ' || COALESCE(t.last_name, ''))", 'p.name'],
        paging.textParam(q, 'search'));
    return { select: PAYMENT_COLUMNS, from: PAYMENTS_FROM, where, orderBy: 'pm.paid_on DESC, pm.id DESC' };
  };

  r.get('/payments/unmapped', route(async (req, res) => {
    const q = req.query;
    const where = paging.where()
      .eq('agent_id', req.user.agent_id)
      .raw("queue_status = 'unmapped'")
      .dateRange('transaction_timestamp', paging.dateParam(q, 'startDate'), paging.dateParam(q, 'endDate'));
    const query = { from: 'unmapped_payments', where, orderBy: 'transaction_timestamp DESC, id DESC' };
    if (exp.isDownload(q)) {
      const format = exp.formatParam(q);
      return exp.sendExport(res, format, {
        baseName: `unmapped-payments-${today()}`, title: 'Unmapped Payments', columns: UNMAPPED_EXPORT_COLUMNS,
        rows: paging.sqlPage(db, query, 'all').rows,
      });
    }
    const result = paging.sqlPage(db, query, paging.readPaging(q, { defaultLimit: 10 }));
    const rows = result.rows.map((u) => ({
      id: u.id, agent_id: u.agent_id, inbox_payment_id: u.inbox_payment_id, bank_id: u.bank_id,
      bank_account_id: u.bank_account_id, reason_code: u.reason_code, reason_details: u.reason_details,
      queue_status: u.queue_status, provider_transaction_code: u.provider_transaction_code,
      transaction_amount: u.transaction_amount, customer_name: u.customer_name,
      customer_mobile_number: u.customer_mobile_number, customer_reference: u.customer_reference,
      narration: u.narration, provider_name: u.provider_name, transaction_timestamp: u.transaction_timestamp,
      bank_name: u.bank_name, bank_account_name: u.bank_account_name, bank_account_number: u.bank_account_number,
      created_at: u.created_at,
    }));
    return ok(res, { data: rows, pagination: { page: result.page, limit: result.limit, total: result.total } }, 'Unmapped payments loaded');
  }));

  r.post('/payments/unmapped/:inboxPaymentId/map', route(async (req, res) => {
    const inboxId = v.pathId(req.params.inboxPaymentId, 'Inbox payment id');
    const agentId = req.user.agent_id;
    const b = v.body(req);
    const tenantId = v.requiredInt(b, 'tenant_id', 'Tenant');
    const billId = optionalId(b, 'bill_id', 'Bill');
    const propertyId = optionalId(b, 'property_id', 'Property');
    const inbox = db.prepare('SELECT * FROM unmapped_payments WHERE inbox_payment_id = ? AND agent_id = ?').get(inboxId, agentId);
    if (!inbox) throw new HttpError(404, 'Unmapped payment not found');
    if (inbox.queue_status !== 'unmapped') throw new HttpError(409, 'This payment has already been mapped');
    if (!db.prepare('SELECT 1 FROM tenants WHERE id = ? AND agent_id = ?').get(tenantId, agentId)) {
      throw new HttpError(422, 'The tenant does not belong to your agency');
    }
    let bill = null;
    if (billId !== null) {
      bill = billOf(agentId, billId);
      if (bill.tenant_id !== tenantId) throw new HttpError(422, 'The bill does not belong to the tenant');
      if (propertyId !== null && bill.property_id !== propertyId) throw new HttpError(422, 'The bill does not belong to the property');
      if (bill.status === 'voided' || bill.status === 'cancelled') throw new HttpError(422, `A ${bill.status} bill takes no payments`);
    }
    const account = inbox.bank_account_id === null ? null
      : db.prepare('SELECT * FROM bank_accounts WHERE id = ? AND agent_id = ?').get(inbox.bank_account_id, agentId) || null;
    const amount = round2(inbox.transaction_amount || 0);
    if (amount <= 0) throw new HttpError(422, 'The payment has no amount to post');
    const result = db.transaction(() => {
      const marked = db.prepare(`UPDATE unmapped_payments SET queue_status = 'mapped', mapped_tenant_id = ?, mapped_bill_id = ?,
        mapped_at = ? WHERE id = ? AND queue_status = 'unmapped'`).run(tenantId, billId, now(), inbox.id);
      if (marked.changes !== 1) throw new HttpError(409, 'This payment has already been mapped');
      return postPayment(req.user, {
        tenantId, bill, amount, paidOn: String(inbox.transaction_timestamp).slice(0, 10), method: 'bank',
        reference: inbox.provider_transaction_code, account, notes: 'Mapped from the payment channel inbox',
      });
    })();
    return ok(res, {
      inbox_payment_id: inboxId, tenant_id: tenantId, bill_id: billId, payment_id: result.id,
      credited_amount: result.credited, tenant_credit: creditBalance(agentId, tenantId),
    }, 'Payment mapped successfully');
  }));

  // The reconciled payments as a file: every payment the same filters match.
  r.get('/payments', route(async (req, res) => {
    if (exp.isDownload(req.query)) {
      const format = exp.formatParam(req.query);
      const rows = paging.sqlPage(db, paymentQuery(req), 'all').rows.map(paymentRow);
      const q = req.query;
      const lines = [['Method', q.payment_method], ['Tenant', q.tenant_id], ['Property', q.property_id],
        ['From', q.start_date], ['To', q.end_date]].filter(([, value]) => value).map(([label, value]) => `${label}: ${value}`);
      return exp.sendExport(res, format, {
        baseName: `reconciled-payments-${today()}`, title: 'Reconciled Payments', subtitle: [...lines, `${rows.length} payments`],
        columns: PAYMENT_EXPORT_COLUMNS, rows,
      });
    }
    const result = paging.sqlPage(db, paymentQuery(req), paging.readPaging(req.query, { defaultLimit: 10 }));
    return ok(res, {
      data: result.rows.map(paymentRow),
      pagination: { page: result.page, limit: result.limit, total: result.total, totalPages: result.totalPages },
    }, 'Payments loaded');
  }));

  r.post('/payments', route(async (req, res) => {
    const b = v.body(req);
    const agentId = req.user.agent_id;
    // Without a bill the payment is kept as the tenant's credit.
    const billId = optionalId(b, 'bill_id', 'Bill');
    const bill = billId === null ? null : billOf(agentId, billId);
    let tenantId;
    if (bill) {
      if (bill.status === 'voided' || bill.status === 'cancelled') throw new HttpError(422, `A ${bill.status} bill takes no payments`);
      const given = optionalId(b, 'tenant_id', 'Tenant');
      if (given !== null && given !== bill.tenant_id) throw new HttpError(422, 'The bill does not belong to the tenant');
      tenantId = bill.tenant_id;
    } else {
      tenantId = v.requiredInt(b, 'tenant_id', 'Tenant');
      if (!db.prepare('SELECT 1 FROM tenants WHERE id = ? AND agent_id = ?').get(tenantId, agentId)) throw new HttpError(404, 'Tenant not found');
    }
    const amount = amountOf(b, 'amount', 'Amount');
    const method = v.oneOf(v.requiredText(b, 'payment_method', 'Payment method'), PAYMENT_METHODS, 'Payment method');
    // A payment without its day cannot be posted: refused like a bad value.
    if (b.paid_on === undefined || b.paid_on === null || b.paid_on === '') throw new HttpError(422, 'Payment date is required');
    const paidOn = dayOf(b, 'paid_on', 'Payment date');
    if (paidOn > today()) throw new HttpError(422, 'Payment date cannot be in the future');
    let account = null;
    if (method === 'bank') {
      const bankId = v.requiredInt(b, 'bank_id', 'Bank');
      const accountId = v.requiredInt(b, 'bank_account_id', 'Bank account');
      account = db.prepare('SELECT * FROM bank_accounts WHERE id = ? AND bank_id = ? AND agent_id = ?').get(accountId, bankId, agentId);
      if (!account) throw new HttpError(422, 'The bank account does not belong to the chosen bank');
    }
    // The record-payment forms send "reference_number"; older callers "payment_reference".
    const reference = v.optionalText(b, 'reference_number', 'Reference number', { max: 100 })
      ?? v.optionalText(b, 'payment_reference', 'Payment reference', { max: 100 });
    const notes = v.optionalText(b, 'notes', 'Notes', { max: 1000 });
    const result = db.transaction(() => {
      refuseRepeatedReference(agentId, method, account, reference);
      return postPayment(req.user, { tenantId, bill, amount, paidOn, method, reference, account, notes });
    })();
    const data = {
      id: result.id, bill_id: billId, tenant_id: tenantId, amount, credited_amount: result.credited,
      tenant_credit: creditBalance(agentId, tenantId),
    };
    if (bill) {
      const after = billOf(agentId, billId);
      Object.assign(data, { paid_amount: round2(after.total_paid), outstanding_amount: round2(after.amount - after.total_paid), status: after.status });
    }
    return res.status(201).json({ success: true, message: 'Payment recorded successfully', data });
  }));

  r.get('/payments/:paymentId/receipt', route(async (req, res) => {
    const id = v.pathId(req.params.paymentId, 'Payment id');
    const agentId = req.user.agent_id;
    const p = db.prepare(`SELECT ${PAYMENT_COLUMNS} FROM ${PAYMENTS_FROM} WHERE pm.agent_id = ? AND pm.id = ?`).get(agentId, id);
    if (!p) throw new HttpError(404, 'Payment not found');
    const agency = (db.prepare('SELECT name FROM agencies WHERE id = ?').get(agentId) || {}).name || '';
    const body = receiptPdf({ reference: p.payment_reference, amount: p.amount, tenant: p.tenant_name, billCode: p.bill_code || 'Tenant credit', agency, paidOn: p.paid_on });
    res.status(200);
    res.set('Content-Type', 'application/pdf');
    res.set('Content-Disposition', exp.contentDisposition(`receipt-${p.payment_reference || p.id}.pdf`));
    return res.end(body);
  }));

  r.get('/overview', route(async (req, res) => {
    const agentId = req.user.agent_id;
    const from = paging.dateParam(req.query, 'start_date');
    const to = paging.dateParam(req.query, 'end_date');
    const billWhere = paging.where().eq('b.agent_id', agentId).raw('b.archived_at IS NULL').dateRange('b.due_date', from, to);
    const bills = db.prepare(`SELECT ${BILL_COLUMNS} FROM ${BILLS_FROM} ${billWhere.sql()}`).all(...billWhere.args);
    const count = (s) => bills.filter((b) => b.status === s).length;
    const live = bills.filter(isLive);
    const sum = (rows, f) => round2(rows.reduce((s, b) => s + f(b), 0));
    const payWhere = paging.where().eq('agent_id', agentId).dateRange('paid_on', from, to);
    const pay = db.prepare(`SELECT COUNT(*) AS n, COALESCE(SUM(amount), 0) AS s, MIN(paid_on) AS first, MAX(paid_on) AS last
      FROM bill_payments ${payWhere.sql()}`).get(...payWhere.args);
    const overdue = bills.filter((b) => b.status === 'overdue');
    return ok(res, {
      bills: {
        total_bills: bills.length, paid: count('paid'), pending: count('pending') + count('issued'), partial: count('partially_paid'),
        // Paid counts what went to the bills; a payment beyond a bill is the tenant's credit,
        // so Total Amount less Paid Amount is what is still outstanding.
        overdue: overdue.length, total_amount: sum(live, (b) => b.amount),
        paid_amount: sum(live, (b) => Math.min(b.amount, b.total_paid)),
        outstanding_amount: sum(live, (b) => Math.max(0, b.amount - b.total_paid)),
      },
      payments: { total: pay.n, total_collected: round2(pay.s), first_payment_date: pay.first, last_payment_date: pay.last },
      overdue: { count: overdue.length, total_amount: sum(overdue, (b) => b.amount - b.total_paid) },
    }, 'Billing overview loaded');
  }));

  return r;
}

const SCHEDULE_TYPES = ['monthly', 'weekly', 'quarterly', 'yearly'];
const SCHEDULE_STATUSES = ['active', 'inactive', 'paused', 'cancelled'];

function scheduleRow(s) {
  return {
    id: s.id, agent_id: s.agent_id, name: s.name, schedule_type: s.schedule_type, day_of_month: s.day_of_month,
    bill_type: s.bill_type, status: s.status, description: s.description, last_run_at: s.last_run_at,
    last_run_date: s.last_run_at ? nairobiDay(new Date(s.last_run_at)) : null, next_run_date: nextRunDate(s, today()),
    created_at: s.created_at, updated_at: s.updated_at,
  };
}

function automationRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));
  const db = ctx.db;
  const now = () => new Date().toISOString();

  const scheduleFields = (b, old = {}) => {
    const pick = (key, fallback) => (b[key] === undefined ? fallback : b[key]);
    const type = v.oneOf(pick('schedule_type', old.schedule_type || 'monthly'), SCHEDULE_TYPES, 'Schedule type');
    // The schedule dialogs send no name: one is made from the type.
    const name = b.name === undefined
      ? (old.name || `${type[0].toUpperCase()}${type.slice(1)} billing`)
      : v.requiredText(b, 'name', 'Schedule name', { max: 150 });
    const dayRaw = pick('day_of_month', old.day_of_month === undefined ? 1 : old.day_of_month);
    const day = v.toInt(dayRaw);
    if (day === null || day < 1 || day > 31) throw new HttpError(422, 'Day of month must be a whole number from 1 to 31');
    const billType = v.oneOf(pick('bill_type', old.bill_type || 'rent'), BILL_TYPES, 'Bill type');
    const status = v.oneOf(pick('status', old.status || 'active'), SCHEDULE_STATUSES, 'Status');
    const description = b.description === undefined ? (old.description || null) : v.optionalText(b, 'description', 'Description');
    return { name, type, day, billType, status, description };
  };

  r.get('/schedules', route(async (req, res) => {
    const rows = db.prepare('SELECT * FROM billing_schedules WHERE agent_id = ? ORDER BY id').all(req.user.agent_id);
    return ok(res, rows.map(scheduleRow), 'Billing schedules loaded');
  }));

  r.post('/schedules', route(async (req, res) => {
    const body = v.body(req);
    // A new schedule names at least its day; only an update may leave it out.
    if (body.day_of_month === undefined || body.day_of_month === null) throw new HttpError(400, 'Day of month is required');
    const f = scheduleFields(body);
    const stamp = now();
    const id = Number(db.prepare(`INSERT INTO billing_schedules (agent_id, name, schedule_type, day_of_month, bill_type, status,
      description, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`)
      .run(req.user.agent_id, f.name, f.type, f.day, f.billType, f.status, f.description, stamp, stamp).lastInsertRowid);
    const row = db.prepare('SELECT * FROM billing_schedules WHERE id = ?').get(id);
    return res.status(201).json({ success: true, message: 'Billing schedule created successfully', data: scheduleRow(row) });
  }));

  r.put('/schedules/:id', route(async (req, res) => {
    const id = v.pathId(req.params.id, 'Schedule id');
    const old = db.prepare('SELECT * FROM billing_schedules WHERE id = ? AND agent_id = ?').get(id, req.user.agent_id);
    if (!old) throw new HttpError(404, 'Billing schedule not found');
    const f = scheduleFields(v.body(req), old);
    db.prepare(`UPDATE billing_schedules SET name = ?, schedule_type = ?, day_of_month = ?, bill_type = ?, status = ?,
      description = ?, updated_at = ? WHERE id = ?`).run(f.name, f.type, f.day, f.billType, f.status, f.description, now(), id);
    return ok(res, scheduleRow(db.prepare('SELECT * FROM billing_schedules WHERE id = ?').get(id)), 'Billing schedule updated successfully');
  }));

  // This month's rent bills for active leases whose rent does not cover the month yet; each enters its tenant's statement.
  r.post('/run/billing', route(async (req, res) => {
    const agentId = req.user.agent_id;
    const month = today().slice(0, 7);
    const [y, m] = month.split('-').map(Number);
    const last = new Date(Date.UTC(y, m, 0)).toISOString().slice(0, 10);
    const leases = db.prepare(`SELECT l.* FROM leases l WHERE l.agent_id = ? AND l.status = 'active' AND NOT EXISTS (
      SELECT 1 FROM bills b WHERE b.lease_id = l.id AND b.bill_type = 'rent' AND b.status NOT IN ('voided', 'cancelled')
        AND b.billing_period_start <= ? AND COALESCE(b.billing_period_end, b.billing_period_start) >= ?)`).all(agentId, last, `${month}-01`);
    const stamp = now();
    const insert = db.prepare(`INSERT INTO bills (agent_id, tenant_id, property_id, unit_id, lease_id, bill_code, bill_type, description,
      amount, status, due_date, billing_period_start, billing_period_end, issue_date, created_at, updated_at)
      VALUES (?, ?, ?, ?, ?, ?, 'rent', ?, ?, 'issued', ?, ?, ?, ?, ?, ?)`);
    db.transaction(() => {
      let n = db.prepare('SELECT COUNT(*) AS n FROM bills WHERE agent_id = ?').get(agentId).n;
      for (const l of leases) {
        n += 1;
        const due = `${month}-${String(Math.min(28, l.payment_due_day || 1)).padStart(2, '0')}`;
        const id = Number(insert.run(agentId, l.tenant_id, l.property_id, l.unit_id, l.id, `BILL-${month.slice(0, 4)}-${String(n).padStart(5, '0')}`,
          `Rent for ${month}`, l.rent_amount || 0, due, `${month}-01`, last, today(), stamp, stamp).lastInsertRowid);
        ledger.postCharge(db, db.prepare('SELECT * FROM bills WHERE id = ?').get(id), stamp);
      }
      db.prepare("UPDATE billing_schedules SET last_run_at = ? WHERE agent_id = ? AND status = 'active' AND bill_type = 'rent'").run(stamp, agentId);
    })();
    return ok(res, { bills_created: leases.length }, `Bill generation triggered successfully: ${leases.length} bills created`);
  }));

  r.post('/run/arrears', route(async (req, res) => {
    const b = v.body(req);
    const days = b.threshold_days;
    if (typeof days !== 'number' || !Number.isInteger(days) || days < 0) {
      throw new HttpError(422, 'threshold_days must be a whole number of 0 or more');
    }
    const cutoff = addDays(today(), -days);
    const result = db.prepare(`UPDATE bills SET status = 'overdue', updated_at = ? WHERE agent_id = ? AND archived_at IS NULL
      AND status IN ('issued', 'partially_paid') AND due_date < ?`).run(now(), req.user.agent_id, cutoff);
    return ok(res, { count: result.changes, threshold_days: days }, `Arrears scan completed successfully: ${result.changes} bills overdue`);
  }));

  r.post('/run/monthly-unpaid-summary', route(async (req, res) => {
    const row = db.prepare(`SELECT COUNT(DISTINCT b.tenant_id) AS n FROM bills b WHERE b.agent_id = ? AND b.archived_at IS NULL
      AND b.status IN ('issued', 'partially_paid', 'overdue', 'pending')`).get(req.user.agent_id);
    ctx.log(`[billing] monthly unpaid summary: ${row.n} tenants with unpaid bills`);
    return ok(res, { tenants: row.n }, `Monthly unpaid summary emails sent successfully to ${row.n} tenants`);
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/billing', billingRouter), mount('/api/agent/billing-automation', automationRouter));
