'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { rebuildBalances } = require('../lib/tenant_ledger');
const { postCash, ensureFunds } = require('../lib/ledger');
const { postBankMovement } = require('../lib/bank_ledger');
const { nairobiDay } = require('../lib/clock');
const paging = require('../lib/paging');
const exp = require('../lib/export');

const DAY = /^\d{4}-\d{2}-\d{2}$/;
const nowIso = () => new Date().toISOString();

// One ledger row per lease deposit: what the lease requires, what was paid,
// what the agency still holds (paid less refunded), what is unpaid, and all
// that the tenant has on lease deposits over every lease. The ledger has no
// column for a deposit's kind, so a tenant's water, electricity, key or
// parking deposits, which her own deposit pages list by kind, are not rows
// here: they would read as more deposits of the same lease, each asking
// another sum.
const leaseDeposit = (alias) => `COALESCE(${alias}.deposit_type, 'security') = 'security'`;
const LEDGER_FROM = `tenant_deposits d
  JOIN tenants t ON t.id = d.tenant_id
  LEFT JOIN leases le ON le.id = d.lease_id
  LEFT JOIN units u ON u.id = d.unit_id
  LEFT JOIN properties p ON p.id = u.property_id`;
const LEDGER_COLUMNS = `d.*, t.first_name, t.last_name, le.lease_code, le.status AS lease_status, le.rent_amount,
  p.name AS property_name, p.property_code, u.unit_label, u.unit_code,
  (SELECT SUM(x.amount_paid - x.refunded_amount) FROM tenant_deposits x WHERE x.tenant_id = d.tenant_id
    AND ${leaseDeposit('x')}) AS tenant_total`;
const LEDGER_ORDER = 'COALESCE(d.paid_at, d.created_at) DESC, d.id DESC';
const LEDGER_DAY = 'COALESCE(d.paid_at, d.created_at)';
const LEDGER_SEARCH = ['t.first_name', 't.last_name', "t.first_name || ' ' || t.last_name", 'le.lease_code', 'p.name'];

const round2 = (n) => Math.round(n * 100) / 100;

function ledgerRow(d) {
  const day = d.paid_at ? d.paid_at.slice(0, 10) : d.created_at.slice(0, 10);
  return {
    id: d.id, agent_id: d.agent_id, tenant_id: d.tenant_id, lease_id: d.lease_id, unit_id: d.unit_id,
    first_name: d.first_name, last_name: d.last_name,
    tenant_name: [d.first_name, d.last_name].filter(Boolean).join(' '),
    lease_code: d.lease_code, lease_status: d.lease_status, property_name: d.property_name, property_code: d.property_code,
    unit_label: d.unit_label, unit_code: d.unit_code, rent_amount: d.rent_amount,
    required_amount: d.amount, paid_amount: d.amount_paid, refunded_amount: d.refunded_amount,
    held_deposit: round2(d.amount_paid - d.refunded_amount), unpaid_balance: round2(Math.max(0, d.amount - d.amount_paid)),
    total_tenant_balance: round2(d.tenant_total || 0), currency: d.currency,
    payment_method: d.payment_method, reference_number: d.reference, status: d.status,
    created_at: day,
  };
}

const money = (key) => (row) => row[key].toFixed(2);
const LEDGER_EXPORT_COLUMNS = [
  { key: 'tenant_name', header: 'Tenant' },
  { key: 'lease_code', header: 'Lease Code' },
  { key: 'property', header: 'Property / Unit', value: (d) => [d.property_name, d.unit_label].filter(Boolean).join(' / ') },
  { key: 'currency', header: 'Currency', value: (d) => d.currency || 'KES' },
  { key: 'required_amount', header: 'Required', align: 'right', value: money('required_amount') },
  { key: 'paid_amount', header: 'Paid', align: 'right', value: money('paid_amount') },
  { key: 'held_deposit', header: 'Held Deposit', align: 'right', value: money('held_deposit') },
  { key: 'unpaid_balance', header: 'Unpaid Balance', align: 'right', value: money('unpaid_balance') },
  { key: 'total_tenant_balance', header: 'Total Tenant Deposit', align: 'right', value: money('total_tenant_balance') },
  { key: 'created_at', header: 'Deposited At' },
];

const REQUEST_FROM = `deposit_refund_requests r
  JOIN tenants t ON t.id = r.tenant_id
  LEFT JOIN leases le ON le.id = r.lease_id
  LEFT JOIN units u ON u.id = le.unit_id
  LEFT JOIN properties p ON p.id = u.property_id`;
const REQUEST_COLUMNS = `r.*, t.first_name, t.last_name, t.email AS tenant_email, le.lease_code, p.name AS property_name, u.unit_label`;
const REQUEST_SEARCH = ['t.first_name', 't.last_name', "t.first_name || ' ' || t.last_name", 'le.lease_code', 'p.name', 'u.unit_label'];
const REQUEST_STATUSES = ['pending', 'approved', 'rejected', 'paid'];

// The last time a request changed.
const updatedAt = (r) => [r.created_at, r.reviewed_at, r.paid_at].filter(Boolean).sort().pop();

function requestRow(r) {
  return {
    id: r.id, tenant_id: r.tenant_id, lease_id: r.lease_id, deposit_id: r.deposit_id,
    first_name: r.first_name, last_name: r.last_name, lease_code: r.lease_code,
    property_name: r.property_name, unit_label: r.unit_label,
    requested_amount: r.requested_amount, approved_amount: r.approved_amount, status: r.status, source_type: r.source_type,
    reason: r.reason, decision_notes: r.decision_notes, payment_method: r.payment_method,
    reviewed_at: r.reviewed_at, paid_at: r.paid_at, created_at: r.created_at, updated_at: updatedAt(r),
  };
}

const TRANSACTION_FROM = `deposit_transactions x
  JOIN tenants t ON t.id = x.tenant_id
  LEFT JOIN leases le ON le.id = x.lease_id
  LEFT JOIN units u ON u.id = le.unit_id
  LEFT JOIN properties p ON p.id = u.property_id`;
const TRANSACTION_COLUMNS = `x.*, t.first_name, t.last_name, t.email, le.lease_code, p.name AS property_name, u.unit_label`;
const TRANSACTION_SEARCH = ['t.first_name', 't.last_name', "t.first_name || ' ' || t.last_name", 'x.reference_id', 'x.reference_type'];
const TRANSACTION_TYPES = ['charge', 'credit', 'refund', 'adjustment'];
// Newest first; movements without a time (booked by hand) last.
const TRANSACTION_ORDER = 'x.created_at IS NULL, x.created_at DESC, x.id DESC';

// Movements carried over from the old desk keep their amounts as text.
const amountOut = (x, value) => (x.imported ? value.toFixed(2) : value);

function transactionRow(x) {
  return {
    id: x.id, deposit_id: x.deposit_id, lease_id: x.lease_id, tenant_id: x.tenant_id,
    first_name: x.first_name, last_name: x.last_name, email: x.email,
    lease_code: x.lease_code, property_name: x.property_name, unit_label: x.unit_label,
    transaction_type: x.transaction_type, amount: amountOut(x, x.amount), balance_after: amountOut(x, x.balance_after),
    reference_type: x.reference_type, reference_id: x.reference_id, description: x.description, created_at: x.created_at,
  };
}

const TRANSACTION_EXPORT_COLUMNS = [
  { key: 'tenant', header: 'Tenant', value: (x) => [x.first_name, x.last_name].filter(Boolean).join(' ') },
  { key: 'transaction_type', header: 'Type', value: (x) => x.transaction_type.toUpperCase() },
  { key: 'amount', header: 'Amount', align: 'right', value: (x) => Number(x.amount).toFixed(2) },
  { key: 'balance_after', header: 'Balance After', align: 'right', value: (x) => Number(x.balance_after).toFixed(2) },
  { key: 'reference', header: 'Reference', value: (x) => [x.reference_type, x.reference_id].filter(Boolean).join(' ') },
  { key: 'created_at', header: 'Date', value: (x) => (x.created_at ? x.created_at.slice(0, 10) : '') },
];

// The agent's deposits desk: the held-deposit ledger and its file, the
// deposits' movements and their file, refund requests with their review, and
// the payouts. A payout (a forced vacation, or
// an approved refund request) ends the lease, frees the unit, lowers the
// deposit held, writes the refund into the tenant's statement and the
// deposit's movements, and takes the money out of the cash box or the account.
function depositsRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));
  const { db } = ctx;

  const ledgerFilters = (q) => ({
    tenantId: paging.idParam(q, 'tenant_id'),
    leaseId: paging.idParam(q, 'lease_id'),
    search: paging.textParam(q, 'search'),
    from: paging.dateParam(q, 'start_date'),
    to: paging.dateParam(q, 'end_date'),
  });

  r.get('/', route(async (req, res) => {
    const q = req.query;
    const f = ledgerFilters(q);
    const where = paging.where()
      .eq('d.agent_id', req.user.agent_id)
      .raw(leaseDeposit('d'))
      .eq('d.tenant_id', f.tenantId)
      .eq('d.lease_id', f.leaseId)
      .search(LEDGER_SEARCH, f.search)
      .dateRange(LEDGER_DAY, f.from, f.to);
    const query = { select: LEDGER_COLUMNS, from: LEDGER_FROM, where, orderBy: LEDGER_ORDER };
    if (exp.isDownload(q)) {
      // Every matching row at once: the page and limit of the request are not a cut here.
      const format = exp.formatParam(q);
      const rows = paging.sqlPage(db, query, 'all').rows.map(ledgerRow);
      const lines = [];
      if (f.search) lines.push(`Search: ${f.search}`);
      if (f.tenantId) lines.push(`Tenant: ${rows[0] ? rows[0].tenant_name : f.tenantId}`);
      if (f.leaseId) lines.push(`Lease: ${f.leaseId}`);
      if (f.from || f.to) lines.push(`Dates: ${f.from || 'start'} to ${f.to || 'today'}`);
      return exp.sendExport(res, format, {
        baseName: `deposits_ledger_${nairobiDay()}`,
        title: 'Deposits Ledger',
        subtitle: [...lines, `${rows.length} deposits`],
        columns: LEDGER_EXPORT_COLUMNS,
        rows,
      });
    }
    const result = paging.sqlPage(db, query, paging.readPaging(q, { defaultLimit: 5 }));
    return ok(res, paging.nested({ ...result, rows: result.rows.map(ledgerRow) }), 'Deposits loaded');
  }));

  // The deposits' movements, newest first; as a file, every matching one.
  r.get('/transactions', route(async (req, res) => {
    const q = req.query;
    const type = paging.choiceParam(q, 'transaction_type', TRANSACTION_TYPES);
    const search = paging.textParam(q, 'search');
    const where = paging.where()
      .eq('x.agent_id', req.user.agent_id)
      .eq('x.transaction_type', type)
      .search(TRANSACTION_SEARCH, search);
    const query = { select: TRANSACTION_COLUMNS, from: TRANSACTION_FROM, where, orderBy: TRANSACTION_ORDER };
    if (exp.isDownload(q)) {
      const format = exp.formatParam(q);
      const rows = paging.sqlPage(db, query, 'all').rows;
      const lines = [];
      if (type) lines.push(`Type: ${type}`);
      if (search) lines.push(`Search: ${search}`);
      return exp.sendExport(res, format, {
        baseName: `deposit_transactions_${nairobiDay()}`,
        title: 'Deposit Transactions',
        subtitle: [...lines, `${rows.length} transactions`],
        columns: TRANSACTION_EXPORT_COLUMNS,
        rows,
      });
    }
    const result = paging.sqlPage(db, query, paging.readPaging(q, { defaultLimit: 5 }));
    return ok(res, paging.nested({ ...result, rows: result.rows.map(transactionRow) }), 'Deposit transactions loaded');
  }));

  r.get('/transactions/:id', route(async (req, res) => {
    const id = v.pathId(req.params.id, 'Transaction ID');
    const row = db.prepare(`SELECT ${TRANSACTION_COLUMNS} FROM ${TRANSACTION_FROM} WHERE x.id = ? AND x.agent_id = ?`)
      .get(id, req.user.agent_id);
    if (!row) throw new HttpError(404, 'Transaction not found');
    return ok(res, transactionRow(row), 'Deposit transaction loaded');
  }));

  r.get('/refund-requests', route(async (req, res) => {
    const q = req.query;
    const where = paging.where()
      .eq('r.agent_id', req.user.agent_id)
      .eq('r.status', paging.choiceParam(q, 'status', REQUEST_STATUSES))
      .eq('r.tenant_id', paging.idParam(q, 'tenant_id'))
      .eq('r.lease_id', paging.idParam(q, 'lease_id'))
      .search(REQUEST_SEARCH, paging.textParam(q, 'search'));
    const result = paging.sqlPage(db, { select: REQUEST_COLUMNS, from: REQUEST_FROM, where, orderBy: 'r.created_at DESC, r.id DESC' },
      paging.readPaging(q, { defaultLimit: 5 }));
    return paging.sendItems(res, { ...result, rows: result.rows.map(requestRow) }, 'Refund requests loaded');
  }));

  const findRequest = (req) => {
    const id = v.pathId(req.params.id, 'Refund request ID');
    const row = db.prepare(`SELECT ${REQUEST_COLUMNS} FROM ${REQUEST_FROM} WHERE r.id = ? AND r.agent_id = ?`).get(id, req.user.agent_id);
    if (!row) throw new HttpError(404, 'Refund request not found');
    return row;
  };

  r.get('/refund-requests/:id', route(async (req, res) => {
    const row = findRequest(req);
    const details = requestRow(row);
    const fullName = [row.first_name, row.last_name].filter(Boolean).join(' ');
    details.tenant_full_name = fullName || null;
    details.tenant = { id: row.tenant_id, full_name: fullName || null, email: row.tenant_email };
    const deposit = row.deposit_id ? db.prepare('SELECT * FROM tenant_deposits WHERE id = ?').get(row.deposit_id) : null;
    details.held_deposit = deposit ? round2(deposit.amount_paid - deposit.refunded_amount) : null;
    const lease = row.lease_id ? db.prepare(`SELECT le.*, p.name AS property_name, p.property_code, u.unit_label, u.unit_type
      FROM leases le LEFT JOIN units u ON u.id = le.unit_id LEFT JOIN properties p ON p.id = u.property_id WHERE le.id = ?`)
      .get(row.lease_id) : null;
    details.lease = lease ? {
      id: lease.id, property_id: lease.property_id, unit_id: lease.unit_id, property_name: lease.property_name,
      property_code: lease.property_code, unit_label: lease.unit_label, unit_name: lease.unit_label, unit_type: lease.unit_type,
      lease_code: lease.lease_code, lease_status: lease.status, billing_frequency: lease.billing_frequency,
      payment_due_day: lease.payment_due_day, rent_amount: lease.rent_amount, deposit_amount: lease.deposit_amount,
      lease_start_date: lease.lease_start_date, lease_end_date: lease.lease_end_date,
    } : null;
    return ok(res, details, 'Refund request loaded');
  }));

  // The review of a pending request: approved with an amount no larger than
  // the deposit held, or rejected.
  r.patch('/refund-requests/:id', route(async (req, res) => {
    const row = findRequest(req);
    const body = v.body(req);
    const status = v.oneOf(body.status, ['approved', 'rejected'], 'status');
    const notes = v.optionalText(body, 'decision_notes', 'decision_notes', { max: 1000 });
    if (row.status !== 'pending') throw new HttpError(409, `Only pending refund requests can be reviewed (this one is ${row.status})`);
    let approved = null;
    if (status === 'approved') {
      approved = v.amount(body, 'approved_amount', 'approved_amount', {
        required: true, text: 'only', min: 'positive', max: 999999999999.99, blankIsMissing: false,
        invalid: 'approved_amount must be the text of an amount above zero',
      });
      const deposit = row.deposit_id ? db.prepare('SELECT * FROM tenant_deposits WHERE id = ?').get(row.deposit_id) : null;
      const held = deposit ? round2(deposit.amount_paid - deposit.refunded_amount) : 0;
      if (approved > held + 1e-9) throw new HttpError(422, `The approved amount exceeds the deposit held (KES ${held.toFixed(2)})`);
    } else if (body.approved_amount !== undefined && body.approved_amount !== null) {
      throw new HttpError(422, 'A rejection takes no approved_amount');
    }
    db.prepare(`UPDATE deposit_refund_requests SET status = ?, approved_amount = ?, decision_notes = ?, reviewed_at = ?, reviewed_by = ?
      WHERE id = ?`).run(status, approved, notes, nowIso(), req.user.id, row.id);
    const after = db.prepare(`SELECT ${REQUEST_COLUMNS} FROM ${REQUEST_FROM} WHERE r.id = ?`).get(row.id);
    return ok(res, requestRow(after), status === 'approved' ? 'Refund request approved' : 'Refund request rejected');
  }));

  const payout = (req, body) => {
    const method = v.oneOf(body.payment_method, ['cash', 'bank'], 'payment_method');
    // The refund forms send the amount as text, at most two decimals.
    const amount = v.amount(body, 'approved_amount', 'approved_amount', {
      text: 'only', places: 2, min: 'positive', max: 999999999999.99, blankIsMissing: false,
      invalid: 'approved_amount must be an amount above zero',
    }) ?? (() => { throw new HttpError(422, 'approved_amount must be an amount above zero'); })();
    const date = body.vacate_date === undefined || body.vacate_date === null ? nairobiDay() : body.vacate_date;
    if (typeof date !== 'string' || !DAY.test(date)) throw new HttpError(422, 'vacate_date must be a date (YYYY-MM-DD)');
    const reason = v.optionalText(body, 'vacate_reason', 'vacate_reason', { max: 1000 });
    let accountId = null;
    if (method === 'bank') {
      accountId = v.requiredInt(body, 'bank_account_id', 'bank_account_id');
      const account = db.prepare('SELECT id FROM bank_accounts WHERE id = ? AND agent_id = ? AND is_active = 1').get(accountId, req.user.agent_id);
      if (!account) throw new HttpError(422, 'Choose an active bank account of the agency');
    }
    return { method, amount, date, reason, accountId };
  };

  // Ends the lease and releases the refund; `lease` is an active lease of this agency.
  const settle = (req, lease, p, requestId) => {
    const deposit = db.prepare('SELECT * FROM tenant_deposits WHERE lease_id = ? ORDER BY id LIMIT 1').get(lease.id);
    const held = deposit ? deposit.amount_paid - deposit.refunded_amount : 0;
    if (p.amount > held + 1e-9) throw new HttpError(422, `The refund exceeds the deposit held (KES ${held.toFixed(2)})`);
    const stamp = nowIso();
    return db.transaction(() => {
      // Checked inside the transaction, against the balance the debit moves.
      const account = p.method === 'bank' ? db.prepare('SELECT * FROM bank_accounts WHERE id = ?').get(p.accountId) : null;
      ensureFunds(db, { agentId: req.user.agent_id, method: p.method, account, amount: p.amount });
      db.prepare("UPDATE leases SET status = 'terminated', terminated_at = ?, lease_end_date = ?, updated_at = ? WHERE id = ?")
        .run(stamp, p.date, stamp, lease.id);
      db.prepare("UPDATE units SET status = 'vacant', updated_at = ? WHERE id = ?").run(stamp, lease.unit_id);
      if (deposit) db.prepare('UPDATE tenant_deposits SET refunded_amount = refunded_amount + ? WHERE id = ?').run(p.amount, deposit.id);
      let id = requestId;
      if (id) {
        db.prepare(`UPDATE deposit_refund_requests SET status = 'paid', payment_method = ?, bank_account_id = ?, vacate_reason = ?,
          paid_at = ? WHERE id = ?`).run(p.method, p.accountId, p.reason, stamp, id);
      } else {
        id = Number(db.prepare(`INSERT INTO deposit_refund_requests (agent_id, tenant_id, lease_id, deposit_id, requested_amount,
            approved_amount, status, source_type, payment_method, bank_account_id, vacate_reason, paid_at, created_at)
          VALUES (?, ?, ?, ?, ?, ?, 'paid', 'forced_vacation', ?, ?, ?, ?, ?)`).run(req.user.agent_id, lease.tenant_id, lease.id,
          deposit ? deposit.id : null, p.amount, p.amount, p.method, p.accountId, p.reason, stamp, stamp).lastInsertRowid);
      }
      db.prepare(`INSERT INTO tenant_account_entries (agent_id, tenant_id, entry_type, reference_type, reference_id, description, amount, created_at)
        VALUES (?, ?, 'refund', 'deposit_refund', ?, ?, ?, ?)`).run(req.user.agent_id, lease.tenant_id, String(id),
        `Deposit refund (${p.method})`, p.amount, stamp);
      rebuildBalances(db, lease.tenant_id);
      if (deposit) {
        db.prepare(`INSERT INTO deposit_transactions (agent_id, deposit_id, lease_id, tenant_id, transaction_type, amount, balance_after,
            reference_type, reference_id, description, created_at) VALUES (?, ?, ?, ?, 'refund', ?, ?, 'deposit_refund', ?, ?, ?)`)
          .run(req.user.agent_id, deposit.id, lease.id, lease.tenant_id, p.amount, round2(held - p.amount), String(id),
            `Deposit refund - refund request #${id}`, stamp);
      }
      // The refund leaves the office cash box or the chosen account.
      const what = `Deposit refund - refund request #${id}`;
      if (p.method === 'cash') {
        postCash(db, { agentId: req.user.agent_id, type: 'debit', amount: p.amount, description: what, referenceType: 'deposit_refund',
          referenceId: id, tenantId: lease.tenant_id, propertyId: lease.property_id, unitId: lease.unit_id, userId: req.user.id, at: stamp });
      } else {
        postBankMovement(db, { agentId: req.user.agent_id, account, type: 'debit', amount: p.amount, description: what,
          referenceType: 'deposit_refund', referenceId: id, userId: req.user.id });
      }
      const stillActive = db.prepare("SELECT 1 FROM leases WHERE tenant_id = ? AND status = 'active'").get(lease.tenant_id);
      if (!stillActive) db.prepare("UPDATE tenants SET status = 'vacated', updated_at = ? WHERE id = ?").run(stamp, lease.tenant_id);
      return { refund_request_id: id, lease_id: lease.id, unit_id: lease.unit_id, approved_amount: p.amount, payment_method: p.method };
    })();
  };

  r.post('/refund-process', route(async (req, res) => {
    const body = v.body(req);
    const tenantId = v.requiredInt(body, 'tenant_id', 'tenant_id');
    const leaseId = v.requiredInt(body, 'lease_id', 'lease_id');
    const p = payout(req, body);
    const tenant = db.prepare('SELECT id FROM tenants WHERE id = ? AND agent_id = ?').get(tenantId, req.user.agent_id);
    if (!tenant) throw new HttpError(404, 'Tenant not found');
    const lease = db.prepare('SELECT * FROM leases WHERE id = ? AND agent_id = ?').get(leaseId, req.user.agent_id);
    if (!lease || lease.tenant_id !== tenantId) throw new HttpError(422, 'The lease is not one of this tenant\'s leases');
    if (lease.status !== 'active') throw new HttpError(422, 'The lease is no longer active');
    return ok(res, settle(req, lease, p, null), 'Forced vacation refund processed successfully');
  }));

  r.post('/refund-requests/:id/mark-paid', route(async (req, res) => {
    const id = v.pathId(req.params.id, 'Refund request ID');
    const request = db.prepare('SELECT * FROM deposit_refund_requests WHERE id = ? AND agent_id = ?').get(id, req.user.agent_id);
    if (!request) throw new HttpError(404, 'Refund request not found');
    if (request.status !== 'approved') throw new HttpError(422, 'Only approved refund requests can be paid');
    const p = payout(req, v.body(req));
    if (Math.abs(p.amount - request.approved_amount) > 0.005) throw new HttpError(422, 'The amount must equal the approved amount');
    const lease = db.prepare('SELECT * FROM leases WHERE id = ?').get(request.lease_id);
    if (!lease || lease.status !== 'active') throw new HttpError(422, 'The lease is no longer active');
    return ok(res, settle(req, lease, p, id), 'Refund processed and tenant vacated successfully');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/deposits', depositsRouter));
