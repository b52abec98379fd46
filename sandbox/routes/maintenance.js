'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { HttpError, ok, created, route } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { readPaging, sqlPage, nested, Where, textParam, choiceParam, idParam } = require('../lib/paging');
const { logAction } = require('../lib/audit');
const shared = require('../lib/maintenance');

// The agency's maintenance desk: requests, their changes, pre-signed document
// uploads and the vendor directory. Ids, counts and amounts travel as JSON
// numbers, dates as ISO text and flags as booleans (the client's request
// record is strict).

const STATUSES = ['pending', 'in_progress', 'completed', 'closed', 'cancelled'];
const PRIORITIES = ['low', 'medium', 'high', 'urgent'];
const REQUESTERS = ['agent', 'tenant', 'landlord'];
const { optionalId } = shared;
const VENDOR_STATUSES = ['active', 'inactive', 'blacklisted'];
// The vendor form also offers "archived".
const VENDOR_FORM_STATUSES = ['active', 'inactive', 'archived', 'blacklisted'];
const VENDOR_EMAIL = /^(([^<>()[\]\\.,;:\s@"]+(\.[^<>()[\]\\.,;:\s@"]+)*)|(".+"))@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\])|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,}))$/;
const ASSIGNMENT_STATUSES = ['assigned', 'acknowledged', 'in_progress', 'completed', 'declined', 'cancelled'];
// The levels the agent's escalation dialog offers, and those of older records.
const ESCALATION_LEVELS = ['agent_manager', 'landlord', 'our_team', 'level_1', 'level_2', 'level_3', 'low', 'medium', 'high', 'critical'];
const TRADES = ['Plumbing', 'Electrical', 'Carpentry', 'Painting', 'Masonry', 'Cleaning', 'Fumigation', 'Gardening', 'General Repairs'];
const SLA_HOURS = { low: 168, medium: 72, high: 24, urgent: 4 };
const MAX_AMOUNT = 999999999999.99;

const LIST_COLUMNS = `m.id, m.property_id, p.name AS property_name, m.unit_id, m.tenant_id, m.landlord_id, m.requested_by,
  m.title, m.priority, m.status, m.sla_status, m.sla_due_at, m.vendor_assignment_status, m.requires_approval,
  m.escalation_level, vd.name AS vendor_name, m.cost_estimate, m.actual_cost, m.cost_catered_by, m.requested_at,
  m.scheduled_at, m.completed_at, m.updated_at, m.job_rating AS rating`;
const FROM = `maintenance_requests m JOIN properties p ON p.id = m.property_id
  LEFT JOIN maintenance_vendors vd ON vd.id = m.assigned_vendor_id`;

const now = () => new Date().toISOString();

function listItem(row) {
  return { ...row, requires_approval: row.requires_approval === 1 };
}

function vendorOf(db, row) {
  const jobs = db.prepare(`SELECT COUNT(*) AS total,
      SUM(CASE WHEN status IN ('completed', 'closed') THEN 1 ELSE 0 END) AS done,
      SUM(CASE WHEN status IN ('pending', 'in_progress') THEN 1 ELSE 0 END) AS open,
      SUM(CASE WHEN status IN ('completed', 'closed') THEN COALESCE(actual_cost, 0) ELSE 0 END) AS earned
    FROM maintenance_requests WHERE assigned_vendor_id = ?`).get(row.id);
  return {
    id: row.id, name: row.name, status: row.status, contact_name: row.contact_name, contact_email: row.contact_email,
    contact_phone: row.contact_phone, rating: row.rating, services: JSON.parse(row.services || '[]'),
    supports_emergency_jobs: row.supports_emergency_jobs === 1, total_jobs: jobs.total, completed_jobs: jobs.done || 0,
    notes: row.notes, open_jobs_count: jobs.open || 0, completed_jobs_total: jobs.done || 0, total_earnings: jobs.earned || 0,
    created_at: row.created_at, updated_at: row.updated_at,
  };
}

// A vendor named in logs and updates; an imported one may have no name.
const vendorLabel = (vendor) => vendor.name || `vendor #${vendor.id}`;

const amount = (body, key, label) => v.amount(body, key, label, { text: false, blankIsMissing: false, min: 'zero', max: MAX_AMOUNT });


function optionalDate(body, key, label) {
  const x = body[key];
  if (x === undefined || x === null) return null;
  if (typeof x !== 'string' || Number.isNaN(Date.parse(x))) throw new HttpError(422, `${label} must be a date`);
  return new Date(x).toISOString();
}

function maintenanceRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));
  const { db } = ctx;

  const ownRequest = (req) => {
    const id = v.pathId(req.params.id, 'Maintenance request ID');
    const row = db.prepare('SELECT * FROM maintenance_requests WHERE id = ? AND agent_id = ? AND deleted_at IS NULL').get(id, req.user.agent_id);
    if (!row) throw new HttpError(404, 'Maintenance request not found');
    return row;
  };
  const ownVendor = (req, raw, { activeOnly = false } = {}) => {
    const id = v.pathId(raw, 'Vendor ID');
    const row = db.prepare('SELECT * FROM maintenance_vendors WHERE id = ? AND agent_id = ? AND archived_at IS NULL')
      .get(id, req.user.agent_id);
    if (!row) throw new HttpError(404, 'Vendor not found');
    if (activeOnly && String(row.status).toLowerCase() !== 'active') throw new HttpError(422, 'Vendor is not active');
    return row;
  };
  const ownPlace = (req, propertyId, unitId) => {
    const p = db.prepare('SELECT * FROM properties WHERE id = ? AND agent_id = ? AND archived_at IS NULL').get(propertyId, req.user.agent_id);
    if (!p) throw new HttpError(422, 'Property not found');
    if (unitId !== null) {
      const u = db.prepare('SELECT id FROM units WHERE id = ? AND property_id = ? AND archived_at IS NULL').get(unitId, p.id);
      if (!u) throw new HttpError(422, 'Unit does not belong to the property');
    }
    return p;
  };
  const note = (requestId, req, type, message, oldValue = null, newValue = null) => {
    db.prepare(`INSERT INTO maintenance_updates (request_id, update_type, message, old_value, new_value, created_by, created_by_name, created_at)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?)`).run(requestId, type, message, oldValue, newValue, req.user.id,
      [req.user.first_name, req.user.last_name].filter(Boolean).join(' ') || null, now());
    db.prepare('UPDATE maintenance_requests SET updated_at = ? WHERE id = ?').run(now(), requestId);
  };
  const slaEvent = (requestId, type, hours, dueAt, notes) => {
    db.prepare(`INSERT INTO maintenance_sla_events (request_id, event_type, sla_hours, due_at, notes, created_at)
      VALUES (?, ?, ?, ?, ?, ?)`).run(requestId, type, hours, dueAt, notes, now());
  };

  const record = (req, id) => shared.record(ctx, id, req.user);
  const scope = (req) => ({ agentId: req.user.agent_id });
  const takeDocuments = (req, list) => shared.takeDocuments(db, list, scope(req));
  const attachDocuments = (req, requestId, docs) => shared.attachDocuments(db, requestId, docs, req.user.id);
  const uploads = shared.uploadHandlers(ctx, { scope, checkPlace: (req, propertyId, unitId) => ownPlace(req, propertyId, unitId) });

  // ---- uploads (before the :id routes) ----
  r.post('/generate-upload-url', route(uploads.generateUploadUrl));
  r.post('/confirm-upload', route(uploads.confirmUpload));

  // ---- vendors (before the :id routes) ----
  const vendorFilters = (req) => {
    // Archived vendors stay out of the lists unless asked for by status.
    const status = choiceParam(req.query, 'status', VENDOR_FORM_STATUSES);
    // Statuses compare in any letter case: older imports wrote "ACTIVE".
    const w = new Where().eq('vd.agent_id', req.user.agent_id);
    if (status) w.raw('lower(vd.status) = ?', status);
    if (status !== 'archived') w.raw('vd.archived_at IS NULL');
    const search = textParam(req.query, 'search');
    if (search) w.search(['vd.name', 'vd.contact_name', 'vd.contact_phone', 'vd.contact_email'], search);
    const trade = textParam(req.query, 'trade');
    if (trade) w.raw('EXISTS (SELECT 1 FROM json_each(vd.services) WHERE value = ?)', trade);
    if (req.query.emergency !== undefined) {
      if (req.query.emergency !== 'true' && req.query.emergency !== 'false') throw new HttpError(422, 'emergency must be true or false');
      w.eq('vd.supports_emergency_jobs', req.query.emergency === 'true' ? 1 : 0);
    }
    if (req.query.minRating !== undefined) {
      const min = Number(req.query.minRating);
      if (typeof req.query.minRating !== 'string' || !/^\d+(\.\d+)?$/.test(req.query.minRating) || min > 5) {
        throw new HttpError(422, 'minRating must be a number from 0 to 5');
      }
      w.raw('vd.rating >= ?', min);
    }
    return w;
  };

  r.get('/vendors', route(async (req, res) => {
    const where = vendorFilters(req);
    const paging = v.queryFlag(req.query.forDropdowns) ? 'all' : readPaging(req.query, { defaultLimit: 5 });
    const result = sqlPage(db, { select: 'vd.*', from: 'maintenance_vendors vd', where, orderBy: 'vd.name IS NULL, vd.name COLLATE NOCASE, vd.id' }, paging);
    result.rows = result.rows.map((row) => vendorOf(db, row));
    return ok(res, nested(result), 'Vendors loaded');
  }));

  const vendorBody = (body, { partial }) => {
    const out = {};
    if (!partial || body.name !== undefined) out.name = v.requiredText(body, 'name', 'Vendor name', { max: 190 });
    for (const [key, label, max] of [['contact_name', 'Contact name', 190], ['contact_email', 'Contact email', 190],
      ['contact_phone', 'Contact phone', 60], ['notes', 'Notes', 1000]]) {
      if (!partial || body[key] !== undefined) {
        const text = v.optionalText(body, key, label, { max });
        out[key] = text === null || text.trim() === '' ? null : text.trim();
      }
    }
    if (out.contact_email && !VENDOR_EMAIL.test(out.contact_email)) throw new HttpError(422, 'Please enter a valid email address');
    if (!partial || body.status !== undefined) out.status = v.oneOf(body.status ?? 'active', VENDOR_FORM_STATUSES, 'status');
    if (!partial || body.services !== undefined) {
      const services = body.services ?? [];
      if (!Array.isArray(services) || services.some((s) => !TRADES.includes(s))) throw new HttpError(422, 'services must be a list of trades');
      if (services.length === 0) throw new HttpError(422, 'At least one trade must be selected.');
      out.services = JSON.stringify([...new Set(services)]);
    }
    if (!partial || body.supports_emergency_jobs !== undefined) {
      const flag = body.supports_emergency_jobs ?? false;
      if (typeof flag !== 'boolean') throw new HttpError(422, 'supports_emergency_jobs must be true or false');
      out.supports_emergency_jobs = flag ? 1 : 0;
    }
    return out;
  };
  const auditVendor = (req, vendor, action, severity = 'info') => logAction(ctx, req.user, {
    entityType: 'maintenance_vendor', entityId: vendor.id, severity, action: `${action} ${vendorLabel(vendor)}`,
  });

  r.post('/vendors', route(async (req, res) => {
    const fields = vendorBody(v.body(req), { partial: false });
    const at = now();
    const info = db.prepare(`INSERT INTO maintenance_vendors (agent_id, name, status, contact_name, contact_email, contact_phone,
        services, supports_emergency_jobs, notes, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`)
      .run(req.user.agent_id, fields.name, fields.status, fields.contact_name, fields.contact_email, fields.contact_phone,
        fields.services, fields.supports_emergency_jobs, fields.notes, at, at);
    const row = db.prepare('SELECT * FROM maintenance_vendors WHERE id = ?').get(info.lastInsertRowid);
    auditVendor(req, row, 'Created maintenance vendor');
    return created(res, vendorOf(db, row), 'Vendor created successfully');
  }));

  r.get('/vendors/:vendorId', route(async (req, res) => ok(res, vendorOf(db, ownVendor(req, req.params.vendorId)), 'Vendor loaded')));

  r.patch('/vendors/:vendorId', route(async (req, res) => {
    const vendor = ownVendor(req, req.params.vendorId);
    const fields = vendorBody(v.body(req), { partial: true });
    const keys = Object.keys(fields);
    if (keys.length) {
      db.prepare(`UPDATE maintenance_vendors SET ${keys.map((k) => `${k} = @${k}`).join(', ')}, updated_at = @at WHERE id = @id`)
        .run({ ...fields, at: now(), id: vendor.id });
    }
    const updated = ownVendor(req, req.params.vendorId);
    auditVendor(req, updated, 'Updated maintenance vendor');
    return ok(res, vendorOf(db, updated), 'Vendor updated successfully');
  }));

  // Suspending takes an active vendor out of use; reinstating brings back a suspended one.
  const setVendorStatus = (from, status, message, action) => route(async (req, res) => {
    const vendor = ownVendor(req, req.params.vendorId);
    if (String(vendor.status).toLowerCase() !== from) throw new HttpError(422, `Only ${from} vendors can be ${action.toLowerCase()}`);
    db.prepare('UPDATE maintenance_vendors SET status = ?, updated_at = ? WHERE id = ?').run(status, now(), vendor.id);
    auditVendor(req, vendor, `${action} maintenance vendor`, 'warning');
    return ok(res, vendorOf(db, ownVendor(req, req.params.vendorId)), message);
  });
  r.patch('/vendors/:vendorId/suspend', setVendorStatus('active', 'inactive', 'Vendor suspended successfully', 'Suspended'));
  r.patch('/vendors/:vendorId/reinstate', setVendorStatus('inactive', 'active', 'Vendor reinstated successfully', 'Reinstated'));

  r.delete('/vendors/:vendorId', route(async (req, res) => {
    const vendor = ownVendor(req, req.params.vendorId);
    db.prepare("UPDATE maintenance_vendors SET status = 'archived', archived_at = ?, updated_at = ? WHERE id = ?").run(now(), now(), vendor.id);
    auditVendor(req, vendor, 'Archived maintenance vendor', 'warning');
    return ok(res, { id: vendor.id }, 'Vendor archived successfully');
  }));

  r.patch('/vendors/:vendorId/assignments/:requestId/rate', route(async (req, res) => {
    const vendor = ownVendor(req, req.params.vendorId);
    const requestId = v.pathId(req.params.requestId, 'Maintenance request ID');
    const rating = v.body(req).rating;
    if (typeof rating !== 'number' || !Number.isFinite(rating) || rating < 1 || rating > 5) {
      throw new HttpError(422, 'rating must be a number from 1 to 5');
    }
    const m = db.prepare('SELECT * FROM maintenance_requests WHERE id = ? AND agent_id = ? AND assigned_vendor_id = ?')
      .get(requestId, req.user.agent_id, vendor.id);
    if (!m) throw new HttpError(404, 'Assignment not found');
    if (!['completed', 'closed'].includes(String(m.status).toLowerCase())) {
      throw new HttpError(422, 'Only completed or closed jobs can be rated');
    }
    db.prepare('UPDATE maintenance_requests SET job_rating = ? WHERE id = ?').run(rating, m.id);
    db.prepare('UPDATE maintenance_assignments SET rating = ?, updated_at = ? WHERE request_id = ? AND vendor_id = ?')
      .run(rating, now(), m.id, vendor.id);
    const avg = db.prepare('SELECT AVG(job_rating) AS a FROM maintenance_requests WHERE assigned_vendor_id = ? AND job_rating IS NOT NULL').get(vendor.id).a;
    db.prepare('UPDATE maintenance_vendors SET rating = ?, updated_at = ? WHERE id = ?').run(Math.round(avg * 10) / 10, now(), vendor.id);
    note(m.id, req, 'rating', `Vendor job rated ${rating}`, null, String(rating));
    auditVendor(req, vendor, `Rated job #${m.id} of`);
    return ok(res, { rating }, 'Job rated successfully');
  }));

  // ---- requests ----
  r.get('/', route(async (req, res) => {
    const paging = readPaging(req.query, { defaultLimit: 5 });
    const where = new Where().eq('m.agent_id', req.user.agent_id).raw('m.deleted_at IS NULL')
      .eq('m.status', choiceParam(req.query, 'status', STATUSES))
      .eq('m.priority', choiceParam(req.query, 'priority', PRIORITIES))
      .eq('m.property_id', idParam(req.query, 'property_id'))
      .eq('m.assigned_vendor_id', idParam(req.query, 'vendor_id'));
    const search = typeof req.query.search === 'string' && req.query.search !== '' ? req.query.search : null;
    if (search && search.length > 200) throw new HttpError(422, 'search must not exceed 200 characters');
    where.search(['m.title', 'm.description', 'p.name'], search);
    const result = sqlPage(db, { select: LIST_COLUMNS, from: FROM, where, orderBy: 'm.requested_at DESC, m.id DESC' }, paging);
    result.rows = result.rows.map(listItem);
    return ok(res, nested(result), 'Maintenance requests loaded');
  }));

  r.post('/', route(async (req, res) => {
    const body = v.body(req);
    const title = v.requiredText(body, 'title', 'Title', { max: 190 });
    const description = v.optionalText(body, 'description', 'Description', { max: 5000 });
    const priority = v.oneOf(body.priority ?? 'medium', PRIORITIES, 'priority');
    const requestedBy = v.oneOf(body.requested_by ?? 'agent', REQUESTERS, 'requested_by');
    const propertyId = v.requiredInt(body, 'property_id', 'Property');
    const unitId = optionalId(body, 'unit_id', 'Unit');
    const property = ownPlace(req, propertyId, unitId);
    const cost = amount(body, 'cost_estimate', 'Cost estimate');
    const vendorId = optionalId(body, 'assigned_vendor_id', 'Vendor');
    if (vendorId !== null) ownVendor(req, vendorId, { activeOnly: true });
    const docs = takeDocuments(req, body.documents);
    const at = now();
    const due = new Date(Date.now() + SLA_HOURS[priority] * 3600_000).toISOString();
    const id = db.transaction(() => {
      const info = db.prepare(`INSERT INTO maintenance_requests (agent_id, property_id, unit_id, landlord_id, requested_by,
          request_source, title, description, priority, status, requested_at, cost_estimate, assigned_vendor_id,
          vendor_assignment_status, sla_hours, sla_due_at, sla_status, requires_approval, created_at, updated_at)
        VALUES (?, ?, ?, ?, ?, 'agent_portal', ?, ?, ?, 'pending', ?, ?, ?, ?, ?, ?, 'on_track', ?, ?, ?)`)
        .run(req.user.agent_id, property.id, unitId, property.landlord_id, requestedBy, title, description, priority, at, cost,
          vendorId, vendorId === null ? null : 'assigned', SLA_HOURS[priority], due, cost !== null && cost > 100000 ? 1 : 0, at, at);
      const newId = Number(info.lastInsertRowid);
      if (vendorId !== null) {
        db.prepare(`INSERT INTO maintenance_assignments (request_id, vendor_id, status, created_at, updated_at)
          VALUES (?, ?, 'assigned', ?, ?)`).run(newId, vendorId, at, at);
      }
      attachDocuments(req, newId, docs);
      note(newId, req, 'created', 'Maintenance request created');
      slaEvent(newId, 'started', SLA_HOURS[priority], due, `SLA of ${SLA_HOURS[priority]} hours for ${priority} priority`);
      return newId;
    })();
    return created(res, record(req, id), 'Maintenance request created successfully');
  }));

  r.get('/:id', route(async (req, res) => ok(res, record(req, ownRequest(req).id), 'Maintenance request loaded')));

  r.patch('/:id', route(async (req, res) => {
    const m = ownRequest(req);
    const body = v.body(req);
    const fields = {};
    if (body.title !== undefined) fields.title = v.requiredText(body, 'title', 'Title', { max: 190 });
    if (body.description !== undefined) fields.description = v.optionalText(body, 'description', 'Description', { max: 5000 });
    if (body.priority !== undefined) fields.priority = v.oneOf(body.priority, PRIORITIES, 'priority');
    if (body.requested_by !== undefined) fields.requested_by = v.oneOf(body.requested_by, REQUESTERS, 'requested_by');
    if (body.property_id !== undefined || body.unit_id !== undefined) {
      const propertyId = body.property_id !== undefined ? v.requiredInt(body, 'property_id', 'Property') : m.property_id;
      const unitId = body.unit_id !== undefined ? optionalId(body, 'unit_id', 'Unit') : m.unit_id;
      const p = ownPlace(req, propertyId, unitId);
      Object.assign(fields, { property_id: p.id, unit_id: unitId, landlord_id: p.landlord_id });
    }
    for (const k of ['requested_at', 'scheduled_at', 'follow_up_at']) if (body[k] !== undefined) fields[k] = optionalDate(body, k, k);
    if (body.follow_up_notes !== undefined) fields.follow_up_notes = v.optionalText(body, 'follow_up_notes', 'Follow-up notes', { max: 2000 });
    if (body.cost_catered_by !== undefined) fields.cost_catered_by = v.optionalText(body, 'cost_catered_by', 'Cost catered by', { max: 50 });
    const keys = Object.keys(fields);
    if (keys.length) {
      db.prepare(`UPDATE maintenance_requests SET ${keys.map((k) => `${k} = @${k}`).join(', ')} WHERE id = @id`).run({ ...fields, id: m.id });
      note(m.id, req, 'details', `Updated ${keys.join(', ')}`);
    }
    return ok(res, record(req, m.id), 'Maintenance request updated successfully');
  }));

  r.patch('/:id/status', route(async (req, res) => {
    const m = ownRequest(req);
    const body = v.body(req);
    const status = v.oneOf(body.status, STATUSES, 'status');
    const notes = v.optionalText(body, 'notes', 'Notes', { max: 2000 });
    const at = now();
    db.prepare(`UPDATE maintenance_requests SET status = ?, completed_at = CASE WHEN ? = 'completed' THEN ? ELSE completed_at END,
      closed_at = CASE WHEN ? = 'closed' THEN ? ELSE closed_at END, notes = COALESCE(?, notes),
      sla_status = CASE WHEN ? IN ('completed', 'closed') THEN 'met' ELSE sla_status END WHERE id = ?`)
      .run(status, status, at, status, at, notes, status, m.id);
    note(m.id, req, 'status', notes ? `Status changed to ${status}: ${notes}` : `Status changed to ${status}`, m.status, status);
    return ok(res, record(req, m.id), 'Maintenance status updated successfully');
  }));

  r.patch('/:id/costing', route(async (req, res) => {
    const m = ownRequest(req);
    const body = v.body(req);
    const fields = {};
    for (const k of ['cost_estimate', 'actual_cost', 'materials_cost', 'labour_cost', 'vendor_quote_amount', 'vendor_final_amount']) {
      if (body[k] !== undefined) fields[k] = amount(body, k, k);
    }
    if (body.cost_catered_by !== undefined) fields.cost_catered_by = v.optionalText(body, 'cost_catered_by', 'Cost catered by', { max: 50 });
    const keys = Object.keys(fields);
    if (!keys.length) throw new HttpError(422, 'No costing fields given');
    db.prepare(`UPDATE maintenance_requests SET ${keys.map((k) => `${k} = @${k}`).join(', ')} WHERE id = @id`).run({ ...fields, id: m.id });
    note(m.id, req, 'costing', `Costing updated: ${keys.join(', ')}`);
    return ok(res, record(req, m.id), 'Maintenance costing updated successfully');
  }));

  r.patch('/:id/approval', route(async (req, res) => {
    const m = ownRequest(req);
    const body = v.body(req);
    if (typeof body.approve !== 'boolean') throw new HttpError(422, 'approve must be true or false');
    const notes = v.optionalText(body, 'notes', 'Notes', { max: 2000 });
    if (body.approve) {
      db.prepare('UPDATE maintenance_requests SET approved_by = ?, approved_at = ?, approval_notes = ? WHERE id = ?')
        .run(req.user.id, now(), notes, m.id);
    } else {
      db.prepare('UPDATE maintenance_requests SET requires_approval = 1, approved_by = NULL, approved_at = NULL, approval_notes = ? WHERE id = ?')
        .run(notes, m.id);
    }
    note(m.id, req, 'approval', body.approve ? 'Cost approved' : 'Cost flagged for review', null, notes);
    return ok(res, record(req, m.id), body.approve ? 'Maintenance cost approved successfully' : 'Maintenance cost flagged for review');
  }));

  r.post('/:id/escalate', route(async (req, res) => {
    const m = ownRequest(req);
    const body = v.body(req);
    const level = v.oneOf(body.escalation_level, ESCALATION_LEVELS, 'escalation_level');
    const notes = v.optionalText(body, 'notes', 'Notes', { max: 2000 });
    db.prepare('UPDATE maintenance_requests SET escalation_level = ?, last_escalated_at = ? WHERE id = ?').run(level, now(), m.id);
    slaEvent(m.id, 'escalated', m.sla_hours, m.sla_due_at, notes || `Escalated to ${level}`);
    note(m.id, req, 'escalation', `Escalated to ${level}`, m.escalation_level, level);
    return ok(res, record(req, m.id), 'Maintenance request escalated successfully');
  }));

  r.post('/:id/sla', route(async (req, res) => {
    const m = ownRequest(req);
    const body = v.body(req);
    const notes = v.optionalText(body, 'notes', 'Notes', { max: 2000 });
    let hours = m.sla_hours;
    if (body.sla_hours !== undefined && body.sla_hours !== null) {
      hours = v.toInt(body.sla_hours);
      if (hours === null || hours < 1 || hours > 24 * 90) throw new HttpError(422, 'sla_hours must be a whole number from 1 to 2160');
    }
    const due = new Date(Date.parse(m.requested_at) + hours * 3600_000).toISOString();
    db.prepare(`UPDATE maintenance_requests SET sla_hours = ?, sla_due_at = ?,
      sla_status = CASE WHEN status IN ('completed', 'closed') THEN sla_status WHEN ? < ? THEN 'breached' ELSE 'on_track' END WHERE id = ?`)
      .run(hours, due, due, now(), m.id);
    slaEvent(m.id, 'override', hours, due, notes);
    return ok(res, record(req, m.id), 'Maintenance SLA updated successfully');
  }));

  r.post('/:id/documents', route(async (req, res) => {
    const m = ownRequest(req);
    const body = v.body(req);
    const docs = takeDocuments(req, [body]);
    db.transaction(() => {
      attachDocuments(req, m.id, docs);
      // The note keeps the file's visibility: it is shown only to who may see the file.
      note(m.id, req, 'document', `Document added: ${docs[0].upload.file_name}`, null, docs[0].visibility);
    })();
    return created(res, record(req, m.id), 'Document added successfully');
  }));

  r.post('/:id/watchers', route(async (req, res) => {
    const m = ownRequest(req);
    const body = v.body(req);
    const userId = optionalId(body, 'user_id', 'User');
    const given = v.optionalText(body, 'email', 'Email', { max: 150 });
    // A watcher is told of changes by e-mail: the address must be one.
    const email = given === null || given.trim() === '' ? null : v.email(given.trim());
    if (userId === null && !email) throw new HttpError(422, 'A user or an email is required');
    const user = userId === null ? null : db.prepare('SELECT * FROM users WHERE id = ? AND agent_id = ?').get(userId, req.user.agent_id);
    if (userId !== null && !user) throw new HttpError(422, 'User not found');
    const name = v.optionalText(body, 'name', 'Name', { max: 150 }) || (user ? [user.first_name, user.last_name].filter(Boolean).join(' ') : null);
    db.prepare('INSERT INTO maintenance_watchers (request_id, user_id, name, email, role, created_at) VALUES (?, ?, ?, ?, ?, ?)')
      .run(m.id, userId, name, email || (user ? user.email : null), v.optionalText(body, 'role', 'Role', { max: 50 }), now());
    note(m.id, req, 'watcher', `Watcher added: ${name || email}`);
    return created(res, record(req, m.id), 'Watcher added successfully');
  }));

  r.post('/:id/vendor/:vendorId/assign', route(async (req, res) => {
    const m = ownRequest(req);
    const vendor = ownVendor(req, req.params.vendorId, { activeOnly: true });
    const body = v.body(req);
    const quote = amount(body, 'quote_amount', 'Quote amount');
    const notes = v.optionalText(body, 'notes', 'Notes', { max: 2000 });
    const at = now();
    db.prepare(`UPDATE maintenance_requests SET assigned_vendor_id = ?, vendor_assignment_status = 'assigned',
      vendor_quote_amount = COALESCE(?, vendor_quote_amount), vendor_assignment_notes = ? WHERE id = ?`).run(vendor.id, quote, notes, m.id);
    db.prepare(`INSERT INTO maintenance_assignments (request_id, vendor_id, status, quote_amount, notes, created_at, updated_at)
      VALUES (?, ?, 'assigned', ?, ?, ?, ?)`).run(m.id, vendor.id, quote, notes, at, at);
    note(m.id, req, 'vendor', `Vendor assigned: ${vendorLabel(vendor)}`, m.assigned_vendor_id === null ? null : String(m.assigned_vendor_id), String(vendor.id));
    return ok(res, record(req, m.id), 'Vendor assigned successfully');
  }));

  r.patch('/:id/vendor/:vendorId', route(async (req, res) => {
    const m = ownRequest(req);
    const vendor = ownVendor(req, req.params.vendorId);
    if (m.assigned_vendor_id !== vendor.id) throw new HttpError(404, 'Vendor is not assigned to this request');
    const body = v.body(req);
    const status = body.status === undefined ? null : v.oneOf(body.status, ASSIGNMENT_STATUSES, 'status');
    const finalAmount = amount(body, 'final_amount', 'Final amount');
    const quote = amount(body, 'quote_amount', 'Quote amount');
    let rating = null;
    if (body.rating !== undefined && body.rating !== null) {
      rating = body.rating;
      if (typeof rating !== 'number' || rating < 1 || rating > 5) throw new HttpError(422, 'rating must be a number from 1 to 5');
    }
    const notes = v.optionalText(body, 'notes', 'Notes', { max: 2000 });
    db.prepare(`UPDATE maintenance_requests SET vendor_assignment_status = COALESCE(?, vendor_assignment_status),
      vendor_final_amount = COALESCE(?, vendor_final_amount), vendor_quote_amount = COALESCE(?, vendor_quote_amount),
      job_rating = COALESCE(?, job_rating), vendor_assignment_notes = COALESCE(?, vendor_assignment_notes) WHERE id = ?`)
      .run(status, finalAmount, quote, rating, notes, m.id);
    db.prepare(`UPDATE maintenance_assignments SET status = COALESCE(?, status), final_amount = COALESCE(?, final_amount),
      quote_amount = COALESCE(?, quote_amount), rating = COALESCE(?, rating), notes = COALESCE(?, notes), updated_at = ?
      WHERE request_id = ? AND vendor_id = ?`).run(status, finalAmount, quote, rating, notes, now(), m.id, vendor.id);
    note(m.id, req, 'vendor', `Vendor assignment updated${status ? `: ${status}` : ''}`);
    return ok(res, record(req, m.id), 'Vendor assignment updated successfully');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/maintenance', maintenanceRouter));
