'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, created, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { readPaging, sqlPage, nested, textParam, dateParam, choiceParam, Where } = require('../lib/paging');
const maintenance = require('../lib/maintenance');
const exp = require('../lib/export');
const { currentBalance } = require('../lib/tenant_ledger');
const { nairobiDay, addDays, OFFSET_MS } = require('../lib/clock');
const { addTenantDepositRoutes } = require('../lib/tenant_deposits');
const { fileOf, fileUnitFilter } = require('./properties');

// The signed-in tenant's own portal: every query is scoped to the caller's
// tenant record, so one tenant never reads another's rows.

function ownTenant(db, req) {
  const t = db.prepare('SELECT * FROM tenants WHERE user_id = ? ORDER BY id LIMIT 1').get(req.user.id);
  if (!t) throw new HttpError(404, 'Tenant record not found');
  return t;
}

// The Nairobi calendar day of a stored UTC stamp, as SQL over `column`.
const nairobiDayOf = (column) => `substr(datetime(${column}, '+${OFFSET_MS / 3600000} hours'), 1, 10)`;

function metadataOf(text) {
  if (text === null || text === undefined) return null;
  try {
    return JSON.parse(text);
  } catch {
    // Kept as stored: the client reads what it can.
    return text;
  }
}

// Some entries carry their metadata as an object, others as its JSON text (as the live service does).
function entryJson({ metadata_text: text, metadata_as_text: asText, ...e }) {
  const parsed = metadataOf(text);
  return { ...e, metadata: asText && parsed !== null && typeof parsed === 'object' ? JSON.stringify(parsed) : parsed };
}

const LEASE_SELECT = `le.id, le.id AS lease_id, le.lease_code, pr.name AS property_name, u.unit_label, le.status AS lease_status,
  le.rent_amount, le.deposit_amount, le.lease_start_date, le.lease_end_date, le.billing_frequency, le.payment_due_day,
  le.terminated_at`;
const LEASE_FROM = 'leases le JOIN properties pr ON pr.id = le.property_id JOIN units u ON u.id = le.unit_id';

const PAYMENT_SELECT = `bp.id, bp.payment_reference, bp.payment_code, bp.payment_method, bp.amount, bp.paid_on, b.bill_code,
  bp.notes, pr.name AS property_name, u.unit_label`;
const PAYMENT_FROM = `bill_payments bp LEFT JOIN bills b ON b.id = bp.bill_id LEFT JOIN properties pr ON pr.id = b.property_id
  LEFT JOIN units u ON u.id = b.unit_id`;

const STATEMENT_COLUMNS = [
  { key: 'created_at', header: 'Date' },
  { key: 'entry_type', header: 'Type' },
  { key: 'description', header: 'Description' },
  { key: 'amount', header: 'Amount (KES)' },
  { key: 'balance_after', header: 'Balance (KES)' },
];

const MAINTENANCE_STATUSES = ['pending', 'in_progress', 'completed', 'closed', 'cancelled'];
const MAINTENANCE_PRIORITIES = ['low', 'medium', 'high', 'urgent'];
const SLA_HOURS = { low: 168, medium: 72, high: 24, urgent: 4 };
const MAINTENANCE_COLUMNS = `m.id, m.property_id, p.name AS property_name, m.unit_id, u.unit_label, m.title, m.description,
  m.priority, m.status, m.requested_at, m.scheduled_at, m.completed_at, m.created_at, m.updated_at`;
const MAINTENANCE_FROM = 'maintenance_requests m JOIN properties p ON p.id = m.property_id LEFT JOIN units u ON u.id = m.unit_id';

const nowIso = () => new Date().toISOString();

// The units the tenant leases now: the only places a tenant's maintenance request may name.
function ownUnit(db, t, propertyId, unitId) {
  const lease = db.prepare(`SELECT property_id, unit_id FROM leases WHERE tenant_id = ? AND status = 'active'
    AND property_id = ? AND (? IS NULL OR unit_id = ?) ORDER BY id LIMIT 1`).get(t.id, propertyId, unitId, unitId);
  if (!lease) throw new HttpError(422, 'Unit is not allocated to you');
  return lease;
}

// The file rows of `propertyId` the tenant may see, by the unit rule of the file
// lists: none for every visible file, "null" for the public property-level
// ones, a unit id for that leased unit's. No active lease there, or a unit not
// leased, is not found.
function tenantFiles(db, t, propertyId, rawUnit) {
  const leased = db.prepare(`SELECT DISTINCT unit_id FROM leases WHERE tenant_id = ? AND property_id = ? AND status = 'active'`)
    .all(t.id, propertyId).map((l) => l.unit_id);
  if (leased.length === 0) throw new HttpError(404, 'Property not found');
  const unit = fileUnitFilter({ unit_id: rawUnit });
  if (unit.args.length && !leased.includes(unit.args[0])) throw new HttpError(404, 'Unit not found');
  const marks = leased.map(() => '?').join(', ');
  return db.prepare(`SELECT f.*, p.name AS property_name, u.unit_label,
      TRIM(COALESCE(us.first_name, '') || ' ' || COALESCE(us.last_name, '')) AS uploaded_by_name
    FROM property_files f JOIN properties p ON p.id = f.property_id LEFT JOIN units u ON u.id = f.unit_id
    LEFT JOIN users us ON us.id = f.uploaded_by
    WHERE f.property_id = ? AND f.deleted_at IS NULL ${unit.sql}
      AND ((f.unit_id IS NULL AND f.is_public = 1) OR f.unit_id IN (${marks}))
    ORDER BY f.id`).all(propertyId, ...unit.args, ...leased);
}

function optionalBodyId(body, key, label) {
  if (body[key] === undefined || body[key] === null || body[key] === '') return null;
  return v.requiredInt(body, key, label);
}

function tenantPortalRouter(ctx) {
  const { db } = ctx;
  const r = guardedRouter(requireAuth(ctx), requireUserType('tenant'));

  r.get('/dashboard', route(async (req, res) => {
    const t = ownTenant(db, req);
    const today = nairobiDay();
    const soon = addDays(today, 30);
    const activeLeases = db.prepare(`SELECT ${LEASE_SELECT} FROM ${LEASE_FROM}
      WHERE le.tenant_id = ? AND le.status = 'active' ORDER BY le.lease_start_date DESC, le.id DESC`).all(t.id);
    // With what is still to pay on each: a partly paid bill is not owed in full.
    const upcomingBills = db.prepare(`SELECT id, bill_code, bill_type, amount, due_date, status,
        ROUND(amount - COALESCE((SELECT SUM(pm.amount) FROM bill_payments pm WHERE pm.bill_id = bills.id), 0), 2) AS outstanding_balance
      FROM bills WHERE tenant_id = ? AND archived_at IS NULL AND status NOT IN ('paid', 'cancelled') AND due_date >= ? AND due_date <= ?
      ORDER BY due_date, id`).all(t.id, today, soon);
    const recentPayments = db.prepare(`SELECT id, payment_method, paid_on, amount, payment_reference AS reference_number
      FROM bill_payments WHERE tenant_id = ? ORDER BY paid_on DESC, id DESC LIMIT 5`).all(t.id);
    const openMaintenance = db.prepare(`SELECT id, title, requested_at, status, priority FROM maintenance_requests
      WHERE tenant_id = ? AND deleted_at IS NULL AND status IN ('pending', 'acknowledged', 'in_progress', 'on_hold')
      ORDER BY requested_at DESC, id DESC`).all(t.id);
    return ok(res, {
      summary: {
        current_balance: currentBalance(db, t.id),
        upcoming_bills_count: upcomingBills.length,
        active_leases_count: activeLeases.length,
        open_maintenance_requests: openMaintenance.length,
      },
      active_leases: activeLeases,
      upcoming_bills: upcomingBills,
      recent_payments: recentPayments,
      open_maintenance: openMaintenance,
    }, 'Dashboard loaded');
  }));

  r.get('/billing/leases', route(async (req, res) => {
    const t = ownTenant(db, req);
    const p = readPaging(req.query, { defaultLimit: 5 });
    const result = sqlPage(db, { select: LEASE_SELECT, from: LEASE_FROM, where: new Where().eq('le.tenant_id', t.id),
      orderBy: "le.status = 'active' DESC, le.lease_start_date DESC, le.id DESC" }, p);
    return ok(res, nested(result), 'Leases loaded');
  }));

  r.get('/billing/bills', route(async (req, res) => {
    const t = ownTenant(db, req);
    const p = readPaging(req.query, { defaultLimit: 5 });
    const result = sqlPage(db, {
      select: `b.id, b.bill_code, b.bill_type, b.description, b.amount, b.due_date, b.status, pr.name AS property_name, u.unit_label`,
      from: 'bills b JOIN properties pr ON pr.id = b.property_id LEFT JOIN units u ON u.id = b.unit_id',
      where: new Where().eq('b.tenant_id', t.id).raw('b.archived_at IS NULL'), orderBy: 'b.due_date DESC, b.id DESC',
    }, p);
    return ok(res, nested(result), 'Bills loaded');
  }));

  r.get('/billing/payments', route(async (req, res) => {
    const t = ownTenant(db, req);
    const p = readPaging(req.query, { defaultLimit: 5 });
    const result = sqlPage(db, { select: PAYMENT_SELECT, from: PAYMENT_FROM, where: new Where().eq('bp.tenant_id', t.id),
      orderBy: 'bp.paid_on DESC, bp.id DESC' }, p);
    return ok(res, nested(result), 'Payments loaded');
  }));

  r.get('/billing/account-statement', route(async (req, res) => {
    const t = ownTenant(db, req);
    const download = exp.isDownload(req.query);
    const format = download ? exp.formatParam(req.query) : null;
    const search = textParam(req.query, 'search');
    const entryType = textParam(req.query, 'entry_type', { max: 40 });
    const from = dateParam(req.query, 'date_from');
    const to = dateParam(req.query, 'date_to');
    const where = new Where().eq('tenant_id', t.id).eq('entry_type', entryType)
      .search(['description', 'reference_type', 'reference_id'], search);
    if (from) where.raw(`${nairobiDayOf('created_at')} >= ?`, from);
    if (to) where.raw(`${nairobiDayOf('created_at')} <= ?`, to);
    const query = {
      select: `id, created_at, entry_type, description, amount, balance_after, reference_type, reference_id,
        metadata AS metadata_text, metadata_as_text`,
      from: 'tenant_account_entries', where, orderBy: 'created_at DESC, id DESC',
    };
    if (download) {
      const all = sqlPage(db, query, 'all');
      return exp.sendExport(res, format, {
        baseName: `account-statement-${t.tenant_code}-${nairobiDay()}`, title: 'Account Statement',
        subtitle: [`${t.first_name} ${t.last_name || ''}`.trim(), `Current balance: KES ${currentBalance(db, t.id)}`],
        columns: STATEMENT_COLUMNS, rows: all.rows,
      });
    }
    const p = readPaging(req.query, { defaultLimit: 5 });
    const result = sqlPage(db, query, p);
    return ok(res, nested({ ...result, rows: result.rows.map(entryJson) }, { summary: { current_balance: currentBalance(db, t.id) } }),
      'Statement loaded');
  }));

  r.get('/billing/payments/:paymentId/receipt', route(async (req, res) => {
    const t = ownTenant(db, req);
    const id = v.pathId(req.params.paymentId, 'Payment id');
    if (req.query.format !== undefined && req.query.format !== 'pdf') throw new HttpError(422, 'format must be pdf');
    const p = db.prepare(`SELECT ${PAYMENT_SELECT}, a.name AS agency_name FROM ${PAYMENT_FROM}
      JOIN agencies a ON a.id = bp.agent_id WHERE bp.id = ? AND bp.tenant_id = ?`).get(id, t.id);
    if (!p) throw new HttpError(404, 'Payment not found');
    const reference = p.payment_reference || p.payment_code || `#${p.id}`;
    return exp.sendExport(res, 'pdf', {
      baseName: `receipt-${String(reference).replace(/[^A-Za-z0-9_-]+/g, '_')}`, title: 'Payment Receipt',
      subtitle: [p.agency_name, `${t.first_name} ${t.last_name || ''} (${t.tenant_code})`.trim()],
      columns: [{ key: 'label', header: 'Item' }, { key: 'value', header: 'Detail' }],
      rows: [
        { label: 'Reference', value: reference },
        { label: 'Amount', value: `KES ${Number(p.amount).toLocaleString('en-US', { maximumFractionDigits: 2 })}` },
        { label: 'Paid on', value: p.paid_on },
        { label: 'Method', value: p.payment_method },
        { label: 'Bill', value: p.bill_code || '-' },
      ],
    });
  }));

  r.get('/tenants/get-my/properties-units', route(async (req, res) => {
    const t = ownTenant(db, req);
    // The place she has held longest comes first: the forms preselect the first entry.
    const rows = db.prepare(`SELECT pr.id, pr.name AS property_name, pr.property_code, u.id AS unit_id, u.unit_label, u.unit_code,
        MIN(le.lease_start_date) OVER (PARTITION BY pr.id) AS held_since
      FROM leases le JOIN properties pr ON pr.id = le.property_id JOIN units u ON u.id = le.unit_id
      WHERE le.tenant_id = ? AND le.status = 'active' GROUP BY pr.id, u.id
      ORDER BY held_since, pr.name, u.unit_label`).all(t.id);
    const byProperty = new Map();
    for (const row of rows) {
      if (!byProperty.has(row.id)) {
        byProperty.set(row.id, { id: row.id, property_name: row.property_name, property_code: row.property_code,
          total_files: tenantFiles(db, t, row.id, undefined).length, units: [] });
      }
      byProperty.get(row.id).units.push({ id: row.unit_id, unit_label: row.unit_label, unit_code: row.unit_code });
    }
    return ok(res, [...byProperty.values()], 'Properties loaded');
  }));

  // The files a tenant may see of a leased property: its public own files and every file of the leased units.
  r.get('/tenants/get-my/properties/:propertyId/files', route(async (req, res) => {
    const t = ownTenant(db, req);
    const propertyId = v.pathId(req.params.propertyId, 'Property ID');
    const files = tenantFiles(db, t, propertyId, req.query.unit_id).map((row) => fileOf(ctx, row));
    return res.status(200).json({ success: true, message: 'Files loaded', count: files.length, data: files });
  }));

  addTenantDepositRoutes(r, ctx, ownTenant);

  // ---- maintenance: the tenant's own requests (uploads before ":id") ----
  r.get('/maintenance', route(async (req, res) => {
    const t = ownTenant(db, req);
    const p = readPaging(req.query, { defaultLimit: 5 });
    const where = new Where().eq('m.tenant_id', t.id).raw('m.deleted_at IS NULL')
      .eq('m.status', choiceParam(req.query, 'status', MAINTENANCE_STATUSES))
      .eq('m.priority', choiceParam(req.query, 'priority', MAINTENANCE_PRIORITIES))
      .search(['m.title', 'm.description', 'p.name'], textParam(req.query, 'search'));
    const result = sqlPage(db, { select: MAINTENANCE_COLUMNS, from: MAINTENANCE_FROM, where,
      orderBy: 'm.requested_at DESC, m.id DESC' }, p);
    return ok(res, nested(result), 'Maintenance requests loaded');
  }));

  const uploads = maintenance.uploadHandlers(ctx, {
    scope: (req) => ({ agentId: ownTenant(db, req).agent_id, userId: req.user.id }),
    checkPlace: (req, propertyId, unitId) => {
      if (propertyId !== null) ownUnit(db, ownTenant(db, req), propertyId, unitId);
    },
    defaultVisibility: 'tenant',
  });
  r.post('/maintenance/generate-upload-url', route(uploads.generateUploadUrl));
  r.post('/maintenance/confirm-upload', route(uploads.confirmUpload));

  r.post('/maintenance', route(async (req, res) => {
    const t = ownTenant(db, req);
    const body = v.body(req);
    const title = v.requiredText(body, 'title', 'Title', { max: 190 });
    const description = v.optionalText(body, 'description', 'Description', { max: 5000 });
    const priority = v.oneOf(body.priority ?? 'medium', MAINTENANCE_PRIORITIES, 'priority');
    const propertyId = v.requiredInt(body, 'property_id', 'Property');
    const unitId = optionalBodyId(body, 'unit_id', 'Unit');
    const lease = ownUnit(db, t, propertyId, unitId);
    // Only the caller's own confirmed uploads may be attached.
    const docs = maintenance.takeDocuments(db, body.documents, { agentId: t.agent_id, userId: req.user.id });
    const property = db.prepare('SELECT id, landlord_id FROM properties WHERE id = ?').get(lease.property_id);
    const at = nowIso();
    const due = new Date(Date.now() + SLA_HOURS[priority] * 3600_000).toISOString();
    // Whatever status the body names, a tenant's request starts pending.
    const id = db.transaction(() => {
      const newId = Number(db.prepare(`INSERT INTO maintenance_requests (agent_id, property_id, unit_id, tenant_id, landlord_id,
          requested_by, request_source, title, description, priority, status, requested_at, sla_hours, sla_due_at, sla_status,
          created_at, updated_at)
        VALUES (?, ?, ?, ?, ?, 'tenant', 'tenant_portal', ?, ?, ?, 'pending', ?, ?, ?, 'on_track', ?, ?)`)
        .run(t.agent_id, property.id, unitId ?? lease.unit_id, t.id, property.landlord_id, title, description, priority, at,
          SLA_HOURS[priority], due, at, at).lastInsertRowid);
      maintenance.attachDocuments(db, newId, docs, req.user.id);
      db.prepare(`INSERT INTO maintenance_updates (request_id, update_type, message, created_by, created_by_name, created_at)
        VALUES (?, 'created', 'Request raised from the tenant portal', ?, ?, ?)`)
        .run(newId, req.user.id, [t.first_name, t.last_name].filter(Boolean).join(' '), at);
      return newId;
    })();
    const row = db.prepare(`SELECT ${MAINTENANCE_COLUMNS} FROM ${MAINTENANCE_FROM} WHERE m.id = ?`).get(id);
    return created(res, row, 'Maintenance request created successfully');
  }));

  r.get('/maintenance/:id', route(async (req, res) => {
    const t = ownTenant(db, req);
    const id = v.pathId(req.params.id, 'Maintenance request id');
    const mine = db.prepare('SELECT id FROM maintenance_requests WHERE id = ? AND tenant_id = ? AND deleted_at IS NULL').get(id, t.id);
    if (!mine) throw new HttpError(404, 'Maintenance request not found');
    return ok(res, maintenance.record(ctx, id, req.user), 'Maintenance request loaded');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/tenant', tenantPortalRouter));
