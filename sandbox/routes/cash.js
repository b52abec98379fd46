'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { nairobiDay } = require('../lib/clock');
const { ok, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const paging = require('../lib/paging');
const exp = require('../lib/export');
const { postCash } = require('../lib/ledger');

// The office cash box: the ledger (newest first), one transaction, manual
// adjustments and the ledger as a file.

const CASH_FROM = `cash_transactions c
  LEFT JOIN tenants t ON t.id = c.tenant_id
  LEFT JOIN properties p ON p.id = c.property_id
  LEFT JOIN units u ON u.id = c.unit_id
  LEFT JOIN users s ON s.id = c.recorded_by`;
const CASH_COLUMNS = `c.*, t.first_name AS tenant_first_name, t.last_name AS tenant_last_name, t.phone AS tenant_phone,
  p.name AS property_name, u.unit_label AS unit_label,
  s.first_name AS staff_first_name, s.last_name AS staff_last_name`;
const CASH_ORDER = 'c.created_at DESC, c.id DESC';

function cashRow(c) {
  return {
    id: c.id, transaction_type: c.transaction_type, amount: c.amount, balance_after: c.balance_after,
    description: c.description, reference_type: c.reference_type, reference_id: c.reference_id,
    created_at: c.created_at, recorded_by: c.recorded_by,
    staff_first_name: c.staff_first_name, staff_last_name: c.staff_last_name,
    tenant_id: c.tenant_id, tenant_first_name: c.tenant_first_name, tenant_last_name: c.tenant_last_name,
    tenant_phone: c.tenant_phone,
    property_id: c.property_id, property_name: c.property_name,
    unit_id: c.unit_id, unit_label: c.unit_label,
    bill_id: c.bill_id,
  };
}

const CASH_EXPORT_COLUMNS = [
  { key: 'created_at', header: 'Date', value: (c) => c.created_at.slice(0, 16).replace('T', ' ') },
  { key: 'transaction_type', header: 'Type' },
  { key: 'amount', header: 'Amount (KES)', align: 'right' },
  { key: 'balance_after', header: 'Balance After (KES)', align: 'right' },
  { key: 'tenant', header: 'Tenant', value: (c) => [c.tenant_first_name, c.tenant_last_name].filter(Boolean).join(' ') },
  { key: 'property', header: 'Property / Unit', value: (c) => [c.property_name, c.unit_label].filter(Boolean).join(' / ') },
  { key: 'description', header: 'Description' },
];

function cashFilters(q) {
  return {
    type: paging.choiceParam(q, 'transaction_type', ['credit', 'debit', 'adjustment']),
    tenantId: paging.idParam(q, 'tenant_id'),
    propertyId: paging.idParam(q, 'property_id'),
    from: paging.dateParam(q, 'start_date'),
    to: paging.dateParam(q, 'end_date'),
  };
}

const round2 = (n) => Math.round(n * 100) / 100;

function cashRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));
  const { db } = ctx;

  const currentBalance = (agentId) => {
    const row = db.prepare(`SELECT balance_after FROM cash_transactions WHERE agent_id = ? ORDER BY created_at DESC, id DESC LIMIT 1`).get(agentId);
    return row ? row.balance_after : 0;
  };

  r.get('/', route(async (req, res) => {
    const q = req.query;
    const f = cashFilters(q);
    const where = paging.where()
      .eq('c.agent_id', req.user.agent_id)
      .eq('c.transaction_type', f.type)
      .eq('c.tenant_id', f.tenantId)
      .eq('c.property_id', f.propertyId)
      .dateRange('c.created_at', f.from, f.to);
    const query = { select: CASH_COLUMNS, from: CASH_FROM, where, orderBy: CASH_ORDER };
    if (exp.isDownload(q)) {
      const format = exp.formatParam(q);
      const rows = paging.sqlPage(db, query, 'all').rows.map(cashRow);
      const lines = [];
      if (f.type) lines.push(`Type: ${f.type}`);
      if (f.tenantId) lines.push(`Tenant: ${f.tenantId}`);
      if (f.propertyId) lines.push(`Property: ${f.propertyId}`);
      if (f.from || f.to) lines.push(`Dates: ${f.from || 'start'} to ${f.to || 'today'}`);
      return exp.sendExport(res, format, {
        baseName: `Cash_Ledger_${nairobiDay()}`,
        title: 'Cash Ledger',
        subtitle: [...lines, `${rows.length} transactions`],
        columns: CASH_EXPORT_COLUMNS,
        rows,
      });
    }
    const result = paging.sqlPage(db, query, paging.readPaging(q, { defaultLimit: 10 }));
    return ok(res, paging.nested({ ...result, rows: result.rows.map(cashRow) }), 'Cash transactions loaded');
  }));

  r.post('/adjustment', route(async (req, res) => {
    const body = v.body(req);
    // Signed: the money rule without a sign rule, then a zero refused once rounded.
    const amount = typeof body.amount === 'number' ? v.amount(body, 'amount', 'amount', { text: false }) : null;
    if (amount === null || amount === 0) throw new HttpError(422, 'amount must be a non-zero number');
    const row = db.transaction(() => {
      if (round2(currentBalance(req.user.agent_id) + amount) < 0) throw new HttpError(422, 'Insufficient cash balance');
      // An adjustment carries its sign: a positive one adds to the box, a negative one takes out.
      const id = postCash(db, {
        agentId: req.user.agent_id, type: 'adjustment', amount, referenceType: 'adjustment', userId: req.user.id,
        description: amount > 0 ? 'Manual cash adjustment (cash in)' : 'Manual cash adjustment (cash out)',
      });
      return db.prepare(`SELECT ${CASH_COLUMNS} FROM ${CASH_FROM} WHERE c.id = ?`).get(id);
    })();
    return res.status(201).json({ success: true, message: 'Cash adjustment recorded successfully', data: cashRow(row) });
  }));

  r.get('/:id', route(async (req, res) => {
    const id = v.pathId(req.params.id, 'Cash transaction id');
    const row = db.prepare(`SELECT ${CASH_COLUMNS} FROM ${CASH_FROM} WHERE c.id = ? AND c.agent_id = ?`).get(id, req.user.agent_id);
    if (!row) throw new HttpError(404, 'Cash transaction not found');
    const details = cashRow(row);
    if (row.bill_id) {
      const bill = db.prepare(`SELECT id, bill_code, bill_type, amount,
        (SELECT COALESCE(SUM(amount), 0) FROM bill_payments WHERE bill_id = bills.id) AS paid_amount, status
        FROM bills WHERE id = ?`).get(row.bill_id);
      if (bill) details.bill_details = bill;
    }
    return ok(res, details, 'Cash transaction loaded');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/cash', cashRouter));
